#include "app_folder_fixture.h"
#include "configuration/app_config.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class AppConfigTest : public AppFolderTest {};

TEST_F(AppConfigTest, WithoutASettingsFileEveryValueIsEmpty) {
    const CAppConfig config;
    EXPECT_EQ(config.GetConfigPath(), ConfigFile("config.ini"));
    EXPECT_EQ(config.GetLastSourceDirectory(), "");
    EXPECT_EQ(config.GetLastDestDirectory(), "");
    EXPECT_EQ(config.GetLastProfileItem(), "");
    EXPECT_EQ(config.GetRegPath(), "");
}

TEST_F(AppConfigTest, SavedValuesAreReadBackAndKeepTheRegistryPath) {
    testsupport::WriteTextFile(ConfigFile("config.ini"),
                               "[convert]\nRegPath=Software\\Brimvale\\Converter\n");
    {
        CAppConfig config;
        config.SaveLastSourceDirectory("/home/u/Videos");
        config.SaveLastDestDirectory("/home/u/Out put");
        config.SaveLastProfileItem("MP4 H.264 720p (AAC)");
        // Every getter reads the file afresh, so a value is there at once.
        EXPECT_EQ(config.GetLastSourceDirectory(), "/home/u/Videos");
    }
    const CAppConfig config;
    EXPECT_EQ(config.GetLastSourceDirectory(), "/home/u/Videos");
    EXPECT_EQ(config.GetLastDestDirectory(), "/home/u/Out put");
    EXPECT_EQ(config.GetLastProfileItem(), "MP4 H.264 720p (AAC)");
    EXPECT_EQ(config.GetRegPath(), "Software\\Brimvale\\Converter");
}

// Two runs, each a process of its own, as an ordinary user: root may write into any folder. A
// portable copy keeps its settings; an installed one, which the user cannot write to, leaves its
// shipped file alone and keeps them in the user's own file, made from the shipped one.
TEST_F(AppConfigTest, ASecondRunReadsBackTheLastFolderWhereverTheFileLives) {
    const std::string shipped = "[convert]\nRegPath=Software\\Brimvale\\Converter\n";
    const struct {
        const char* name;
        mode_t configMode;
        std::string path;
    } cases[] = {
        {"a writable application folder", 0755, ConfigFile("config.ini")},
        {"a read-only application folder", 0555, m_dir.File("user-config/brimvale/config.ini")},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(m_dir.File("user-config"));
        testsupport::WriteTextFile(ConfigFile("config.ini"), shipped);
        chmod(m_dir.File("app/config").c_str(), c.configMode);
        const auto first = testsupport::AsUnprivilegedUser(
            [] {
                CAppConfig config;
                config.SaveLastSourceDirectory("/home/u/Videos");
                return config.GetConfigPath();
            },
            {m_dir.Path()});
        const auto second = testsupport::AsUnprivilegedUser(
            [] {
                const CAppConfig config;
                return config.GetConfigPath() + "\n" + config.GetLastSourceDirectory() + "\n" +
                       config.GetRegPath();
            },
            {m_dir.Path()});
        chmod(m_dir.File("app/config").c_str(), 0755);
        EXPECT_EQ(first, c.path) << c.name;
        EXPECT_EQ(second, c.path + "\n/home/u/Videos\nSoftware\\Brimvale\\Converter") << c.name;
        EXPECT_EQ(testsupport::ReadTextFile(ConfigFile("config.ini")) == shipped,
                  c.path != ConfigFile("config.ini"))
            << c.name;
    }
}

} // namespace
