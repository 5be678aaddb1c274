// A window ended by a signal while it converts (a logout's SIGTERM, a closed terminal's SIGHUP):
// it stops the run as Stop does and closes; no half file is left, no converter outlives it, and
// its log holds every line to the run's end, written as they came.
#include "app_folder.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <string>

namespace {

// Upscaling a long source to 1080p keeps the converter busy well past the signal.
const char* const kSlowProfile = "MP4 H.264 1080p (AAC)";

TEST(StopSignalTest, ASignalStopsTheRunAndClosesTheWindowWithItsLogWritten) {
    CAppFolder app;
    app.UseShippedConverter();
    app.WriteLanguage();
    app.WriteSettings("[convert]\nRegPath=Software\\Brimvale\\Test\n");
    testsupport::TempDir media;
    const std::string source = media.File("long.mkv");
    ASSERT_TRUE(testsupport::MakeMediaFixture(
        {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=10:duration=60", "-f", "lavfi", "-i",
         "sine=frequency=440:sample_rate=44100:duration=60", "-ac", "2", "-shortest", "-c:v",
         "mpeg4", "-c:a", "pcm_s16le"},
        source));
    const auto sourceOnly = testsupport::FolderContents(media.Path());

    const struct {
        int nSignal;
        const char* logged;
    } cases[] = {
        {SIGTERM, "Window: SIGTERM received"},
        {SIGHUP, "Window: SIGHUP received"},
    };
    for (const auto& c : cases) {
        testsupport::TempDir state;
        const std::string log = state.File("brimvale/brimvale.log");
        testsupport::ChildProcess window;
        ASSERT_TRUE(
            window.Start({BRIMVALE_WINDOW_RUNNER, source, kSlowProfile},
                         {.env = {"XDG_STATE_HOME=" + state.Path(), "QT_QPA_PLATFORM=offscreen"}}));
        // A status line in the file while the window still converts: lines are written at once.
        ASSERT_TRUE(testsupport::WaitUntil(
            [&log] {
                return std::filesystem::exists(log) &&
                       testsupport::ReadTextFile(log).find("] frame=") != std::string::npos;
            },
            std::chrono::seconds(120)))
            << c.logged << ": " << window.Output();

        ASSERT_EQ(kill(window.Pid(), c.nSignal), 0);
        EXPECT_EQ(window.Wait(), 0) << c.logged << ": " << window.Output();
        EXPECT_FALSE(window.EndedBySignal()) << c.logged;

        EXPECT_EQ(testsupport::FolderContents(media.Path()), sourceOnly) << c.logged;
        EXPECT_EQ(testsupport::CountProcessesMentioning(media.Path()), 0) << c.logged;
        const std::string logged = testsupport::ReadTextFile(log);
        const size_t received = logged.find(c.logged);
        const size_t ended = logged.find("] not done: stopped");
        ASSERT_NE(received, std::string::npos) << logged;
        ASSERT_NE(ended, std::string::npos) << logged;
        EXPECT_LT(received, ended) << logged;
    }
}

} // namespace
