/*
 * Pins down how COptionTranslator turns convert's legacy arguments into an ffmpeg command line,
 * with exact text for good input and exact messages for bad. Most cases are table rows that pass
 * through one helper, which adds a fixed input and output and strips them from the result again.
 * The remaining tests cover what surrounds the options: file URLs, the partial output name, reuse
 * of a translator and escaping for filters. SetCrf, ReadInputLiterally and WriteTo change the
 * result of a Translate call, so they come after it.
 */
#include "converter/option_translator.h"
#include "converter/subtitle_burn.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

using testsupport::Words;

// Joins the words from first up to but not including last, with one space between them. The
// borders between words are lost, so a value that holds a space looks like two words; a test that
// depends on the borders compares the vectors instead.
std::string Join(const std::vector<std::string>& words, size_t first, size_t last) {
    std::string text;
    for (size_t i = first; i < last; ++i) {
        text += (text.empty() ? "" : " ") + words[i];
    }
    return text;
}

// What ffmpeg gets between the input and the output for "-i in.mp4 <legacy> out.mp4".
std::string Translated(const std::string& legacy) {
    // The input's name is part of some expected texts: the rows for burnt text subtitles repeat
    // in.mp4 inside the filter, so changing it here means changing them too.
    std::vector<std::string> args{"-i", "in.mp4"};
    const std::vector<std::string> words = Words(legacy);
    args.insert(args.end(), words.begin(), words.end());
    args.push_back("out.mp4");
    COptionTranslator translator;
    // The second argument is the run's tag, which ends up in the partial file's name: "1" gives
    // .out.partial-1.mp4.
    if (translator.Translate(args, "1") != COptionTranslator::TRANSLATE_OK) {
        // A refusal comes back as text, so rows that expect an error can stand in the same tables
        // as rows that expect options; the malformed -burn_subtitles values do.
        return "error: " + translator.GetError();
    }
    // These seven words come first in the result for the fixed input. They are checked here once,
    // so that the tables need to hold only what follows them.
    const std::vector<std::string> head =
        Words("ffmpeg -hide_banner -stats -protocol_whitelist file -i file:in.mp4");
    const auto& result = translator.GetArguments();
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and do not
    // compile in a function that returns a string.
    EXPECT_EQ(Join(result, 0, head.size()), Join(head, 0, head.size()));
    EXPECT_EQ(result.back(), "file:.out.partial-1.mp4");
    // Leaves off the seven words of the head and the last word, the partial output, which was
    // checked above.
    return Join(result, head.size(), result.size() - 1);
}

// One row: the options as a profile writes them, and the text that ffmpeg must get in their place.
struct TranslationCase {
    const char* legacy;
    // Compared as a whole, so the order of the options counts as well as their values. Sizes are
    // worked out by hand: a picture of 320*180 with 30 lines above and below needs
    // pad=320:240:0:30, the full frame first and then the picture's place in it.
    const char* expected;
};

class TranslationTest : public testing::TestWithParam<TranslationCase> {};

TEST_P(TranslationTest, GivesTheModernOptions) {
    EXPECT_EQ(Translated(GetParam().legacy), GetParam().expected) << GetParam().legacy;
}

