// Automatic quality end to end: convert -auto_quality with the real ffmpeg on small lavfi
// sources, its samples in a private folder under $TMPDIR.
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using testsupport::TempDir;

const std::string CONVERT = BRIMVALE_CONVERT;

// The crf convert reports to people, -1 when it reports none.
int ChosenCrf(const std::string& output) {
    const std::string words = "\nconvert: auto quality chose crf ";
    const size_t at = ("\n" + output).rfind(words);
    return at == std::string::npos ? -1 : std::atoi(output.c_str() + at + words.size() - 1);
}

class QualitySamplerTest : public testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directory(m_tmp.File("tmp")); }

    // convert with TMPDIR in our folder, as the engine starts it; its exit status.
    int Convert(testsupport::ChildProcess& child, const std::vector<std::string>& args) {
        std::vector<std::string> argv{CONVERT};
        argv.insert(argv.end(), args.begin(), args.end());
        EXPECT_TRUE(
            child.Start(argv, {.env = {"TMPDIR=" + m_tmp.File("tmp")}, .bOwnProcessGroup = true}));
        return child.Wait();
    }

    std::set<std::string> LeftInTmp() const { return testsupport::FileNamesIn(m_tmp.File("tmp")); }

    TempDir m_tmp;
};

// A clean synthetic picture keeps the target at a higher crf than the same picture under grain,
// and each output is complete.
TEST_F(QualitySamplerTest, ACleanSourceGetsAHigherCrfThanANoisyOne) {
    const std::map<std::string, std::string> sources = {
        {"clean", "testsrc2=size=320x240:rate=25:duration=4"},
        {"noisy", "testsrc2=size=320x240:rate=25:duration=4,noise=alls=40:allf=t+u"},
    };
    std::map<std::string, int> chosen;
    for (const auto& [name, graph] : sources) {
        const std::string source = m_tmp.File(name + ".mkv");
        ASSERT_TRUE(testsupport::MakeMediaFixture(
            {"-f", "lavfi", "-i", graph, "-c:v", "ffv1", "-g", "25"}, source));
        const std::string output = m_tmp.File(name + ".mp4");
        testsupport::ChildProcess child;
        ASSERT_EQ(Convert(child, {"-i", source, "-an", "-crf", "28", "-preset", "veryfast",
                                  "-pix_fmt", "yuv420p", "-vcodec", "libx264", "-auto_quality",
                                  "-f", "mp4", "-y", output}),
                  0)
            << child.Output();
        EXPECT_TRUE(child.Output().ends_with("convert-output: " + output + "\n")) << name;
        chosen[name] = ChosenCrf(child.Output());
        EXPECT_GE(chosen[name], 0) << child.Output();
        EXPECT_LE(chosen[name], 51) << child.Output();
        EXPECT_EQ(testsupport::StreamTypesOf(output), "video\n") << name;
        EXPECT_EQ(LeftInTmp(), std::set<std::string>{}) << name;
    }
    EXPECT_GT(chosen["clean"], chosen["noisy"]);
}

// Every encoder of the scale: the whole file is encoded at the crf chosen, which x264 and x265
// write into the stream's own settings text.
TEST_F(QualitySamplerTest, TheChosenCrfIsTheOneTheWholeFileGets) {
    const std::string source = m_tmp.File("clip.mkv");
    ASSERT_TRUE(testsupport::MakeVideoOnly(source, 2.0, "160x120"));
    const std::vector<std::vector<std::string>> encoders = {
        {"-crf", "28", "-preset", "veryfast", "-vcodec", "libx264", "-f", "mp4"},
        {"-crf", "28", "-preset", "ultrafast", "-x265-params", "log-level=error", "-vcodec",
         "libx265", "-f", "mp4"},
        {"-crf", "32", "-b:v", "0", "-deadline", "realtime", "-cpu-used", "8", "-vcodec",
         "libvpx-vp9", "-f", "webm"},
    };
    for (const auto& options : encoders) {
        const std::string output = m_tmp.File("out." + options.back());
        std::vector<std::string> args{"-i", source, "-an", "-auto_quality"};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), {"-y", output});
        testsupport::ChildProcess child;
        ASSERT_EQ(Convert(child, args), 0) << child.Output();
        const int nCrf = ChosenCrf(child.Output());
        EXPECT_GE(nCrf, 0) << child.Output();
        ASSERT_TRUE(std::filesystem::exists(output)) << options[5];
        if (options.back() == "mp4") {
            EXPECT_NE(testsupport::ReadTextFile(output).find("crf=" + std::to_string(nCrf) + ".0"),
                      std::string::npos)
                << child.Output();
        }
        EXPECT_EQ(LeftInTmp(), std::set<std::string>{});
        std::filesystem::remove(output);
    }
}

