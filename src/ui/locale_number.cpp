/*
 * Formats numbers for display by asking the environment for the locale on every call, so nothing
 * is cached and both formatters follow a changed variable at once.
 */
#include "ui/locale_number.h"

#include <QString>

#include <cstdlib>

namespace {

// The first of the variables that is set and not empty, as the C library chooses LC_NUMERIC.
QString NumericLocaleName() {
    for (const char* pName : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* pValue = std::getenv(pName);
        if (pValue != nullptr && *pValue != '\0') {
            return QString::fromLocal8Bit(pValue);
        }
    }
    return "C";
}

} // namespace

QLocale CLocaleNumber::UserLocale() {
    const QString name = NumericLocaleName();
    // "C.UTF-8" is caught by its prefix.
    if (name == "C" || name == "POSIX" || name.startsWith("C.")) {
        return QLocale::c();
    }
    return QLocale(name);
}

std::string CLocaleNumber::Format(double dValue, int nDecimals) {
    return UserLocale().toString(dValue, 'f', nDecimals).toStdString();
}

std::string CLocaleNumber::FormatWhole(const std::string& number) {
    // Eighteen digits at most keep the value within 64 bits, so toLongLong cannot overflow; a
    // sign, a space or a decimal mark returns the text unchanged.
    bool bWhole = !number.empty() && number.size() <= 18;
    for (const char c : number) {
        bWhole = bWhole && c >= '0' && c <= '9';
    }
    if (!bWhole) {
        return number;
    }
    return UserLocale().toString(QString::fromStdString(number).toLongLong()).toStdString();
}
