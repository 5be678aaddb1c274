#include "platform/language_pack.h"

#include "platform/file_util.h"
#include "support/scoped_env.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

using testsupport::TempDir;
using testsupport::WriteTextFile;

TEST(LanguagePack, LanguageFromLocaleTakesTheLanguageLetters) {
    const struct {
        const char* locale;
        const char* language;
    } cases[] = {
        {"de_DE.UTF-8", "de"},
        {"fr_FR", "fr"},
        {"pt_BR.utf8@euro", "pt"},
        {"ja", "ja"},
        {"DE_de", "de"},
        {"sr@latin", "sr"},
        {"C", "en"},
        {"C.UTF-8", "en"},
        {"POSIX", "en"},
        {"", "en"},
        {"../../etc/x", "en"},
        {"de/../x_Y", "en"},
        {"d e_DE", "en"},
        {"_DE", "en"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CLanguagePack::LanguageFromLocale(c.locale), c.language) << c.locale;
    }
}

class LanguagePackFromEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string lang = m_app.File("config/lang");
        ASSERT_TRUE(CFileUtil::CreateDirectories(lang));
        WriteTextFile(lang + "/en.ini", "[text]\n10001=Convert\n10002=Stop\n10003=%d%% done\n"
                                        "10004=Search for %s\n10005=\"quoted\"\n");
        WriteTextFile(lang + "/de.ini", "[text]\n10001=Konvertieren\n10003=%d%% fertig\n"
                                        "junk=ignored\n");
        // A pack outside config/lang that a hostile locale value could point at.
        WriteTextFile(m_app.File("evil.ini"), "[text]\n10001=pwned\n");
        m_env.Set("BRIMVALE_APP_DIR", m_app.Path().c_str());
        CLanguagePack::Release();
    }
    void TearDown() override { CLanguagePack::Release(); }

    void UseLocale(const char* all, const char* messages, const char* lang) {
        m_env.Set("LC_ALL", all);
        m_env.Set("LC_MESSAGES", messages);
        m_env.Set("LANG", lang);
    }

    TempDir m_app;
    ScopedEnv m_env;
};

TEST_F(LanguagePackFromEnvironment, PicksTheFirstLocaleVariableSetAndFallsBackToEnglish) {
    const struct {
        const char* all;
        const char* messages;
        const char* lang;
        const char* language;
    } cases[] = {
        {"de_DE.UTF-8", "fr_FR", "fr_FR", "de"}, {"", "de_AT.UTF-8", "fr_FR", "de"},
        {nullptr, nullptr, "de_CH", "de"},       {"fr_FR.UTF-8", "de_DE", "de_DE", "en"},
        {"C", nullptr, "de_DE", "en"},           {nullptr, nullptr, nullptr, "en"},
        {"../evil", nullptr, nullptr, "en"},
    };
    for (const auto& c : cases) {
        UseLocale(c.all, c.messages, c.lang);
        CLanguagePack::Release();
        const CLanguagePack* pack = CLanguagePack::GetInstance();
        EXPECT_EQ(pack->GetLanguage(), c.language) << c.all << " " << c.messages << " " << c.lang;
        EXPECT_NE(pack->GetValueString(10001), "pwned");
    }
}

TEST_F(LanguagePackFromEnvironment, TextsMissingInThePackComeFromEnglishUntouched) {
    UseLocale("de_DE.UTF-8", nullptr, nullptr);
    const CLanguagePack* pack = CLanguagePack::GetInstance();
    ASSERT_EQ(pack->GetLanguage(), "de");
    EXPECT_EQ(pack->GetValueString(10001), "Konvertieren");
    EXPECT_EQ(pack->GetValueString(10002), "Stop");
    EXPECT_EQ(pack->GetValueString(10003), "%d%% fertig");
    EXPECT_EQ(pack->GetValueString(10004), "Search for %s");
    EXPECT_EQ(pack->GetValueString(10005), "\"quoted\"");
    EXPECT_EQ(pack->GetValueString(99999), "");
    EXPECT_EQ(CLanguagePack::GetInstance(), pack) << "one instance until released";
}

TEST_F(LanguagePackFromEnvironment, WithoutAnyPackEveryTextIsEmpty) {
    m_env.Set("BRIMVALE_APP_DIR", m_app.File("nowhere").c_str());
    UseLocale("de_DE.UTF-8", nullptr, nullptr);
    const CLanguagePack* pack = CLanguagePack::GetInstance();
    EXPECT_EQ(pack->GetLanguage(), "en");
    EXPECT_EQ(pack->GetValueString(10001), "");
}

} // namespace
