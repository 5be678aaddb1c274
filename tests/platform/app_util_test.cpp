/*
 * Checks where CAppUtil finds the application folder, the user's documents, and the settings and
 * state folders. The answers depend on environment variables and on what lies on disk, so the
 * tests arrange both, with a TempDir as the home folder. The documents lookup tries the variable,
 * then the user-dirs.dirs entry, then Documents in home, then home itself. The settings lookup
 * takes the application's config.ini if its config folder is writable, otherwise the user's file,
 * which starts as a copy of the shipped one when it is missing.
 */
#include "platform/app_util.h"

#include "platform/file_util.h"
#include "support/scoped_env.h"
#include "support/test_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

namespace {

using testsupport::TempDir;
using testsupport::WriteTextFile;

TEST(AppUtil, TheAppFolderIsTheProgramsFolderUnlessOverridden) {
    ScopedEnv env;
    env.Set("BRIMVALE_APP_DIR", nullptr);
    // The expected path is canonical because the comparison is by text, where a symlink or a ".."
    // in the build folder's name would count as a difference.
    EXPECT_EQ(CAppUtil::GetAppPath(), std::filesystem::canonical(BRIMVALE_TEST_BIN_DIR).string());
    env.Set("BRIMVALE_APP_DIR", "/opt/brimvale/");
    EXPECT_EQ(CAppUtil::GetAppPath(), "/opt/brimvale");
    EXPECT_EQ(CAppUtil::GetCommonFileFolder(), "/usr/lib/brimvale-common");
}

// Gives each test an empty home folder and clears the XDG variables the lookups read first, so the
// settings of the machine running the tests cannot decide the result.
class DocumentsFolder : public ::testing::Test {
protected:
    void SetUp() override {
        m_env.Set("HOME", m_home.Path().c_str());
        m_env.Set("XDG_CONFIG_HOME", nullptr);
        m_env.Set("XDG_DOCUMENTS_DIR", nullptr);
    }
    // The desktop entry ahead of the given line makes the lookup pick the right key instead of the
    // first one. The ASSERT macro returns from this helper alone, so the calling test goes on
    // after a failure here.
    void UserDirs(const std::string& line) {
        ASSERT_TRUE(CFileUtil::CreateDirectories(m_home.File(".config")));
        WriteTextFile(m_home.File(".config/user-dirs.dirs"),
                      "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n" +
                          line + "\n");
    }

