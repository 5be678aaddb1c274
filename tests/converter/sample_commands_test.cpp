#include "converter/sample_commands.h"

#include "converter/option_translator.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using testsupport::Words;

// Three encodes side by side on fifteen processors.
const CSampleShare SHARE = {5, 3};

std::string Join(const std::vector<std::string>& words) {
    std::string text;
    for (const auto& word : words) {
        text += (text.empty() ? "" : " ") + word;
    }
    return text;
}

// A run of the H.264 profile at a phone's size, with sound, on two threads.
std::vector<std::string> MainRun() {
    COptionTranslator translator;
    EXPECT_EQ(translator.Translate(
                  Words("-i in.mkv -ab 128k -acodec aac -ac 2 -crf 28 -preset veryfast -pix_fmt "
                        "yuv420p -movflags +faststart -vcodec libx264 -r 25 -s 320*180 -padtop 30 "
                        "-padbottom 30 -padleft 0 -padright 0 -padcolor 000000 -vol 512 -threads 2 "
                        "-f mp4 -auto_quality -y out.mp4"),
                  "1"),
              COptionTranslator::TRANSLATE_OK)
        << translator.GetError();
    translator.ReadInputLiterally(0);
    return translator.GetArguments();
}

// The reference is the picture as the encoder gets it: the same window, filters, frame rate and
// pixel format, losslessly and without sound; in Ut Video where the run states a pixel format it
// stores, else in FFV1 (below).
TEST(SampleCommandsTest, TheReferenceIsThePictureAsTheEncoderGetsIt) {
    const CSampleCommands commands(MainRun());
    EXPECT_EQ(Join(commands.Reference({12.5, 2.0}, "/s/reference-0.nut", SHARE)),
              "ffmpeg -hide_banner -nostats -loglevel error -protocol_whitelist file -pattern_type "
              "none -ss 12.500 -t 2.000 -i file:in.mkv -pix_fmt yuv420p -r 25 "
              "-threads 2 "
              "-filter_threads 2 -vf scale=320:180,pad=320:240:0:30:0x000000 -an -sn -dn "
              "-fps_mode cfr -c:v utvideo -f nut file:/s/reference-0.nut");
}

// A sample keeps every video and container option of the run, only the crf changes, and takes
// the reference's frames; x264 measures its own SSIM, which it prints at the "info" level, so
// the sample is written nowhere.
TEST(SampleCommandsTest, ASampleKeepsTheRunsOptionsWithAnotherCrf) {
    const CSampleCommands commands(MainRun());
    EXPECT_TRUE(commands.EncoderMeasures());
    EXPECT_EQ(Join(commands.Encode({12.5, 2.0}, 34, "/s/sample-0-crf34.mp4", SHARE)),
              "ffmpeg -hide_banner -nostats -loglevel info -protocol_whitelist file -pattern_type "
              "none -ss 12.500 -t 2.000 -i file:in.mkv -crf 34 -preset veryfast "
              "-pix_fmt yuv420p "
              "-movflags +faststart -c:v libx264 -r 25 -threads 2 -filter_threads 2 -f mp4 -vf "
              "scale=320:180,pad=320:240:0:30:0x000000 -ssim 1 -an -sn -dn -fps_mode cfr -f null "
              "-");
}