// Plain renames stay where the old option stood, while filters are gathered into one -vf and one
// -af at the end: "-vol 512 -s 320*240 -y" gives -y first. Within -vf the order is fixed, whatever
// the order of the options: yadif comes before scale, since scaling an interlaced picture would
// mix the lines of its two fields. Volume is a share of 256, so 100 gives 0.390625 and 640 gives
// 2.5.
INSTANTIATE_TEST_SUITE_P(
    LegacyOptions, TranslationTest,
    testing::Values(
        TranslationCase{"-ab 128k", "-b:a 128k"}, TranslationCase{"-b 768k", "-b:v 768k"},
        TranslationCase{"-acodec aac", "-c:a aac"}, TranslationCase{"-vcodec mpeg4", "-c:v mpeg4"},
        TranslationCase{"-vtag xvid", "-tag:v xvid"}, TranslationCase{"-ilme", "-flags:v +ilme"},
        // A bit rate of 0 is the engine's "unknown": the encoder's default applies.
        TranslationCase{"-ab 0 -ac 2 -b 0 -vcodec mpeg4", "-ac 2 -c:v mpeg4"},
        TranslationCase{"-vol 256", "-af volume=1"}, TranslationCase{"-vol 128", "-af volume=0.5"},
        TranslationCase{"-vol 100", "-af volume=0.390625"},
        TranslationCase{"-vol 640", "-af volume=2.5"}, TranslationCase{"-vol 0", "-af volume=0"},
        TranslationCase{"-deinterlace", "-vf yadif"},
        TranslationCase{"-s 320*240 -deinterlace", "-vf yadif,scale=320:240"},
        TranslationCase{"-s 320x240", "-vf scale=320:240"},
        // Everything else reaches ffmpeg unchanged and in place.
        TranslationCase{"-ac 2 -ar 44100 -r 25.000 -aspect 16:9 -pass 1 -f mp4 -coder 1 "
                        "-level 30 -an -y",
                        "-ac 2 -ar 44100 -r 25.000 -aspect 16:9 -pass 1 -f mp4 -coder 1 "
                        "-level 30 -an -y"},
        // A run's share of the machine holds for the filters as well as the encoder.
        TranslationCase{"-threads 2", "-threads 2 -filter_threads 2"},
        TranslationCase{"-ab 128k -movflags +faststart -b 768k", "-b:a 128k -movflags "
                                                                 "+faststart -b:v 768k"},
        // The profile's own filters come after ours, wherever they stood.
        TranslationCase{"-vf hflip -s 320*240 -deinterlace", "-vf yadif,scale=320:240,hflip"},
        TranslationCase{"-af aresample=48000 -vol 512", "-af volume=2,aresample=48000"},
        TranslationCase{"-vf hflip -filter:v vflip", "-vf hflip,vflip"},
        TranslationCase{"-vol 512 -s 320*240 -y", "-y -vf scale=320:240 -af volume=2"}));

// Automatic quality is convert's own business: ffmpeg never sees the flag, and it takes no value.
INSTANTIATE_TEST_SUITE_P(AutoQuality, TranslationTest,
                         testing::Values(TranslationCase{"-auto_quality -crf 28 -vcodec libx264",
                                                         "-crf 28 -c:v libx264"},
                                         TranslationCase{"-crf 23 -vcodec libx265 -auto_quality",
                                                         "-crf 23 -c:v libx265"},
                                         TranslationCase{"-auto_quality -y", "-y"}));

// The flag becomes a fixed quality on the scale of the chosen encoder, which counts even when it
// is named after the flag, as the libx265 row shows. The scales differ: for libtheora a higher
// -q:v is better, hence 10, while for mpeg4 a lower one is, hence 1. libvpx-vp9 also needs -b:v 0,
// or its crf is only a limit beside a bit rate. With no encoder named, -q:v 1 is used.
INSTANTIATE_TEST_SUITE_P(
    SameQuality, TranslationTest,
    testing::Values(TranslationCase{"-sameq -vcodec mpeg4", "-q:v 1 -c:v mpeg4"},
                    TranslationCase{"-sameq -vcodec msmpeg4v2", "-q:v 1 -c:v msmpeg4v2"},
                    TranslationCase{"-sameq -vcodec flv", "-q:v 1 -c:v flv"},
                    TranslationCase{"-sameq -vcodec mjpeg", "-q:v 2 -c:v mjpeg"},
                    TranslationCase{"-sameq -vcodec libx264", "-crf 18 -c:v libx264"},
                    TranslationCase{"-vcodec libx265 -sameq", "-c:v libx265 -crf 18"},
                    TranslationCase{"-sameq -vcodec libvpx-vp9", "-crf 18 -b:v 0 -c:v libvpx-vp9"},
                    TranslationCase{"-sameq -vcodec libtheora", "-q:v 10 -c:v libtheora"},
                    TranslationCase{"-sameq", "-q:v 1"}));

