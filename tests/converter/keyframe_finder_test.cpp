#include "converter/keyframe_finder.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A sample window begins at the keyframe before it: one a second here, the first at 0.
TEST(KeyframeFinderTest, FindsTheLastKeyframeAtOrBeforeATime) {
    testsupport::TempDir dir;
    const std::string source = dir.File("gop.mp4");
    ASSERT_TRUE(testsupport::MakeMediaFixture(
        {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=4", "-c:v", "libx264", "-g",
         "25", "-keyint_min", "25", "-sc_threshold", "0", "-bf", "2"},
        source));
    CKeyframeFinder finder;
    ASSERT_TRUE(finder.Open(source));
    const struct {
        double dTime;
        double dKeyframe;
    } cases[] = {{0.0, 0.0}, {0.3, 0.0}, {1.0, 1.0}, {2.5, 2.0}, {3.96, 3.0}, {2.0, 2.0}};
    for (const auto& c : cases) {
        EXPECT_NEAR(finder.FindAtOrBefore(c.dTime), c.dKeyframe, 1e-6) << c.dTime;
    }
}

TEST(KeyframeFinderTest, WithoutASourceTheTimeStays) {
    testsupport::TempDir dir;
    testsupport::WriteTextFile(dir.File("notes.mp4"), "not a video\n");
    for (const std::string& path : {dir.File("missing.mp4"), dir.File("notes.mp4")}) {
        CKeyframeFinder finder;
        EXPECT_FALSE(finder.Open(path)) << path;
        EXPECT_DOUBLE_EQ(finder.FindAtOrBefore(1.5), 1.5) << path;
    }
}

} // namespace