// x265 is told in its own parameters, after the run's, so its log level gives way; libvpx
// measures nothing itself, and its samples are written to be measured against a reference.
TEST(SampleCommandsTest, EachEncoderMeasuresItsOwnSsimWhereItCan) {
    const struct {
        const char* run;
        const char* encode;
        bool bMeasures;
        const char* destination;
    } cases[] = {
        {"-i in.mkv -crf 22 -x265-params log-level=error -vcodec libx265 out.mp4",
         "-loglevel info -protocol_whitelist file -threads 5 -ss 1.000 -t 2.000 -i file:in.mkv "
         "-crf 30 -x265-params log-level=error:ssim=1:log-level=info -c:v libx265 -threads 5 -an",
         true, "-f null -"},
        {"-i in.mkv -crf 22 -vcodec libx265 out.mp4",
         "-loglevel info -protocol_whitelist file -threads 5 -ss 1.000 -t 2.000 -i file:in.mkv "
         "-crf 30 -c:v libx265 -x265-params ssim=1:log-level=info -threads 5 -an",
         true, "-f null -"},
        {"-i in.mkv -crf 32 -b:v 0 -vcodec libvpx-vp9 out.webm",
         "-loglevel error -protocol_whitelist file -threads 5 -ss 1.000 -t 2.000 -i file:in.mkv "
         "-crf 30 -b:v 0 -c:v libvpx-vp9 -threads 5 -an",
         false, "passthrough file:/s.mp4"},
    };
    for (const auto& c : cases) {
        COptionTranslator translator;
        ASSERT_EQ(translator.Translate(Words(c.run), "1"), COptionTranslator::TRANSLATE_OK);
        const CSampleCommands commands(translator.GetArguments());
        EXPECT_EQ(commands.EncoderMeasures(), c.bMeasures) << c.run;
        const std::string encode = Join(commands.Encode({1.0, 2.0}, 30, "/s.mp4", SHARE));
        EXPECT_NE(encode.find(c.encode), std::string::npos) << encode;
        EXPECT_TRUE(encode.ends_with(c.destination)) << encode;
    }
}

// Without a frame rate of its own the run passes the frames on as they come; options that read
// the input stay in front of it. Without a share of the machine of its own, each ffmpeg of a
// window decodes on its share too.
TEST(SampleCommandsTest, FramesPassAsTheyComeWithoutAFrameRate) {
    COptionTranslator translator;
    ASSERT_EQ(translator.Translate(Words("-re -i in.mkv -crf 28 -vcodec libx264 out.mp4"), "1"),
              COptionTranslator::TRANSLATE_OK);
    const CSampleCommands commands(translator.GetArguments());
    const std::string input =
        "-re -protocol_whitelist file -threads 5 -ss 0.000 -t 1.000 -i file:in.mkv ";
    EXPECT_EQ(Join(commands.Reference({0.0, 1.0}, "/r.nut", SHARE)),
              "ffmpeg -hide_banner -nostats -loglevel error " + input +
                  "-an -sn -dn -fps_mode passthrough -c:v ffv1 -level 3 -f nut file:/r.nut");
    EXPECT_EQ(Join(commands.Encode({0.0, 1.0}, 22, "/s.mp4", SHARE)),
              "ffmpeg -hide_banner -nostats -loglevel info " + input +
                  "-crf 22 -c:v libx264 -ssim 1 -x264-params lookahead-threads=3 -threads 5 -an "
                  "-sn -dn -fps_mode passthrough -f null -");
}

// Each of the encodes side by side gets its share of the processors, and x264's lookahead as
// many threads as the run's own would get: a sixth of x264's 3/2 a processor.
TEST(SampleCommandsTest, TheSamplesShareTheMachineAndTheirLookaheadPlansAsTheRuns) {
    const struct {
        unsigned nCpus;
        unsigned nTogether;
        unsigned nThreads;
        unsigned nLookahead;
    } shares[] = {{15, 3, 5, 3},  {15, 4, 4, 3}, {4, 3, 2, 1},
                  {32, 3, 11, 8}, {1, 3, 1, 1},  {0, 3, 1, 1}};
    for (const auto& c : shares) {
        const CSampleShare share = CSampleShare::For(c.nCpus, c.nTogether);
        EXPECT_EQ(share.m_nThreads, c.nThreads) << c.nCpus << " for " << c.nTogether;
        EXPECT_EQ(share.m_nLookaheadThreads, c.nLookahead) << c.nCpus << " for " << c.nTogether;
    }
    // The run's own lookahead threads win; a run with its own threads leaves them to x264.
    const struct {
        const char* run;
        const char* parameters;
    } runs[] = {
        {"-i in.mkv -crf 22 -x264-params lookahead-threads=1:bframes=2 -vcodec libx264 out.mp4",
         "-x264-params lookahead-threads=3:lookahead-threads=1:bframes=2 "},
        {"-i in.mkv -crf 22 -vcodec libx264 -threads 4 out.mp4", ""},
    };
    for (const auto& c : runs) {
        COptionTranslator translator;
        ASSERT_EQ(translator.Translate(Words(c.run), "1"), COptionTranslator::TRANSLATE_OK);
        const std::string encode = Join(
            CSampleCommands(translator.GetArguments()).Encode({1.0, 2.0}, 30, "/s.mp4", SHARE));
        const size_t at = encode.find("-x264-params");
        EXPECT_EQ(at == std::string::npos ? "" : encode.substr(at, std::strlen(c.parameters)),
                  c.parameters)
            << encode;
        EXPECT_EQ(encode.find("-x264-params", at + 1), std::string::npos) << encode;
    }
}