    // Members are destroyed in reverse order, so m_env goes before the folder that its HOME value
    // names.
    TempDir m_home;
    ScopedEnv m_env;
};

TEST_F(DocumentsFolder, TheVariableComesFirst) {
    // This entry is valid and names another folder, so the result shows that the variable wins
    // over it.
    UserDirs("XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"");
    m_env.Set("XDG_DOCUMENTS_DIR", "/srv/docs/");
    EXPECT_EQ(CAppUtil::GetMyDocumentFolder(), "/srv/docs");
}

TEST_F(DocumentsFolder, ThenTheUserDirsEntryWithHomeExpanded) {
    // Besides $HOME, the cases cover leading blanks, escaped quotes inside the value, and a value
    // of "$HOME/", which must come back without its final slash.
    const struct {
        const char* line;
        std::string expected;
    } cases[] = {
        {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"", m_home.File("Dokumente")},
        {"  XDG_DOCUMENTS_DIR=\"/data/My \\\"Docs\\\"\"", "/data/My \"Docs\""},
        {"XDG_DOCUMENTS_DIR=\"$HOME/\"", m_home.Path()},
    };
    for (const auto& c : cases) {
        UserDirs(c.line);
        EXPECT_EQ(CAppUtil::GetMyDocumentFolder(), c.expected) << c.line;
    }
}

TEST_F(DocumentsFolder, TheUserDirsFileFollowsXdgConfigHome) {
    TempDir config;
    WriteTextFile(config.File("user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"/elsewhere\"\n");
    m_env.Set("XDG_CONFIG_HOME", config.Path().c_str());
    EXPECT_EQ(CAppUtil::GetMyDocumentFolder(), "/elsewhere");
}

TEST_F(DocumentsFolder, ThenDocumentsInHomeWhenItExistsElseHome) {
    UserDirs("# no documents entry");
    // The file exists but has no matching entry. The same call changes its answer once Documents
    // is created, so the result may not be cached.
    EXPECT_EQ(CAppUtil::GetMyDocumentFolder(), m_home.Path());
    ASSERT_TRUE(CFileUtil::CreateDirectories(m_home.File("Documents")));
    EXPECT_EQ(CAppUtil::GetMyDocumentFolder(), m_home.File("Documents"));
}

TEST_F(DocumentsFolder, UserFoldersFollowXdgVariablesOnlyWhenAbsolute) {
    m_env.Set("XDG_STATE_HOME", nullptr);
    EXPECT_EQ(CAppUtil::GetUserConfigFolder(), m_home.File(".config/brimvale"));
    EXPECT_EQ(CAppUtil::GetUserStateFolder(), m_home.File(".local/state/brimvale"));
    m_env.Set("XDG_CONFIG_HOME", "/xdg/config/");
    m_env.Set("XDG_STATE_HOME", "/xdg/state");
    EXPECT_EQ(CAppUtil::GetUserConfigFolder(), "/xdg/config/brimvale");
    EXPECT_EQ(CAppUtil::GetUserStateFolder(), "/xdg/state/brimvale");
    // A relative path and an empty value both count as not set, so the defaults under home apply
    // again.
    m_env.Set("XDG_CONFIG_HOME", "relative/config");
    m_env.Set("XDG_STATE_HOME", "");
    EXPECT_EQ(CAppUtil::GetUserConfigFolder(), m_home.File(".config/brimvale"));
    EXPECT_EQ(CAppUtil::GetUserStateFolder(), m_home.File(".local/state/brimvale"));
}

// Root may write anywhere, so the rule is checked as an ordinary user who owns the folders.
TEST(AppUtil, TheSettingsFileIsPortableOnlyWhenTheAppConfigFolderIsWritable) {
    const std::string shipped = "[convert]\nRegPath=Software\\Brimvale\\Converter\n";
    const struct {
        const char* name;
        mode_t configMode;    // of the application's config/ folder; 0: there is none
        bool bShipped;        // whether the copy ships a config.ini
        const char* own;      // the user's own file before; nullptr: none
        bool bXdgConfigHome;  // false: the default ~/.config
        bool bPortable;       // the file is the application folder's
        const char* ownAfter; // the user's own file afterwards; nullptr: none
    } cases[] = {
        {"a writable copy", 0755, true, nullptr, true, true, nullptr},
        {"a writable copy beside a user's file", 0755, true, "mine", true, true, "mine"},
        {"a read-only copy, first use", 0555, true, nullptr, true, false, shipped.c_str()},
        {"a read-only copy, first use, default folder", 0555, true, nullptr, false, false,
         shipped.c_str()},
        {"a read-only copy, later use", 0555, true, "mine", true, false, "mine"},
        {"a read-only copy that ships no settings", 0555, false, nullptr, true, false, nullptr},
        {"a copy without a config folder", 0, false, nullptr, true, false, nullptr},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string app = dir.File("app");
        const std::string userFolder =
            c.bXdgConfigHome ? dir.File("xdg/brimvale") : dir.File("home/.config/brimvale");
        ASSERT_TRUE(CFileUtil::CreateDirectories(app + (c.configMode != 0 ? "/config" : "")));
        ASSERT_TRUE(CFileUtil::CreateDirectories(dir.File("home")));
        if (c.bShipped) {
            WriteTextFile(app + "/config/config.ini", shipped);
        }
        if (c.own != nullptr) {
            ASSERT_TRUE(CFileUtil::CreateDirectories(userFolder));
            WriteTextFile(userFolder + "/config.ini", c.own);
        }
        // The mode is set after config.ini is written, because 0555 stops an ordinary user from
        // adding files to the folder.
        if (c.configMode != 0) {
            chmod((app + "/config").c_str(), c.configMode);
        }
        ScopedEnv env;
        env.Set("BRIMVALE_APP_DIR", app.c_str());
        env.Set("HOME", dir.File("home").c_str());
        // The temporary string behind c_str() lives until the end of this statement, long enough
        // for the call.
        env.Set("XDG_CONFIG_HOME", c.bXdgConfigHome ? dir.File("xdg").c_str() : nullptr);

        const auto path = testsupport::AsUnprivilegedUser(
            [] { return CAppUtil::GetSettingsFilePath(); }, {dir.Path()});
        // Write access returns before the assertion below, which can leave the test early. In the
        // case without a config folder this call fails, and its result is ignored.
        chmod((app + "/config").c_str(), 0755);
        ASSERT_TRUE(path.has_value()) << c.name;
        EXPECT_EQ(*path, c.bPortable ? app + "/config/config.ini" : userFolder + "/config.ini")
            << c.name;
        if (c.ownAfter != nullptr) {
            EXPECT_EQ(testsupport::ReadTextFile(userFolder + "/config.ini"), c.ownAfter) << c.name;
            // Only the file itself: the copy went through a temporary file that is gone.
            EXPECT_EQ(testsupport::FileNamesIn(userFolder), std::set<std::string>{"config.ini"})
                << c.name;
        } else {
            EXPECT_FALSE(CFileUtil::GetIsFileExist(userFolder + "/config.ini")) << c.name;
        }
        // The shipped file must be unchanged in both outcomes, whether it is used directly or
        // copied.
        if (c.bShipped) {
            EXPECT_EQ(testsupport::ReadTextFile(app + "/config/config.ini"), shipped) << c.name;
        }
    }
}

} // namespace
