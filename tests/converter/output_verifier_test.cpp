#include "converter/output_verifier.h"

#include "converter/option_translator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What a run's arguments promise of its output, for a 20 s source with picture and sound.
struct ExpectCase {
    const char* name;
    std::vector<std::string> args;
    CMediaSummary source;
    bool bVideo;
    bool bAudio;
    bool bSinglePicture;
    double dDuration;
};

class OutputExpectationTest : public testing::TestWithParam<ExpectCase> {};

TEST_P(OutputExpectationTest, FollowsTheArgumentsTheContainerAndTheSource) {
    std::vector<std::string> args = {"-i", "/v/in.mkv"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    COptionTranslator translator;
    ASSERT_EQ(translator.Translate(args, "1"), COptionTranslator::TRANSLATE_OK);
    const CExpectedOutput expected = COutputVerifier::Expect(translator, GetParam().source);
    EXPECT_EQ(expected.m_bVideo, GetParam().bVideo);
    EXPECT_EQ(expected.m_bAudio, GetParam().bAudio);
    EXPECT_EQ(expected.m_bSinglePicture, GetParam().bSinglePicture);
    EXPECT_DOUBLE_EQ(expected.m_dDuration, GetParam().dDuration);
}

const CMediaSummary kBoth{true, true, 20.0};

INSTANTIATE_TEST_SUITE_P(
    Table, OutputExpectationTest,
    testing::Values(
        ExpectCase{"Video",
                   {"-vcodec", "libx264", "-f", "mp4", "/v/o.mp4"},
                   kBoth,
                   true,
                   true,
                   false,
                   20.0},
        ExpectCase{"SoundOnly", {"-vn", "-f", "mp3", "/v/o.mp3"}, kBoth, false, true, false, 20.0},
        ExpectCase{"PictureOnly", {"-an", "/v/o.mp4"}, kBoth, true, false, false, 20.0},
        // GIF holds no sound, whatever the source has.
        ExpectCase{"AnimatedGif", {"-f", "gif", "/v/o.gif"}, kBoth, true, false, false, 20.0},
        ExpectCase{"FirstFrame",
                   {"-an", "-frames:v", "1", "-update", "1", "-f", "image2", "/v/o.jpg"},
                   kBoth,
                   true,
                   false,
                   true,
                   0.0},
        ExpectCase{
            "ALimitedLength", {"-t", "00:00:05.5", "/v/o.mkv"}, kBoth, true, true, false, 5.5},
        ExpectCase{"ALimitPastTheEnd", {"-t", "60", "/v/o.mkv"}, kBoth, true, true, false, 20.0},
        ExpectCase{"TheShortestStream", {"-shortest", "/v/o.mkv"}, kBoth, true, true, false, 0.0},
        ExpectCase{"ASilentSource", {"/v/o.mp4"}, {true, false, 0.0}, true, false, false, 0.0}),
    [](const testing::TestParamInfo<ExpectCase>& info) { return std::string(info.param.name); });

TEST(OutputVerifier, TheToleranceGrowsWithTheLength) {
    EXPECT_DOUBLE_EQ(COutputVerifier::Tolerance(2.0), COutputVerifier::TOLERANCE_SECONDS);
    EXPECT_DOUBLE_EQ(COutputVerifier::Tolerance(3600.0), 72.0);
}

TEST(OutputVerifier, AFileThatIsNoMediaFailsWithItsReason) {
    COutputVerifier verifier;
    EXPECT_EQ(verifier.Verify("/nonexistent/out.mp4", CExpectedOutput{}, 1.0),
              COutputVerifier::VERIFY_FAILED);
    EXPECT_EQ(verifier.GetError(), "the output cannot be read back: it is damaged or incomplete");
}

} // namespace
