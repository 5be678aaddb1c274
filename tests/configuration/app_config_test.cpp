#include "app_folder_fixture.h"
#include "configuration/app_config.h"

#include <gtest/gtest.h>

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

} // namespace
