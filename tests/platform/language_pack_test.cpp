/*
 * Checks which language CLanguagePack takes from the locale variables and where its texts then
 * come from: the pack of that language, then en.ini, then the texts built into the program. The
 * fixture points BRIMVALE_APP_DIR and XDG_STATE_HOME into one temporary folder, so packs and log
 * both belong to the running test. CLanguagePack and CSimpleLogger are single instances that keep
 * what they found on first use. A test therefore arranges files and variables first, makes sure
 * the old instances are released, and only then calls GetInstance. Fallbacks are checked twice, by
 * the texts returned and by the lines in the log.
 */
#include "platform/language_pack.h"

#include "platform/file_util.h"
#include "platform/simple_logger.h"
#include "support/scoped_env.h"
#include "support/test_support.h"
#include "support/unreadable_file.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testsupport::TempDir;
using testsupport::WriteTextFile;

// The language is the part before "_", "." or "@", in lower case: "pt_BR.utf8@euro" gives "pt" and
// "DE_de" gives "de". If that part is empty or holds anything but letters, the result is "en".
// "de/../x_Y" must not be cut at the slash to "de", since the result becomes part of a file name
// such as de.ini.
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
    // WritePacks may run before the variables are set because it only drops the old instances; the
    // packs are read when a test first calls GetInstance.
    void SetUp() override {
        WritePacks();
        m_env.Set("BRIMVALE_APP_DIR", m_app.Path().c_str());
        m_env.Set("XDG_STATE_HOME", m_app.File("state").c_str());
    }
    // Runs before the members are destroyed, so pack and logger go while their folder and
    // variables are still there.
    void TearDown() override {
        CLanguagePack::Release();
        CSimpleLogger::Release();
    }
    // The two test packs, afresh, read again on the next GetInstance, with a fresh log.
    void WritePacks() {
        // Removing the whole folder matters: a case may have deleted a pack or put a folder or a
        // FIFO in its place, and writing the text again would not undo that.
        const std::string lang = m_app.File("config/lang");
        std::filesystem::remove_all(lang);
        // An open logger would go on writing to the deleted file; the release at the end makes the
        // next GetInstance open a new one.
        std::filesystem::remove_all(m_app.File("state"));
        // A failed ASSERT leaves only this function, not the test that called it.
        ASSERT_TRUE(CFileUtil::CreateDirectories(lang));
        WriteTextFile(lang + "/en.ini", "[text]\n10001=Convert\n10002=Stop\n10003=%d%% done\n"
                                        "10004=Search for %s\n10005=\"quoted\"\n");
        // 10002, 10004 and 10005 are left out so that they have to come from en.ini, and "junk" is
        // a key that is no number and must do no harm.
        WriteTextFile(lang + "/de.ini", "[text]\n10001=Konvertieren\n10003=%d%% fertig\n"
                                        "junk=ignored\n");
        // A pack outside config/lang that a hostile locale value could point at.
        WriteTextFile(m_app.File("evil.ini"), "[text]\n10001=pwned\n");
        CLanguagePack::Release();
        CSimpleLogger::Release();
    }
    // Flushes the same instance the pack logs to, then reads the file by its path.
    std::string ReadLog() const {
        CSimpleLogger::GetInstance()->Flush();
        return testsupport::ReadTextFile(m_app.File("state/brimvale/brimvale.log"));
    }

    // The arguments stand in order of precedence. All three are passed each time, so that neither
    // an earlier case nor the environment the tests were started in decides the language.
    void UseLocale(const char* all, const char* messages, const char* lang) {
        m_env.Set("LC_ALL", all);
        m_env.Set("LC_MESSAGES", messages);
        m_env.Set("LANG", lang);
    }

    // Declared before m_env and so destroyed after it: the folder outlives the variables that
    // point into it.
    TempDir m_app;
    ScopedEnv m_env;
};

// An empty variable counts as not set: with LC_ALL "" the language comes from LC_MESSAGES,
// "de_AT.UTF-8", and is "de". "C" does count as set and gives "en" although LANG is "de_DE". The
// search also stops at "fr_FR.UTF-8": there is no fr.ini, and the result is English, not the
// German of the later variables.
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
        // Without this, the instance of the previous case would answer with the language it chose
        // then.
        CLanguagePack::Release();
        const CLanguagePack* pack = CLanguagePack::GetInstance();
        // Some rows hold null pointers; gtest prints those as "(null)", so they can be streamed.
        EXPECT_EQ(pack->GetLanguage(), c.language) << c.all << " " << c.messages << " " << c.lang;
        EXPECT_NE(pack->GetValueString(10001), "pwned");
    }
}

// The fallback works text by text: 10001 and 10003 come from de.ini, 10002, 10004 and 10005 from
// en.ini. Values come back raw, so "%d%%" is still a format for the caller to fill in and the
// quotes of 10005 stay. An id found nowhere gives an empty string.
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

// Without config/lang every caption used to be blank.
TEST_F(LanguagePackFromEnvironment, WithoutAnyPackTheBuiltInEnglishTextsAreUsed) {
    // Changing the folder here is early enough, since SetUp has not created an instance yet.
    m_env.Set("BRIMVALE_APP_DIR", m_app.File("nowhere").c_str());
    UseLocale("de_DE.UTF-8", nullptr, nullptr);
    const CLanguagePack* pack = CLanguagePack::GetInstance();
    // The language reported is that of the texts in use, not the one asked for: the locale is
    // German, but no German pack was found.
    EXPECT_EQ(pack->GetLanguage(), "en");
    EXPECT_EQ(pack->GetValueString(10001), "&Source file:");
    EXPECT_EQ(pack->GetValueString(10025), "Converting... %d%%");
    EXPECT_EQ(pack->GetValueString(99999), "");
    for (const auto& [nId, text] : CLanguagePack::GetBuiltInTexts()) {
        EXPECT_EQ(pack->GetValueString(nId), text) << nId;
    }
}