// The size groups of the frame geometry: scale, crop the scaled picture, then pad it.
INSTANTIATE_TEST_SUITE_P(
    Geometry, TranslationTest,
    testing::Values(
        TranslationCase{"-s 320*240", "-vf scale=320:240"},
        TranslationCase{"-s 320*180 -padtop 30 -padbottom 30 -padleft 0 -padright 0 -padcolor "
                        "000000",
                        "-vf scale=320:180,pad=320:240:0:30:0x000000"},
        TranslationCase{"-s 480*360 -padtop 0 -padbottom 0 -padleft 80 -padright 80 -padcolor "
                        "000000",
                        "-vf scale=480:360,pad=640:360:80:0:0x000000"},
        TranslationCase{"-s 266*200 -padtop 0 -padbottom 0 -padleft 26 -padright 28 -padcolor "
                        "000000",
                        "-vf scale=266:200,pad=320:200:26:0:0x000000"},
        TranslationCase{"-s 720*432 -padtop 72 -padbottom 72 -padleft 0 -padright 0 -padcolor "
                        "000000",
                        "-vf scale=720:432,pad=720:576:0:72:0x000000"},
        TranslationCase{"-s 720*480 -padtop 0 -padbottom 0 -padleft 0 -padright 0 -padcolor "
                        "000000",
                        "-vf scale=720:480,pad=720:480:0:0:0x000000"},
        TranslationCase{"-s 320*240 -croptop 30 -cropbottom 30 -cropleft 0 -cropright 0",
                        "-vf scale=320:240,crop=320:180:0:30"},
        TranslationCase{"-s 426*240 -croptop 0 -cropbottom 0 -cropleft 54 -cropright 52",
                        "-vf scale=426:240,crop=320:240:54:0"},
        TranslationCase{"-s 960*576 -croptop 0 -cropbottom 0 -cropleft 120 -cropright 120",
                        "-vf scale=960:576,crop=720:576:120:0"},
        TranslationCase{"-s 400*300 -cropleft 40 -cropright 40 -padtop 10 -padbottom 20",
                        "-vf scale=400:300,crop=320:300:40:0,pad=320:330:0:10:0x000000"},
        // Without -s the amounts apply to the source's own size.
        TranslationCase{"-croptop 10 -cropbottom 20", "-vf crop=iw-0:ih-30:0:10"},
        TranslationCase{"-padleft 8 -padright 8 -padcolor FF8000",
                        "-vf pad=iw+16:ih+0:8:0:0xFF8000"},
        TranslationCase{"-padtop 2 -padcolor #00ff00", "-vf pad=iw+0:ih+2:0:2:0x00ff00"},
        TranslationCase{"-padtop 2 -padcolor white", "-vf pad=iw+0:ih+2:0:2:white"}));

// Holds the whole argument list as separate words, unlike the translation rows, because some cases
// need what a line of text cannot show: an empty value, no input at all or no arguments at all.
struct ErrorCase {
    std::vector<std::string> args;
    // The complete message, including the option and the value as given, so a change of wording in
    // the translator has to be made here too.
    const char* message;
};

class TranslationErrorTest : public testing::TestWithParam<ErrorCase> {};

// Checks the result code and the message together, since a caller sees the reason only through
// GetError.
TEST_P(TranslationErrorTest, IsRefusedWithItsMessage) {
    COptionTranslator translator;
    EXPECT_EQ(translator.Translate(GetParam().args, "1"),
              COptionTranslator::TRANSLATE_BAD_ARGUMENTS);
    EXPECT_EQ(translator.GetError(), GetParam().message);
}