// Bars of ours round a picture are reproduced exactly, and would make a frame's SSIM look far
// better than the picture's: a portrait picture padded into a wide frame gets the crf the same
// picture gets alone.
TEST_F(QualitySamplerTest, OurBarsDoNotCountAsPictureKept) {
    const std::string source = m_tmp.File("portrait.mkv");
    ASSERT_TRUE(testsupport::MakeMediaFixture(
        {"-f", "lavfi", "-i", "testsrc2=size=180x320:rate=25:duration=3", "-c:v", "ffv1"}, source));
    std::map<std::string, int> chosen;
    for (const std::string bars : {"", "-padleft 160 -padright 160 "}) {
        testsupport::ChildProcess child;
        ASSERT_EQ(Convert(child, testsupport::Words("-i " + source +
                                                    " -an -crf 28 -preset veryfast -pix_fmt "
                                                    "yuv420p -vcodec libx264 -s 180*320 " +
                                                    bars + "-auto_quality -f mp4 -y " +
                                                    m_tmp.File("out.mp4"))),
                  0)
            << child.Output();
        chosen[bars] = ChosenCrf(child.Output());
        EXPECT_GE(chosen[bars], 0) << child.Output();
    }
    EXPECT_NEAR(chosen["-padleft 160 -padright 160 "], chosen[""], 1);
}

// Without a crf of a known encoder the flag is refused with one line, before anything runs.
TEST_F(QualitySamplerTest, AutoQualityWithoutACrfIsRefused) {
    const std::vector<std::vector<std::string>> refused = {
        {"-vcodec", "mpeg4", "-q:v", "2"},
        {"-vcodec", "libx264", "-b", "1000k"},
        {"-crf", "20", "-vcodec", "libtheora"},
    };
    for (const auto& options : refused) {
        std::vector<std::string> args{"-i", m_tmp.File("in.mkv")};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), {"-auto_quality", "-y", m_tmp.File("out.mp4")});
        testsupport::ChildProcess child;
        EXPECT_EQ(Convert(child, args), 2) << options[1];
        EXPECT_EQ(child.Output(), "convert: -auto_quality needs -crf with libx264, libx265 or "
                                  "libvpx-vp9 (see 'convert --help')\n");
        EXPECT_EQ(LeftInTmp(), std::set<std::string>{});
    }
}

// A stop while the samples are made ends every ffmpeg of the sampling at once (the three encodes
// run side by side) and leaves neither output nor samples.
TEST_F(QualitySamplerTest, AStopDuringSamplingLeavesNothing) {
    const std::string source = m_tmp.File("long.mkv");
    ASSERT_TRUE(testsupport::MakeVideoOnly(source, 20.0, "320x240"));
    const std::string output = m_tmp.File("out.mp4");
    for (const int nSignal : {SIGTERM, SIGINT, SIGHUP}) {
        testsupport::ChildProcess child;
        // -re reads at the source's pace, so the samples take seconds to make.
        ASSERT_TRUE(
            child.Start({CONVERT, "-re", "-i", source, "-an", "-crf", "28", "-vcodec", "libx264",
                         "-auto_quality", "-y", output},
                        {.env = {"TMPDIR=" + m_tmp.File("tmp")}, .bOwnProcessGroup = true}));
        std::vector<pid_t> sampling;
        ASSERT_TRUE(testsupport::WaitUntil([&] {
            sampling = testsupport::ChildrenOf(child.Pid());
            return sampling.size() == 3;
        }));
        kill(child.Pid(), nSignal);
        EXPECT_EQ(child.Wait(), 128 + nSignal) << child.Output();
        for (const pid_t pid : sampling) {
            EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(pid))) << pid;
        }
        EXPECT_EQ(ChosenCrf(child.Output()), -1) << child.Output();
        EXPECT_NE(child.Output().find("no output was written"), std::string::npos);
        EXPECT_EQ(LeftInTmp(), std::set<std::string>{});
        EXPECT_EQ(testsupport::FileNamesIn(m_tmp.Path()),
                  (std::set<std::string>{"long.mkv", "tmp"}));
    }
}

} // namespace
