// Numbers as the user reads them: the decimal mark and digit grouping of the user's locale
// (LC_ALL, else LC_NUMERIC, else LANG; "9,9" under de_DE.UTF-8). Only for what the window shows;
// a number for a command, a file or another program is written without the locale.
#pragma once

#include <QLocale>

#include <string>

class CLocaleNumber {
public:
    // dValue with nDecimals decimals: "9,9" or "9.9".
    static std::string Format(double dValue, int nDecimals);
    // A whole number in decimal text ("1234567") grouped as the locale groups it ("1.234.567");
    // any other text stays as it is.
    static std::string FormatWhole(const std::string& number);
    // The locale the environment names now.
    static QLocale UserLocale();
};