// A following option is not taken as a value, so "-ab -y" lacks one, but "-padleft -4" does have a
// value, which is then refused as an amount. Cropping is checked against the scaled frame: 120 and
// 120 leave 0 of 240 lines. A comma in a colour would begin another filter in the graph, so the
// colour is refused as a whole.
INSTANTIATE_TEST_SUITE_P(
    MalformedInput, TranslationErrorTest,
    testing::Values(
        ErrorCase{{}, "no input file (-i)"}, ErrorCase{{"-y", "out.mp4"}, "no input file (-i)"},
        ErrorCase{{"-i", "in.mp4"}, "no output file (the last argument)"},
        ErrorCase{{"-i", "in.mp4", "-y"}, "no output file (the last argument)"},
        ErrorCase{{"-i", "in.mp4", "-y", "/out/"}, "the output '/out/' names no file"},
        ErrorCase{{"-i"}, "option -i needs a value"},
        ErrorCase{{"-i", "in.mp4", "-ab", "-y", "out.mp4"}, "option -ab needs a value"},
        ErrorCase{{"-i", "in.mp4", "-s", "", "out.mp4"}, "option -s needs a value"},
        ErrorCase{{"-i", "in.mp4", "-y", "stray.mp4", "out.mp4"},
                  "unexpected argument 'stray.mp4' (only the last argument is an output)"},
        ErrorCase{{"-i", "in.mp4", "-s", "320", "out.mp4"},
                  "malformed frame size '320' for -s (expected WIDTH*HEIGHT)"},
        ErrorCase{{"-i", "in.mp4", "-s", "320*", "out.mp4"},
                  "malformed frame size '320*' for -s (expected WIDTH*HEIGHT)"},
        ErrorCase{{"-i", "in.mp4", "-s", "0*240", "out.mp4"},
                  "malformed frame size '0*240' for -s (expected WIDTH*HEIGHT)"},
        ErrorCase{{"-i", "in.mp4", "-s", "32a*240", "out.mp4"},
                  "malformed frame size '32a*240' for -s (expected WIDTH*HEIGHT)"},
        ErrorCase{{"-i", "in.mp4", "-padtop", "ten", "out.mp4"},
                  "malformed padding amount 'ten' for -padtop (expected a whole number from 0 "
                  "to 65535)"},
        ErrorCase{{"-i", "in.mp4", "-padleft", "-4", "out.mp4"},
                  "malformed padding amount '-4' for -padleft (expected a whole number from 0 "
                  "to 65535)"},
        ErrorCase{{"-i", "in.mp4", "-cropright", "1.5", "out.mp4"},
                  "malformed cropping amount '1.5' for -cropright (expected a whole number from "
                  "0 to 65535)"},
        ErrorCase{{"-i", "in.mp4", "-padcolor", "black,drawtext=text=x", "out.mp4"},
                  "malformed padding colour 'black,drawtext=text=x' for -padcolor (expected "
                  "RRGGBB)"},
        ErrorCase{{"-i", "in.mp4", "-vol", "loud", "out.mp4"},
                  "malformed volume 'loud' for -vol (expected a whole number, 256 = unchanged)"},
        ErrorCase{
            {"-i", "in.mp4", "-s", "320*240", "-croptop", "120", "-cropbottom", "120", "out.mp4"},
            "cropping leaves no picture of the 320*240 frame"}));

TEST(OptionTranslatorTest, EveryInputIsAWhitelistedFileUrl) {
    COptionTranslator translator;
    ASSERT_EQ(
        translator.Translate(
            {"-i", "concat:a.mp4|b.mp4", "-i", "http://x/y.mp4", "-y", "/out/clip.mp4"}, "42"),
        COptionTranslator::TRANSLATE_OK);
    EXPECT_EQ(Join(translator.GetArguments(), 0, translator.GetArguments().size()),
              "ffmpeg -hide_banner -stats -protocol_whitelist file -i file:concat:a.mp4|b.mp4 "
              "-protocol_whitelist file -i file:http://x/y.mp4 -y "
              "file:/out/.clip.partial-42.mp4");
    // The paths are kept as the caller gave them, without the file: that ffmpeg gets.
    EXPECT_EQ(translator.GetInputPaths(),
              (std::vector<std::string>{"concat:a.mp4|b.mp4", "http://x/y.mp4"}));
    // Two names for one result: the output path is the one asked for, while the arguments make
    // ffmpeg write to the partial path.
    EXPECT_EQ(translator.GetOutputPath(), "/out/clip.mp4");
    EXPECT_EQ(translator.GetPartialPath(), "/out/.clip.partial-42.mp4");
}

