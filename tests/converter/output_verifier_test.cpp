/*
 * Checks the verifier from both ends: what a translated command promises of its output, and
 * whether a finished file keeps that promise. Arguments go through COptionTranslator first, then
 * Expect combines the translator with a CMediaSummary of the source into a CExpectedOutput. Most
 * tests stop there and compare its fields, with a summary written by hand, so they need no media
 * file. The lost-track test goes the whole way: it makes real files, reads a summary from one of
 * them and passes the expectation to Verify.
 */
#include "converter/output_verifier.h"

#include "converter/option_translator.h"
#include "support/test_support.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What a run's arguments promise of its output, for a 20 s source with picture and sound.
struct ExpectCase {
    // Becomes the end of the generated test's name, so it must be unique in the table and hold no
    // spaces or punctuation.
    const char* name;
    // Holds what follows the input, since the test body puts "-i /v/in.mkv" in front. An option
    // that belongs before the input cannot be tested here.
    std::vector<std::string> args;
    CMediaSummary source;
    bool bVideo;
    bool bAudio;
    bool bSinglePicture;
    // In seconds; 0.0 where the arguments and the source settle no length, as with -shortest, a
    // single picture or a source of unknown length. A limit counts only below the source's 20 s:
    // 5.5 stays 5.5, but 60 gives 20.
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

// Also used by the length test at the end, whose results are worked out from these 20 s.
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
    // 72 s is 2 percent of an hour. For the 2 s above, the same share would be a mere 0.04 s, so
    // the constant applies there.
    EXPECT_DOUBLE_EQ(COutputVerifier::Tolerance(3600.0), 72.0);
}

TEST(OutputVerifier, AFileThatIsNoMediaFailsWithItsReason) {
    COutputVerifier verifier;
    // Nothing exists at this path, so a missing file gives the same message as a damaged one.
    EXPECT_EQ(verifier.Verify("/nonexistent/out.mp4", CExpectedOutput{}, 1.0),
              COutputVerifier::VERIFY_FAILED);
    EXPECT_EQ(verifier.GetError(), "the output cannot be read back: it is damaged or incomplete");
}

} // namespace

namespace {

using testsupport::Words;

// Each source track mapped by its index is promised; an output that holds fewer of a kind is
// not done, with what is missing.
TEST(OutputVerifier, AnOutputThatLostATrackIsRefused) {
    testsupport::TempDir dir;
    const std::string source = dir.File("two.mkv");
    const std::string lost = dir.File("one.mkv");
    // Three generated inputs, one picture and two tones. ffmpeg applies "-f lavfi" to the next
    // input alone, so it is repeated before each.
    const std::vector<std::string> tones = {
        "-f",   "lavfi", "-i",   "testsrc=size=64x48:duration=1",
        "-f",   "lavfi", "-i",   "sine=duration=1",
        "-f",   "lavfi", "-i",   "sine=frequency=880:duration=1",
        "-c:v", "mpeg4", "-c:a", "aac"};
    std::vector<std::string> both = tones;
    // These numbers name whole inputs, one track each. In the command translated below, 0:1 and
    // 0:2 are tracks within a single input.
    both.insert(both.end(), {"-map", "0", "-map", "1", "-map", "2"});
    std::vector<std::string> one = tones;
    one.insert(one.end(), {"-map", "0", "-map", "1"});
    ASSERT_TRUE(testsupport::MakeMediaFixture(both, source));
    ASSERT_TRUE(testsupport::MakeMediaFixture(one, lost));
    CMediaSummary summary;
    ASSERT_TRUE(COutputVerifier::ReadSummary(source, true, summary));
    // The maps below rely on this order: index 0 is the picture, 1 and 2 are sound.
    EXPECT_EQ(summary.m_streamKinds, (std::vector<char>{'v', 'a', 'a'}));

    COptionTranslator translator;
    // The two sound tracks are mapped in reverse order, and "0:t?" asks for attachments only if
    // there are some, so it must not count as a promised track.
    ASSERT_EQ(translator.Translate(Words("-i " + source +
                                         " -map 0:V:0 -map 0:2 -map 0:1 -map 0:t? "
                                         "-acodec aac /v/o.mkv"),
                                   "1"),
              COptionTranslator::TRANSLATE_OK);
    const CExpectedOutput expected = COutputVerifier::Expect(translator, summary);
    // "0:2" and "0:1" do not say what they select; the kinds come from the summary.
    EXPECT_EQ(expected.m_nAudioTracks, 2);
    EXPECT_EQ(expected.m_nSubtitleTracks, 0);

    COutputVerifier verifier;
    // The source holds every promised track, so it passes as its own output. This shows that the
    // refusal below comes from the lost track.
    EXPECT_EQ(verifier.Verify(source, expected, -1.0), COutputVerifier::VERIFY_OK);
    EXPECT_EQ(verifier.Verify(lost, expected, -1.0), COutputVerifier::VERIFY_TRACK_MISSING);
    // These getters describe the latest Verify call, so they must be read before the verifier is
    // used again.
    EXPECT_EQ(verifier.GetMissingKind(), "audio");
    EXPECT_EQ(verifier.GetTracksAsked(), 2);
    EXPECT_EQ(verifier.GetTracksFound(), 1);
    EXPECT_EQ(verifier.GetError(), "the output holds 1 of the 2 audio tracks asked for");
}

// A part of the source plays as long as the part: a seek before the input and a length after
// it; a seek after the input or an end time is something only ffmpeg can measure.
TEST(OutputExpectation, APartPlaysAsLongAsThePart) {
    const struct {
        const char* name;
        const char* args;
        // What is left of 20 s after the seek, cut to -t if that is shorter: -ss 18 leaves 2 s, so
        // -t 10 gives 2. A start at 25 leaves nothing and gives 0. "5000ms" is translated without
        // error, yet yields 0 and not 15.
        double dDuration;
    } cases[] = {
        {"from a start on", "-ss 5 -i /v/in.mkv /v/o.mkv", 15.0},
        {"a part inside", "-ss 0:05 -i /v/in.mkv -t 2.5 /v/o.mkv", 2.5},
        {"a part past the end", "-ss 18 -i /v/in.mkv -t 10 /v/o.mkv", 2.0},
        {"a start past the end", "-ss 25 -i /v/in.mkv /v/o.mkv", 0.0},
        {"a seek after the input", "-i /v/in.mkv -ss 5 /v/o.mkv", 0.0},
        {"an end time", "-i /v/in.mkv -to 5 /v/o.mkv", 0.0},
        {"a time in another form", "-ss 5000ms -i /v/in.mkv /v/o.mkv", 0.0},
    };
    for (const auto& c : cases) {
        COptionTranslator translator;
        ASSERT_EQ(translator.Translate(testsupport::Words(c.args), "1"),
                  COptionTranslator::TRANSLATE_OK)
            << c.name;
        EXPECT_DOUBLE_EQ(COutputVerifier::Expect(translator, kBoth).m_dDuration, c.dDuration)
            << c.name;
        // The seek stays in front of the input it belongs to.
        const auto& arguments = translator.GetArguments();
        // If the seek were dropped, find would return end(), which is not before the input, so the
        // check would fail then too.
        const auto seek = std::find(arguments.begin(), arguments.end(), "-ss");
        const auto input = std::find(arguments.begin(), arguments.end(), "-i");
        if (std::string(c.args).starts_with("-ss")) {
            EXPECT_LT(seek, input) << c.name;
        }
    }
}

} // namespace
