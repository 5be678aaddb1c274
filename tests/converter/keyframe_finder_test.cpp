#include "converter/keyframe_finder.h"

#include "converter/output_verifier.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A sample window begins at the keyframe before it: one a second here, the first at the start,
// counted from the start as ffmpeg's -ss counts, also in a file whose streams start later than 0
// (as a cut from a recording does) and in MPEG-TS, which has no index to seek to a keyframe by.
TEST(KeyframeFinderTest, FindsTheLastKeyframeAtOrBeforeATime) {
    testsupport::TempDir dir;
    const std::vector<std::string> gop = {"-f",
                                          "lavfi",
                                          "-i",
                                          "testsrc2=size=160x120:rate=25:duration=4",
                                          "-c:v",
                                          "libx264",
                                          "-g",
                                          "25",
                                          "-keyint_min",
                                          "25",
                                          "-sc_threshold",
                                          "0",
                                          "-bf",
                                          "2"};
    const struct {
        const char* name;
        std::vector<std::string> extra;
        double dStart;
    } sources[] = {{"gop.mp4", {}, 0.0},
                   {"late.mkv", {"-output_ts_offset", "1.46"}, 1.46},
                   {"recording.ts", {"-output_ts_offset", "1.46"}, 2.86}};
    for (const auto& source : sources) {
        const std::string path = dir.File(source.name);
        std::vector<std::string> args = gop;
        args.insert(args.end(), source.extra.begin(), source.extra.end());
        ASSERT_TRUE(testsupport::MakeMediaFixture(args, path));
        CMediaSummary summary;
        ASSERT_TRUE(COutputVerifier::ReadSummary(path, true, summary));
        EXPECT_NEAR(summary.m_dStart, source.dStart, 0.01) << source.name;
        CKeyframeFinder finder;
        ASSERT_TRUE(finder.Open(path, summary.m_dStart)) << source.name;
        const struct {
            double dTime;
            double dKeyframe;
        } cases[] = {{0.0, 0.0}, {0.3, 0.0}, {1.0, 1.0}, {2.5, 2.0}, {3.96, 3.0}, {2.0, 2.0}};
        for (const auto& c : cases) {
            EXPECT_NEAR(finder.FindAtOrBefore(c.dTime), c.dKeyframe, 1e-3)
                << source.name << " at " << c.dTime;
        }
    }
}

TEST(KeyframeFinderTest, WithoutASourceTheTimeStays) {
    testsupport::TempDir dir;
    testsupport::WriteTextFile(dir.File("notes.mp4"), "not a video\n");
    for (const std::string& path : {dir.File("missing.mp4"), dir.File("notes.mp4")}) {
        CKeyframeFinder finder;
        EXPECT_FALSE(finder.Open(path, 0.0)) << path;
        EXPECT_DOUBLE_EQ(finder.FindAtOrBefore(1.5), 1.5) << path;
    }
}

} // namespace