// ffmpeg applies an option to the file that follows it, so -re moved behind the input would no
// longer act on reading. The whitelist goes in between, directly before -i.
TEST(OptionTranslatorTest, OptionsBeforeTheInputStayBeforeIt) {
    COptionTranslator translator;
    ASSERT_EQ(translator.Translate({"-re", "-i", "in.mp4", "-y", "out.mp4"}, "1"),
              COptionTranslator::TRANSLATE_OK);
    EXPECT_EQ(Join(translator.GetArguments(), 0, translator.GetArguments().size()),
              "ffmpeg -hide_banner -stats -re -protocol_whitelist file -i file:in.mp4 -y "
              "file:.out.partial-1.mp4");
}

// The chosen crf replaces every crf the run would use, -sameq's included.
TEST(OptionTranslatorTest, TheChosenCrfReplacesEveryCrf) {
    // Here -sameq gives -crf 18 for libx264 and the profile adds -crf 28. ffmpeg goes by the last
    // one given, so both places must change for the outcome not to depend on their order.
    COptionTranslator translator;
    ASSERT_EQ(translator.Translate(Words("-i in.mp4 -sameq -vcodec libx264 -crf 28 -auto_quality "
                                         "out.mp4"),
                                   "1"),
              COptionTranslator::TRANSLATE_OK);
    // The flag is left out of ffmpeg's arguments, but the translator still remembers that it was
    // given.
    EXPECT_TRUE(translator.HasOption("-auto_quality"));
    translator.SetCrf(31);
    const auto& args = translator.GetArguments();
    // Starts at 7 to pass over the fixed head, from ffmpeg to file:in.mp4.
    EXPECT_EQ(Join(args, 7, args.size() - 1), "-crf 31 -c:v libx264 -crf 31");
}

// Bars of ours are no part of the picture: a sized picture padded fills the share of the frame
// that is left; a crop takes from the picture, not from the frame's bars.
TEST(OptionTranslatorTest, ThePictureShareLeavesOurBarsOut) {
    // In the third row 436 + 406 + 438 make a frame 1280 wide, of which the picture fills 406. In
    // the fifth, cropping leaves 300 - 40 = 260 lines and the bars bring the frame back to 300, so
    // the share is 260/300. In the last row there is no -s, so the frame's size is not known from
    // the options and the share stays 1.
    const struct {
        const char* options;
        double dShare;
    } cases[] = {
        {"", 1.0},
        {"-s 406*720", 1.0},
        {"-s 406*720 -padleft 436 -padright 438", 406.0 / 1280.0},
        {"-s 1280*540 -padtop 90 -padbottom 90", 540.0 / 720.0},
        {"-s 400*300 -croptop 20 -cropbottom 20 -padtop 20 -padbottom 20", 260.0 / 300.0},
        {"-padleft 100", 1.0},
    };
    // A new translator for each row, so that no size or bar carries over from the row before.
    for (const auto& c : cases) {
        COptionTranslator translator;
        ASSERT_EQ(
            translator.Translate(Words("-i in.mp4 " + std::string(c.options) + " out.mp4"), "1"),
            COptionTranslator::TRANSLATE_OK)
            << c.options;
        EXPECT_DOUBLE_EQ(translator.PictureShare(), c.dShare) << c.options;
    }
}

