// A stop reaches convert in every step, also while it waits on a source that never comes.
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace {

const std::string CONVERT = BRIMVALE_CONVERT;

// Whether a thread of pid waits in the kernel for a FIFO's other end.
bool WaitsForAWriter(pid_t pid) {
    std::error_code ec;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
        if (testsupport::ReadTextFile(task.path().string() + "/wchan") == "wait_for_partner") {
            return true;
        }
    }
    return false;
}

// A FIFO nobody writes stalls every read of the source (its summary, its keyframes) in the
// kernel; SIGTERM and SIGINT still end the run at once, as a stop.
TEST(ConvertStop, AStopIsHonouredWhileTheSourceStalls) {
    for (const int nSignal : {SIGTERM, SIGINT}) {
        testsupport::TempDir dir;
        const std::string source = dir.File("stalled.mkv");
        ASSERT_EQ(mkfifo(source.c_str(), 0600), 0);
        testsupport::ChildProcess convert;
        ASSERT_TRUE(convert.Start({CONVERT, "-i", source, dir.File("out.mp4")},
                                  {.bOwnProcessGroup = true}));
        ASSERT_TRUE(testsupport::WaitUntil([&] { return WaitsForAWriter(convert.Pid()); }));
        ASSERT_EQ(kill(convert.Pid(), nSignal), 0);
        EXPECT_EQ(convert.Wait(), 128 + nSignal) << convert.Output();
        EXPECT_FALSE(convert.EndedBySignal()) << convert.Output();
        EXPECT_NE(convert.Output().find("convert: stopped by"), std::string::npos)
            << convert.Output();
        EXPECT_EQ(testsupport::FileNamesIn(dir.Path()), std::set<std::string>{"stalled.mkv"});
    }
}

// A stop at any moment of the run's start (checking the source, reading it, looking for its
// keyframes, the samples) ends it as stopped with nothing left, also where the reading of the
// source goes on aside while the process ends.
TEST(ConvertStop, AStopAtAnyMomentOfTheStartLeavesNothing) {
    testsupport::TempDir dir;
    const std::string source = dir.File("source.avi");
    // Large enough that the run is still going at the last stop, also on a quick machine.
    ASSERT_TRUE(testsupport::MakeLongVideoWithAudio(source, 60.0, "320x240"));
    testsupport::TempDir samples;
    for (int nDelayMs = 0; nDelayMs < 400; nDelayMs += 10) {
        testsupport::ChildProcess convert;
        ASSERT_TRUE(convert.Start({CONVERT, "-i", source, "-c:v", "libx264", "-crf", "23",
                                   "-auto_quality", dir.File("out.mp4")},
                                  {.env = {"TMPDIR=" + samples.Path()}}));
        std::this_thread::sleep_for(std::chrono::milliseconds(nDelayMs));
        ASSERT_EQ(kill(convert.Pid(), SIGTERM), 0);
        EXPECT_EQ(convert.Wait(), 128 + SIGTERM) << nDelayMs << " ms\n" << convert.Output();
        EXPECT_EQ(testsupport::FileNamesIn(dir.Path()), std::set<std::string>{"source.avi"})
            << nDelayMs << " ms";
        EXPECT_TRUE(testsupport::FileNamesIn(samples.Path()).empty()) << nDelayMs << " ms";
    }
}

} // namespace
