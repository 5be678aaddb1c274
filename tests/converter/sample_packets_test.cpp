#include "converter/sample_packets.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A still, detailed picture for a second, then a moving one: the key frame carries the still
// picture, the frames measured in the second second cost what motion costs; the sound is counted
// apart.
TEST(SamplePacketsTest, CountsTheKeyFrameTheSettledFramesAndTheOtherStreams) {
    testsupport::TempDir dir;
    const std::string sample = dir.File("sample.mp4");
    ASSERT_TRUE(testsupport::MakeMediaFixture(
        {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=2", "-f", "lavfi", "-i",
         "sine=frequency=440:duration=2", "-vf",
         "select='lt(n,1)+gte(n,25)',setpts=N/25/TB,tpad=start=24:start_mode=clone", "-c:v",
         "libx264", "-g", "300", "-c:a", "aac"},
        sample));
    CSamplePackets packets;
    ASSERT_TRUE(packets.Read(sample, 1.0, 2.0));
    EXPECT_EQ(packets.GetFrames(), 50);
    EXPECT_GT(packets.GetFirstFrameBytes(), 5000);
    EXPECT_GT(packets.GetOtherStreamBytes(), 1000);
    // The measured frames move; the still ones before them cost next to nothing.
    CSamplePackets unsettled;
    ASSERT_TRUE(unsettled.Read(sample, 0.0, 2.0));
    EXPECT_GT(packets.GetMeasuredFrameBytes(), 1.5 * unsettled.GetMeasuredFrameBytes());
}

TEST(SamplePacketsTest, AFileWithoutVideoHasNoFrames) {
    testsupport::TempDir dir;
    const std::string tone = dir.File("tone.m4a");
    ASSERT_TRUE(testsupport::MakeMediaFixture(
        {"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "aac"}, tone));
    testsupport::WriteTextFile(dir.File("notes.mp4"), "not a video\n");
    for (const std::string& path : {tone, dir.File("notes.mp4"), dir.File("missing.mp4")}) {
        CSamplePackets packets;
        EXPECT_FALSE(packets.Read(path, 1.0, 2.0)) << path;
        EXPECT_EQ(packets.GetFrames(), 0) << path;
    }
}

} // namespace
