#include "converter/sample_packets.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A still, detailed picture: the key frame carries it all, every later frame next to nothing.
TEST(SamplePacketsTest, CountsTheFramesAndTheFirstOnesExcess) {
    testsupport::TempDir dir;
    const std::string sample = dir.File("still.mp4");
    ASSERT_TRUE(testsupport::MakeMediaFixture(
        {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=2", "-vf",
         "trim=end_frame=1,tpad=stop=49:stop_mode=clone", "-c:v", "libx264", "-g", "300"},
        sample));
    CSamplePackets packets;
    ASSERT_TRUE(packets.Read(sample));
    EXPECT_EQ(packets.GetFrames(), 50);
    EXPECT_GT(packets.GetFirstFrameExcess(), 2000.0);
}

TEST(SamplePacketsTest, AFileWithoutVideoHasNoFrames) {
    testsupport::TempDir dir;
    const std::string tone = dir.File("tone.m4a");
    ASSERT_TRUE(testsupport::MakeMediaFixture(
        {"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "aac"}, tone));
    testsupport::WriteTextFile(dir.File("notes.mp4"), "not a video\n");
    for (const std::string& path : {tone, dir.File("notes.mp4"), dir.File("missing.mp4")}) {
        CSamplePackets packets;
        EXPECT_FALSE(packets.Read(path)) << path;
        EXPECT_EQ(packets.GetFrames(), 0) << path;
    }
}

} // namespace
