#include "ui/converter_app.h"

#include <QIcon>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(ConverterAppTest, CommandLineFilesBecomeAbsolutePaths) {
    const std::string here = std::filesystem::current_path().string();
    const std::vector<std::string> sources = CConverterApp::GetSourceArguments(
        {"brimvale", "clip.mkv", "sub/../my film.avi", "/videos/./a.mp4", "--odd"});
    EXPECT_EQ(sources, (std::vector<std::string>{here + "/clip.mkv", here + "/my film.avi",
                                                 "/videos/a.mp4", here + "/--odd"}));
    EXPECT_TRUE(CConverterApp::GetSourceArguments({"brimvale"}).empty());
    // The bytes stay as given, so the window can refuse a name that is no UTF-8.
    EXPECT_EQ(CConverterApp::GetSourceArguments({"brimvale", "/v/bad\xff.mp4"}),
              std::vector<std::string>{"/v/bad\xff.mp4"});
}

TEST(ConverterAppTest, TheIconIsCompiledInAndDrawable) {
    const QIcon icon(":/brimvale.svg");
    EXPECT_FALSE(icon.pixmap(48, 48).isNull()) << "Qt's SVG plugin (libqt6svg6) is missing";
}

// The menu entry runs the installed program with the chosen file and offers it for video and
// audio files only.
TEST(ConverterAppTest, TheDesktopEntryOpensVideoAndAudioFiles) {
    std::ifstream entry(BRIMVALE_SOURCE_DIR "/data/brimvale.desktop");
    std::vector<std::string> mimeTypes;
    std::string line;
    std::string exec;
    std::string iconName;
    while (std::getline(entry, line)) {
        if (line.rfind("Exec=", 0) == 0) {
            exec = line.substr(5);
        } else if (line.rfind("Icon=", 0) == 0) {
            iconName = line.substr(5);
        } else if (line.rfind("MimeType=", 0) == 0) {
            std::stringstream list(line.substr(9));
            for (std::string type; std::getline(list, type, ';');) {
                mimeTypes.push_back(type);
            }
        }
    }
    EXPECT_EQ(exec, "brimvale %f");
    EXPECT_TRUE(std::filesystem::exists(BRIMVALE_SOURCE_DIR "/data/" + iconName + ".svg"));
    ASSERT_GT(mimeTypes.size(), 10u);
    for (const std::string& type : mimeTypes) {
        EXPECT_TRUE(type.rfind("video/", 0) == 0 || type.rfind("audio/", 0) == 0 ||
                    type.rfind("application/", 0) == 0)
            << type;
        EXPECT_EQ(type.find('*'), std::string::npos) << "listed one by one: " << type;
    }
    for (const char* wanted : {"video/mp4", "video/x-matroska", "audio/mpeg", "audio/flac"}) {
        EXPECT_NE(std::find(mimeTypes.begin(), mimeTypes.end(), wanted), mimeTypes.end()) << wanted;
    }
}

} // namespace
