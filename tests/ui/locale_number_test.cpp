/*
 * Checks that numbers are written as the locale variables of the environment ask, once for each
 * row of a table. SetUp puts the row's three variables in place before anything is formatted. The
 * rows expect LC_ALL to win over LC_NUMERIC and that over LANG, with an empty variable passed
 * over.
 */
#include "support/scoped_env.h"
#include "ui/locale_number.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct LocaleCase {
    const char* name;
    const char* lcAll; // nullptr: unset
    const char* lcNumeric;
    const char* lang;
    const char* decimal; // 9.94 with one decimal
    const char* whole;   // "1234567"
};

class LocaleNumberTest : public ::testing::TestWithParam<LocaleCase> {
protected:
    void SetUp() override {
        m_env.Set("LC_ALL", GetParam().lcAll);
        m_env.Set("LC_NUMERIC", GetParam().lcNumeric);
        m_env.Set("LANG", GetParam().lang);
    }
    ScopedEnv m_env;
};

TEST_P(LocaleNumberTest, NumbersForPeopleFollowTheLocaleTheEnvironmentNames) {
    EXPECT_EQ(CLocaleNumber::Format(9.94, 1), GetParam().decimal);
    // Derived from the row's decimal mark: "9,9" means a comma, hence "20,0". The zero after the
    // mark has to stay.
    EXPECT_EQ(CLocaleNumber::Format(20.0, 1),
              std::string(GetParam().decimal) == "9,9" ? "20,0" : "20.0");
    EXPECT_EQ(CLocaleNumber::FormatWhole("1234567"), GetParam().whole);
    // What is no whole number stays as it is: a path, a signed or a decimal value, nothing.
    for (const char* text : {"/tmp/123", "-5", "1.5", "", "12a"}) {
        EXPECT_EQ(CLocaleNumber::FormatWhole(text), text);
    }
}

const LocaleCase kLocaleCases[] = {
    {"German", "de_DE.UTF-8", nullptr, nullptr, "9,9", "1.234.567"},
    {"English", "en_US.UTF-8", nullptr, nullptr, "9.9", "1,234,567"},
    {"CLocale", "C", nullptr, nullptr, "9.9", "1234567"},
    {"CUtf8", "C.UTF-8", "de_DE.UTF-8", nullptr, "9.9", "1234567"},
    {"NumericBeatsLang", nullptr, "de_DE.UTF-8", "en_US.UTF-8", "9,9", "1.234.567"},
    {"LangAlone", nullptr, nullptr, "de_DE.UTF-8", "9,9", "1.234.567"},
    {"AllBeatsNumeric", "en_GB.UTF-8", "de_DE.UTF-8", nullptr, "9.9", "1,234,567"},
    {"EmptyCountsAsUnset", "", "de_DE.UTF-8", nullptr, "9,9", "1.234.567"},
    {"NothingSet", nullptr, nullptr, nullptr, "9.9", "1234567"},
};

// The row's name becomes part of the test's name, where GoogleTest takes only letters, digits and
// underscores: hence "CUtf8", without dot or hyphen.
INSTANTIATE_TEST_SUITE_P(Environments, LocaleNumberTest, ::testing::ValuesIn(kLocaleCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