// The second call must start from nothing. A leftover from the first would show as a scale filter,
// as a.mp4 among the inputs or as the tag 1 in the partial name.
TEST(OptionTranslatorTest, ATranslatorCanBeReused) {
    COptionTranslator translator;
    ASSERT_EQ(translator.Translate({"-i", "a.mp4", "-s", "320*240", "a.avi"}, "1"),
              COptionTranslator::TRANSLATE_OK);
    ASSERT_EQ(translator.Translate({"-i", "b.mp4", "b.avi"}, "2"), COptionTranslator::TRANSLATE_OK);
    EXPECT_EQ(Join(translator.GetArguments(), 0, translator.GetArguments().size()),
              "ffmpeg -hide_banner -stats -protocol_whitelist file -i file:b.mp4 "
              "file:.b.partial-2.avi");
    EXPECT_EQ(translator.GetInputPaths(), std::vector<std::string>{"b.mp4"});
}

// Only the last dot begins the extension, so a.b.mkv becomes .a.b.partial-7.mkv. The extension has
// to stay at the end because ffmpeg chooses the container by it; a name without one gets none.
TEST(OptionTranslatorTest, PartialFileIsHiddenBesideTheOutputAndKeepsItsExtension) {
    const struct {
        const char* output;
        const char* partial;
    } cases[] = {
        {"/out/clip.mp4", "/out/.clip.partial-7.mp4"},
        {"clip.mp4", ".clip.partial-7.mp4"},
        {"/out/a.b.mkv", "/out/.a.b.partial-7.mkv"},
        {"/out/noext", "/out/.noext.partial-7"},
        {"/out/my clip (1).mp4", "/out/.my clip (1).partial-7.mp4"},
        // An image muxer would read '%' as a frame-number pattern and write another name.
        {"/out/100%d.jpg", "/out/.100_d.partial-7.jpg"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(COptionTranslator::MakePartialPath(c.output, "7"), c.partial) << c.output;
    }
}

TEST(OptionTranslatorTest, PartialNameOfALongTitleStillFitsAFileName) {
    // 125 two-byte characters: the cut must not split one.
    std::string title;
    // Makes 250 bytes of title. With .mp4 that is 254 and still a valid name, but the leading dot
    // and .partial-7.mp4 would make it 265, so the title has to be cut.
    for (int i = 0; i < 125; ++i) {
        title += "\xC3\xA9";
    }
    const std::string partial = COptionTranslator::MakePartialPath("/out/" + title + ".mp4", "7");
    // Drops the five characters of /out/, since the limit applies to the file name alone.
    const std::string name = partial.substr(5);
    // Linux file systems commonly limit a name to 255 bytes, not characters.
    EXPECT_LE(name.size(), 255u);
    // The 14 bytes of .partial-7.mp4 must survive whole: the cut is taken from the title, not from
    // the tag or the extension.
    EXPECT_EQ(name.substr(name.size() - 14), ".partial-7.mp4");
    // What is left of the title, without the leading dot and the 14 bytes at the end, 15 in all.
    const std::string kept = name.substr(1, name.size() - 15);
    // Every character of the title takes two bytes, so an odd count would mean that one was cut in
    // half.
    EXPECT_EQ(kept.size() % 2, 0u);
    // The kept part is the beginning of the title, unchanged.
    EXPECT_EQ(title.compare(0, kept.size(), kept), 0);
}

} // namespace