// Id 10001 is in both test packs and 10014 in neither, so together they show which source
// answered. With de.ini present and en.ini gone, 10001 is still "Konvertieren" while 10014 is the
// built-in "Ready.".
TEST_F(LanguagePackFromEnvironment, AMissingPackIsLoggedAndItsTextsComeFromTheNextOne) {
    const std::string lang = m_app.File("config/lang");
    const struct {
        const char* name;
        const char* locale;
        std::function<void()> arrange;
        const char* language;
        const char* text10001; // in both test packs
        const char* text10014; // in neither: built in
        // Parts of lines that must be in the log; an empty list means that no "Language pack:"
        // line may appear.
        std::vector<std::string> logged;
    } cases[] = {
        {"both packs", "de_DE.UTF-8", [] {}, "de", "Konvertieren", "Ready.", {}},
        {"a language without a pack",
         "fr_FR.UTF-8",
         [] {},
         "en",
         "Convert",
         "Ready.",
         {"Language pack: " + lang + "/fr.ini is missing; English is used"}},
        {"no English pack",
         "de_DE.UTF-8",
         [&] { std::filesystem::remove(lang + "/en.ini"); },
         "de",
         "Konvertieren",
         "Ready.",
         {"Language pack: " + lang +
          "/en.ini is missing or cannot be read; the built-in English "
          "texts are used"}},
        {"an English pack that cannot be read",
         "en_GB.UTF-8",
         [&] {
             // A folder of that name exists but cannot be read as a file, even by root, whom
             // missing read permission would not stop.
             std::filesystem::remove(lang + "/en.ini");
             std::filesystem::create_directory(lang + "/en.ini");
         },
         "en",
         "&Source file:",
         "Ready.",
         {"/en.ini is missing or cannot be read; the built-in English texts are used"}},
        {"no pack at all",
         "de_DE.UTF-8",
         [&] { std::filesystem::remove_all(lang); },
         "en",
         "&Source file:",
         "Ready.",
         {"/de.ini is missing; English is used", "/en.ini is missing or cannot be read"}},
    };
    for (const auto& c : cases) {
        // The order counts: WritePacks repairs what the last case broke and drops the instances,
        // then arrange breaks the new packs before GetInstance reads them.
        WritePacks();
        c.arrange();
        UseLocale(c.locale, nullptr, nullptr);
        const CLanguagePack* pack = CLanguagePack::GetInstance();
        EXPECT_EQ(pack->GetLanguage(), c.language) << c.name;
        EXPECT_EQ(pack->GetValueString(10001), c.text10001) << c.name;
        EXPECT_EQ(pack->GetValueString(10014), c.text10014) << c.name;
        const std::string log = ReadLog();
        for (const auto& line : c.logged) {
            EXPECT_NE(log.find(line), std::string::npos) << c.name << ":\n" << log;
        }
        if (c.logged.empty()) {
            EXPECT_EQ(log.find("Language pack:"), std::string::npos) << c.name << ":\n" << log;
        }
    }
}

// A pack's place holding a FIFO, /dev/zero, a folder or a huge file: its texts come from the
// next pack, and reading it neither blocks nor grows without end.
TEST_F(LanguagePackFromEnvironment, APackThatIsNoRegularFileIsPassedOver) {
    const std::string lang = m_app.File("config/lang");
    // Each kind is tried in both places: an unusable de.ini must lead to the "Convert" of en.ini,
    // an unusable en.ini to the built-in "&Source file:".
    for (const auto& c : testsupport::kUnreadableCases) {
        WritePacks();
        ASSERT_TRUE(testsupport::MakeUnreadable(lang + "/de.ini", c.kind)) << c.name;
        UseLocale("de_DE.UTF-8", nullptr, nullptr);
        EXPECT_EQ(CLanguagePack::GetInstance()->GetValueString(10001), "Convert") << c.name;

        // Brings back a regular de.ini and drops the instance that has already read the packs.
        WritePacks();
        ASSERT_TRUE(testsupport::MakeUnreadable(lang + "/en.ini", c.kind)) << c.name;
        UseLocale("en_GB.UTF-8", nullptr, nullptr);
        EXPECT_EQ(CLanguagePack::GetInstance()->GetValueString(10001), "&Source file:") << c.name;
    }
}

// The window may be ended by a signal; the line must be on disk before that, not in a buffer.
TEST_F(LanguagePackFromEnvironment, TheMissingPackIsLoggedBeforeTheProgramCouldBeKilled) {
    std::filesystem::remove_all(m_app.File("config/lang"));
    // No instance exists at this point, so the child creates its own pack and logger and shares no
    // buffer with the parent.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CLanguagePack::GetInstance();
        _exit(0); // as a kill would: nothing buffered is written
    }
    int status = 0;
    // The child must have ended before the log is read, or the line might not be there yet.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The flush in ReadLog reaches only the parent's logger, so it cannot make up for a line the
    // child left in its own buffer.
    EXPECT_NE(ReadLog().find("/en.ini is missing or cannot be read"), std::string::npos);
}

} // namespace
