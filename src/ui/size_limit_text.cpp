/*
 * Carries a size limit between the text the user sees, with the locale's decimal mark, and a plain
 * form written with a dot. Read goes from the box to bytes and the plain form, and Show goes back.
 * Both use NumberLength to split the number from the unit, which passes through unchanged.
 */
#include "ui/size_limit_text.h"

#include "protocol/size_budget.h"
#include "ui/locale_number.h"

#include <QLocale>
#include <QString>

#include <array>
#include <charconv>

namespace {

constexpr std::array kCommonMegabytes = {8, 10, 25, 50, 100};

// The user's locale, reading and writing numbers without digit grouping.
QLocale UngroupedLocale() {
    QLocale locale = CLocaleNumber::UserLocale();
    // Omitting governs what is written and rejecting what is read.
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

// How long the number at the text's start is: digits and the decimal mark.
size_t NumberLength(const std::string& text, char decimal) {
    // This only measures: "1.2.3" counts as five characters, and the parse that follows refuses
    // it.
    size_t nLength = 0;
    while (nLength < text.size() &&
           ((text[nLength] >= '0' && text[nLength] <= '9') || text[nLength] == decimal)) {
        ++nLength;
    }
    return nLength;
}

} // namespace

std::vector<std::string> CSizeLimitText::Entries() {
    const QLocale locale = UngroupedLocale();
    std::vector<std::string> entries{""};
    for (const int nMegabytes : kCommonMegabytes) {
        entries.push_back(locale.toString(nMegabytes).toStdString() + " MB");
    }
    return entries;
}

bool CSizeLimitText::Read(const std::string& shown, long long& llBytes, std::string& plain) {
    const std::string text = QString::fromStdString(shown).trimmed().toStdString();
    llBytes = 0;
    plain.clear();
    if (text.empty()) {
        return true;
    }
    const QLocale locale = UngroupedLocale();
    const QString decimal = locale.decimalPoint();
    const char cDecimal = decimal.size() == 1 ? decimal.at(0).toLatin1() : '.';
    const size_t nLength = NumberLength(text, cDecimal);
    // The other mark after the number is no unit: "1.5" under a comma locale is refused, not
    // read as the C locale would.
    if (nLength < text.size() && (text[nLength] == '.' || text[nLength] == ',')) {
        return false;
    }
    bool bNumber = false;
    // Text with no digits in front, such as "MB", gives an empty piece here and is refused.
    const double dValue =
        locale.toDouble(QString::fromStdString(text.substr(0, nLength)), &bNumber);
    if (!bNumber) {
        return false;
    }
    std::array<char, 32> buffer{};
    // Under a comma locale "1,5 GB" is 1.5 by now; to_chars writes "1.5" whatever the locale, and
    // " GB" is put back behind it.
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), dValue);
    if (ec != std::errc()) {
        return false;
    }
    const std::string candidate = std::string(buffer.data(), end) + text.substr(nLength);
    std::string error;
    if (!CSizeBudget::ParseSize(candidate, llBytes, error)) {
        // Whatever the parser left there, a refusal reports 0, with plain still empty.
        llBytes = 0;
        return false;
    }
    plain = candidate;
    return true;
}

std::string CSizeLimitText::Show(const std::string& plain) {
    const size_t nLength = NumberLength(plain, '.');
    double dValue = 0.0;
    const auto [end, ec] = std::from_chars(plain.data(), plain.data() + nLength, dValue);
    // The number must be used up to its end: "1.2.3 MB" stops after "1.2" and is returned as it
    // stands.
    if (nLength == 0 || ec != std::errc() || end != plain.data() + nLength) {
        return plain;
    }
    return UngroupedLocale().toString(dValue, 'g', 15).toStdString() + plain.substr(nLength);
}