namespace {

// The parts of the vector that change once the run knows its temporary file and its inputs.
TEST(OptionTranslatorTest, AnUnnamedOutputGetsItsFormatAndASequenceNameIsReadAsOneFile) {
    COptionTranslator translator;
    // The postfix is for convert itself: it can be read back below but is missing from the
    // expected ffmpeg arguments.
    ASSERT_EQ(translator.Translate({"-i", "/v/img%03d.png", "-rename_postfix", "_converted",
                                    "-vcodec", "mpeg4", "-y", "/v/out.mp4"},
                                   "1"),
              COptionTranslator::TRANSLATE_OK);
    EXPECT_EQ(translator.GetRenamePostfix(), "_converted");
    // Takes the input's index, counted from 0. It puts -pattern_type none before that -i;
    // otherwise ffmpeg's image reader would take %03d as a frame number and look for img001.png
    // and the like.
    translator.ReadInputLiterally(0);
    // Replaces the partial path as output. A path such as /proc/self/fd/3 has no extension to
    // choose a container by, so -f mp4 is added directly before it.
    translator.WriteTo("/proc/self/fd/3", "mp4");
    EXPECT_EQ(
        translator.GetArguments(),
        (std::vector<std::string>{"ffmpeg", "-hide_banner", "-stats", "-protocol_whitelist", "file",
                                  "-pattern_type", "none", "-i", "file:/v/img%03d.png", "-c:v",
                                  "mpeg4", "-y", "-f", "mp4", "file:/proc/self/fd/3"}));

    // The same translator again, this time with a format set by the profile.
    ASSERT_EQ(translator.Translate({"-i", "/v/in.mkv", "-f", "matroska", "/v/out.mkv"}, "1"),
              COptionTranslator::TRANSLATE_OK);
    translator.WriteTo("/proc/self/fd/3", "matroska");
    // The profile's own -f stays the only one.
    const auto& arguments = translator.GetArguments();
    EXPECT_EQ(std::count(arguments.begin(), arguments.end(), "-f"), 1);
    // The word directly before the output is the format's value, so the profile's -f still applies
    // to the output file.
    EXPECT_EQ(arguments.end()[-2], "matroska");
    // These lookups go by the options of the latest Translate call; -vn was not among them.
    EXPECT_TRUE(translator.HasOption("-f"));
    EXPECT_FALSE(translator.HasOption("-vn"));
    EXPECT_EQ(translator.GetOptionValue("-f"), "matroska");
}

} // namespace

namespace {

// A subtitle drawn into the picture comes before anything else is done to it; a picture track is
// laid over the first -map, which the graph's output then replaces.
INSTANTIATE_TEST_SUITE_P(
    BurntSubtitles, TranslationTest,
    testing::Values(
        TranslationCase{
            "-map 0:0 -burn_subtitles text:1 -deinterlace -s 320*240",
            "-map 0:0 -vf subtitles=filename=file\\\\\\:in.mp4:si=1,yadif,scale=320:240"},
        TranslationCase{"-burn_subtitles text:0 -vf hflip",
                        "-vf subtitles=filename=file\\\\\\:in.mp4:si=0,hflip"},
        TranslationCase{"-map 0:0 -map 0:2 -burn_subtitles picture:1 -s 320*240",
                        "-map [burnt] -map 0:2 -filter_complex "
                        "[0:0][0:s:1]overlay=eof_action=pass,scale=320:240[burnt]"},
        TranslationCase{"-burn_subtitles text:x", "error: malformed subtitle track 'text:x' for "
                                                  "-burn_subtitles (expected text:N or picture:N)"},
        TranslationCase{"-burn_subtitles 1", "error: malformed subtitle track '1' for "
                                             "-burn_subtitles (expected text:N or picture:N)"}));

// Whatever a name holds, it stays the one value of the filter's filename option: each character
// that either parsing level of the graph reads as syntax is escaped for both.
TEST(SubtitleBurn, EscapesEveryCharacterTheGraphReads) {
    // Backslashes are doubled by C++ here: the expected "a\\:b" is a\:b, one backslash before the
    // colon, and a backslash in the name becomes two. Slashes, dots and the bytes of non-ASCII
    // letters stay as they are, while spaces and percent signs are escaped too.
    const struct {
        const char* text;
        const char* escaped;
    } cases[] = {
        {"/films/a.mkv", "/films/a.mkv"},
        {"a b", "a\\ b"},
        {"it's", "it\\'s"},
        {"a:b,c;d[e]f=g\\h", "a\\:b\\,c\\;d\\[e\\]f\\=g\\\\h"},
        {"Überraschung %d.mkv", "Überraschung\\ \\%d.mkv"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CSubtitleBurn::EscapeForFilter(c.text), c.escaped) << c.text;
    }
}

} // namespace