TEST(SampleCommandsTest, TheMeasurePairsFramesByNumber) {
    EXPECT_EQ(Join(CSampleCommands::Measure("/s/a.mp4", "/s/r.nut")),
              "ffmpeg -hide_banner -nostats -i file:/s/a.mp4 -i file:/s/r.nut -lavfi "
              "[0:v]settb=AVTB,setpts=N[a];[1:v]settb=AVTB,setpts=N[b];[a][b]ssim=shortest=1 -f "
              "null -");
}

TEST(SampleCommandsTest, ReadsTheLumaSsimOfEachSummaryInEveryLocale) {
    testsupport::ScopedCommaLocale comma;
    const struct {
        const char* line;
        bool bRead;
        double dSsim;
    } cases[] = {
        {"[Parsed_ssim_4 @ 0x5612bbe94980] SSIM Y:0.983603 (17.852268) U:0.989313 (19.711301) "
         "V:0.994411 (22.526311) All:0.986356 (18.650471)",
         true, 0.983603},
        {"[Parsed_ssim_2 @ 0x1] SSIM Y:1.000000 (inf) U:1.000000 (inf) V:1.000000 (inf) "
         "All:1.000000 (inf)",
         true, 1.0},
        {"[libx264 @ 0x562609494680] SSIM Mean Y:0.9884100 (19.359db)", true, 0.98841},
        {"encoded 10 frames in 0.05s (210.60 fps), 218.24 kb/s, Avg QP:30.40, SSIM Mean Y: "
         "0.9691420 (15.106 dB)",
         true, 0.969142},
        {"x265 [info]: frame I:      1, Avg QP:27.55  kb/s: 491.52    SSIM Mean: 0.978953 "
         "(16.768dB)",
         false, 0.0},
        {"[libx264 @ 0x1] --ssim used with psy on: results will be invalid!", false, 0.0},
        {"[Parsed_psnr_3 @ 0x1] PSNR y:40.1 u:42.0 v:43.0 average:41.0 min:38.0 max:44.0", false,
         0.0},
        {"[Parsed_ssim_4 @ 0x1] SSIM Y:", false, 0.0},
        {"[Parsed_ssim_4 @ 0x1] SSIM Y: (inf)", false, 0.0},
        {"frame=   60 fps=0.0 q=-0.0 Lsize=N/A time=00:00:02.00 bitrate=N/A speed=4.1x", false,
         0.0},
    };
    for (const auto& c : cases) {
        double dSsim = -1.0;
        EXPECT_EQ(CSampleCommands::ParseSsim(c.line, dSsim), c.bRead) << c.line;
        if (c.bRead) {
            EXPECT_DOUBLE_EQ(dSsim, c.dSsim) << c.line;
        }
    }
}

} // namespace

namespace {

// A run of a part of its source: each sample is a part of its own, not of the run's part.
TEST(SampleCommandsTest, ASampleOfAPartSeeksOnlyToItsWindow) {
    COptionTranslator translator;
    ASSERT_EQ(translator.Translate(Words("-ss 600 -i in.mkv -t 120 -crf 28 -vcodec libx264 "
                                         "-auto_quality -y out.mp4"),
                                   "1"),
              COptionTranslator::TRANSLATE_OK);
    const CSampleCommands commands(translator.GetArguments());
    EXPECT_EQ(Join(commands.Encode({650.0, 2.0}, 30, "/s/sample.mp4", SHARE)),
              "ffmpeg -hide_banner -nostats -loglevel info -protocol_whitelist file -threads 5 -ss "
              "650.000 -t 2.000 -i file:in.mkv -crf 30 -c:v libx264 -ssim 1 -x264-params "
              "lookahead-threads=3 -threads 5 -an -sn -dn -fps_mode passthrough -f null -");
}

} // namespace
