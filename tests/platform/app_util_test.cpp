#include "platform/app_util.h"

#include "platform/file_util.h"
#include "support/scoped_env.h"
#include "support/test_support.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using testsupport::TempDir;
using testsupport::WriteTextFile;

TEST(AppUtil, TheAppFolderIsTheProgramsFolderUnlessOverridden) {
    ScopedEnv env;
    env.Set("BRIMVALE_APP_DIR", nullptr);
    EXPECT_EQ(CAppUtil::GetAppPath(), std::filesystem::canonical(BRIMVALE_TEST_BIN_DIR).string());
    env.Set("BRIMVALE_APP_DIR", "/opt/brimvale/");
    EXPECT_EQ(CAppUtil::GetAppPath(), "/opt/brimvale");
    EXPECT_EQ(CAppUtil::GetCommonFileFolder(), "/usr/lib/brimvale-common");
}

class DocumentsFolder : public ::testing::Test {
protected:
    void SetUp() override {
        m_env.Set("HOME", m_home.Path().c_str());
        m_env.Set("XDG_CONFIG_HOME", nullptr);
        m_env.Set("XDG_DOCUMENTS_DIR", nullptr);
    }
    void UserDirs(const std::string& line) {
        ASSERT_TRUE(CFileUtil::CreateDirectories(m_home.File(".config")));
        WriteTextFile(m_home.File(".config/user-dirs.dirs"),
                      "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n" +
                          line + "\n");
    }

    TempDir m_home;
    ScopedEnv m_env;
};

TEST_F(DocumentsFolder, TheVariableComesFirst) {
    UserDirs("XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"");
    m_env.Set("XDG_DOCUMENTS_DIR", "/srv/docs/");
    EXPECT_EQ(CAppUtil::GetMyDocumentFolder(), "/srv/docs");
}

TEST_F(DocumentsFolder, ThenTheUserDirsEntryWithHomeExpanded) {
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
    m_env.Set("XDG_CONFIG_HOME", "relative/config");
    m_env.Set("XDG_STATE_HOME", "");
    EXPECT_EQ(CAppUtil::GetUserConfigFolder(), m_home.File(".config/brimvale"));
    EXPECT_EQ(CAppUtil::GetUserStateFolder(), m_home.File(".local/state/brimvale"));
}

} // namespace
