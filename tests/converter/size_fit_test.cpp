// Runs under a size limit: the passes' command lines, the progress over all passes, and real
// runs that must come out at or under the limit, once more when the first output is over it,
// or not at all when that too is over, leaving nothing behind (no pass log either) after any
// end, a stop in either pass included.
#include "converter/fit_commands.h"
#include "converter/pass_progress.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <sys/mount.h>
#include <vector>

namespace {

const std::string CONVERT = BRIMVALE_CONVERT;

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find(' ', at), text.size());
        words.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

std::string Join(const std::vector<std::string>& words) {
    std::string text;
    for (const auto& word : words) {
        text += (text.empty() ? "" : " ") + word;
    }
    return text;
}

constexpr const char* IN = "ffmpeg -hide_banner -protocol_whitelist file -i file:in.mkv ";

struct PassCase {
    const char* what;
    std::string args; // after the input
    std::string first;
    std::string final;
};

class FitCommandsTest : public testing::TestWithParam<PassCase> {};

TEST_P(FitCommandsTest, ThePassesReplaceTheQualityWithTheBitRate) {
    const CFitCommands commands(Split(IN + GetParam().args));
    EXPECT_EQ(commands.HasTwoPasses(), !GetParam().first.empty()) << GetParam().what;
    if (commands.HasTwoPasses()) {
        EXPECT_EQ(Join(commands.FirstPass(500000, "/tmp/p/pass")), IN + GetParam().first)
            << GetParam().what;
    }
    EXPECT_EQ(Join(commands.FinalPass(500000, "/tmp/p/pass")), IN + GetParam().final)
        << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Encoders, FitCommandsTest,
    testing::Values(
        PassCase{"x264: full statistics of the whole run into nothing, then the second pass",
                 "-map 0:v:0 -map 0:a:0 -b:a 160k -c:a aac -crf 22.5 -preset fast -c:v libx264 "
                 "-f mp4 -movflags +faststart -y /proc/self/fd/5",
                 "-map 0:v:0 -map 0:a:0 -b:a 160k -c:a aac -preset fast -c:v libx264 -f mp4 -y "
                 "-b:v 500000 -pass 1 -passlogfile /tmp/p/pass -fastfirstpass 0 /dev/null",
                 "-map 0:v:0 -map 0:a:0 -b:a 160k -c:a aac -preset fast -c:v libx264 -f mp4 "
                 "-movflags +faststart -y -b:v 500000 -pass 2 -passlogfile /tmp/p/pass "
                 "/proc/self/fd/5"},
        PassCase{"x265: the pass in its own parameters",
                 "-crf 22 -x265-params log-level=error -c:v libx265 -f mp4 -y out.mp4",
                 "-c:v libx265 -f mp4 -y -b:v 500000 -x265-params "
                 "log-level=error:pass=1:stats=/tmp/p/pass.log /dev/null",
                 "-c:v libx265 -f mp4 -y -b:v 500000 -x265-params "
                 "log-level=error:pass=2:stats=/tmp/p/pass.log out.mp4"},
        PassCase{
            "VP9: no realtime deadline, which keeps no statistics; speed 5 at the fastest, "
            "keyframes 300 frames apart, libvpx's own tolerance",
            "-crf 20 -b:v 0 -deadline realtime -cpu-used 6 -c:v libvpx-vp9 -f webm -y out.webm",
            "-deadline good -cpu-used 5 -c:v libvpx-vp9 -f webm -y -b:v 500000 -g 300 "
            "-pass 1 -passlogfile /tmp/p/pass /dev/null",
            "-deadline good -cpu-used 5 -c:v libvpx-vp9 -f webm -y -b:v 500000 -g 300 "
            "-pass 2 -passlogfile /tmp/p/pass out.webm"},
        PassCase{"VP9: a slower speed and the profile's own keyframe distance stay",
                 "-crf 30 -b:v 0 -deadline good -cpu-used 2 -g 120 -c:v libvpx-vp9 -f webm -y "
                 "out.webm",
                 "-deadline good -cpu-used 2 -g 120 -c:v libvpx-vp9 -f webm -y -b:v 500000 "
                 "-pass 1 -passlogfile /tmp/p/pass /dev/null",
                 "-deadline good -cpu-used 2 -g 120 -c:v libvpx-vp9 -f webm -y -b:v 500000 "
                 "-pass 2 -passlogfile /tmp/p/pass out.webm"},
        PassCase{"no container named: statistics into the null muxer",
                 "-crf 20 -c:v libx264 -y out.mkv",
                 "-c:v libx264 -y -b:v 500000 -pass 1 -passlogfile /tmp/p/pass -fastfirstpass 0 "
                 "-f null -",
                 "-c:v libx264 -y -b:v 500000 -pass 2 -passlogfile /tmp/p/pass out.mkv"},
        PassCase{"MPEG-4 Part 2: one pass, its rate capped",
                 "-q:v 4 -c:v mpeg4 -maxrate 9000k -f mp4 -y out.mp4", "",
                 "-c:v mpeg4 -f mp4 -y -b:v 500000 -maxrate 500000 -bufsize 500000 out.mp4"}));

TEST(FitCommandsTest, SoundAloneGetsOneLoweredRateForEveryTrack) {
    const CFitCommands commands(
        Split(std::string(IN) + "-b:a 192k -b:a:1 96k -c:a libmp3lame -f mp3 -y out.mp3"));
    EXPECT_FALSE(commands.HasVideo());
    EXPECT_EQ(commands.AudioBitRate(2), 288000);
    EXPECT_EQ(Join(commands.SoundPass(64000)),
              std::string(IN) + "-c:a libmp3lame -f mp3 -y -b:a 64000 out.mp3");
    const CSizeRequest request = commands.Request(10000000, 60.0, 2);
    EXPECT_EQ(request.m_strMuxer, "mp3");
    EXPECT_EQ(request.m_strAudioCodec, "libmp3lame");
    EXPECT_EQ(request.m_llAudioBitRate, 288000);
}

TEST(FitCommandsTest, KeyframesAreAsFarApartAsTheRunOrItsEncoderSays) {
    const struct {
        std::vector<std::string> arguments;
        int nDistance;
    } cases[] = {
        {{"ffmpeg", "-i", "in.mkv", "-c:v", "libx264", "-g", "300", "out.mp4"}, 300},
        {{"ffmpeg", "-i", "in.mkv", "-c:v", "libx264", "out.mp4"}, 250},
        {{"ffmpeg", "-i", "in.mkv", "-c:v", "libvpx-vp9", "out.webm"}, 128},
        {{"ffmpeg", "-i", "in.mkv", "-c:v", "mpeg4", "out.avi"}, 0},
        {{"ffmpeg", "-i", "in.mkv", "-c:v", "mpeg4", "-g", "12", "out.avi"}, 12},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CFitCommands(c.arguments).KeyframeDistance(), c.nDistance) << c.arguments[4];
    }
}

TEST(PassProgressTest, EachPassFillsItsShareOfTheBar) {
    const std::string line = "frame=  250 fps= 25 q=4.0 size=    1024kB time=00:00:05.00 "
                             "bitrate= 838.9kbits/s speed=2x";
    const struct {
        double dFrom;
        double dTo;
        const char* time;
    } cases[] = {
        {0.0, 0.3, "time=00:00:01.50 "}, // the first pass: half of its 30 %
        {0.3, 1.0, "time=00:00:06.50 "}, // the second: 30 % and half of the rest
        {1.0, 1.0, "time=00:00:10.00 "}, // once more: held at the end, never back
    };
    for (const auto& c : cases) {
        const std::string rewritten = CPassProgress(10.0, c.dFrom, c.dTo).Rewrite(line);
        EXPECT_NE(rewritten.find(c.time), std::string::npos) << rewritten;
        EXPECT_NE(rewritten.find("bitrate= 838.9kbits/s"), std::string::npos) << rewritten;
    }
    EXPECT_EQ(CPassProgress(10.0, 0.3, 1.0).Rewrite("Output #0, mp4"), "Output #0, mp4");
    EXPECT_EQ(CPassProgress().Rewrite(line), line);
}

class SizeFitRunTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_pMedia = new testsupport::TempDir();
        // Heavy grain: the picture that costs most bits.
        ASSERT_TRUE(testsupport::MakeMediaFixture(
            {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25,noise=alls=60:allf=t", "-f",
             "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", "4", "-c:v", "libx264",
             "-crf", "10", "-c:a", "aac"},
            s_pMedia->File("grain.mp4")));
        // Matroska starts this picture a little after its sound, as AAC's priming shifts it.
        ASSERT_TRUE(testsupport::MakeMediaFixture(
            {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-f", "lavfi", "-i",
             "sine=frequency=440:sample_rate=48000", "-t", "4", "-c:v", "mpeg4", "-c:a", "aac"},
            s_pMedia->File("late.mkv")));
    }
    static void TearDownTestSuite() {
        delete s_pMedia;
        s_pMedia = nullptr;
    }

    // convert in its own process group with a private $TMPDIR, as the engine starts it.
    bool Start(testsupport::ChildProcess& child, const std::vector<std::string>& args) {
        std::vector<std::string> argv{CONVERT, "-i", s_pMedia->File(m_source)};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.insert(argv.end(), {"-y", m_out.File(m_name)});
        return child.Start(argv, {.env = {"TMPDIR=" + m_tmp.Path()}, .bOwnProcessGroup = true});
    }

    testsupport::RunResult Run(const std::vector<std::string>& args) {
        testsupport::ChildProcess child;
        testsupport::RunResult result;
        if (Start(child, args)) {
            result.exitCode = child.Wait();
            result.output = child.Output();
        }
        return result;
    }

    long long OutputSize() const {
        std::error_code ec;
        const auto size = std::filesystem::file_size(m_out.File(m_name), ec);
        return ec ? -1 : static_cast<long long>(size);
    }

    // Nothing of the run is left: no output, no temporary file, no pass log.
    void ExpectNothingLeft(const std::string& what) const {
        EXPECT_TRUE(testsupport::FileNamesIn(m_out.Path()).empty()) << what;
        EXPECT_TRUE(testsupport::FileNamesIn(m_tmp.Path()).empty()) << what;
    }

    static testsupport::TempDir* s_pMedia;
    testsupport::TempDir m_out;
    testsupport::TempDir m_tmp;
    std::string m_source = "grain.mp4";
    std::string m_name = "out.mp4";
};

testsupport::TempDir* SizeFitRunTest::s_pMedia = nullptr;

const std::vector<std::string> X264 = {"-vcodec", "libx264", "-ab",       "96k",       "-acodec",
                                       "aac",     "-f",      "mp4",       "-crf",      "22",
                                       "-preset", "fast",    "-movflags", "+faststart"};

std::vector<std::string> With(std::vector<std::string> args, const std::string& limit) {
    args.insert(args.end(), {"-max_size", limit});
    return args;
}

// At 150 kB x264 is at its highest quantiser on this grain and cannot get under the limit.
TEST_F(SizeFitRunTest, TwoPassesMeetTheLimitAndLeaveNoPassLog) {
    const testsupport::RunResult run = Run(With(X264, "200000"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_LE(OutputSize(), 200000);
    // Over both passes the status times only go forward, up to the whole length.
    std::vector<double> times;
    for (size_t at = run.output.find("time="); at != std::string::npos;
         at = run.output.find("time=", at + 1)) {
        const std::string clock = run.output.substr(at + 5, 11);
        if (clock[2] == ':') {
            times.push_back(std::stod(clock.substr(3, 2)) * 60 + std::stod(clock.substr(6)));
        }
    }
    ASSERT_FALSE(times.empty()) << run.output;
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end())) << run.output;
    EXPECT_GT(times.back(), 3.0) << run.output;
    EXPECT_TRUE(testsupport::FileNamesIn(m_tmp.Path()).empty());
}

// A picture that starts after the sound gets a repeated first frame in MP4; both passes must
// see the same frames, or the second refuses the first's statistics.
TEST_F(SizeFitRunTest, APictureStartingAfterItsSoundStillFits) {
    m_source = "late.mkv";
    const testsupport::RunResult run = Run(With(X264, "150000"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_LE(OutputSize(), 150000);
}

// VP9 overshoots a small limit on heavy grain; the output goes again at a lower rate.
TEST_F(SizeFitRunTest, AnOutputOverTheLimitIsEncodedOnceMoreAndThenFits) {
    m_name = "out.webm";
    const testsupport::RunResult run =
        Run({"-vcodec", "libvpx-vp9", "-an", "-f", "webm", "-crf", "20", "-b:v", "0", "-deadline",
             "realtime", "-cpu-used", "6", "-row-mt", "1", "-max_size", "200000"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("over the 200 kB limit; encoding it again at"), std::string::npos)
        << run.output;
    EXPECT_LE(OutputSize(), 200000);
    EXPECT_TRUE(testsupport::FileNamesIn(m_tmp.Path()).empty());
}

// A quantiser held low keeps the grain whatever the bit rate: both outputs are over.
TEST_F(SizeFitRunTest, AnOutputStillOverTheLimitIsNotDoneAndNamesItsSize) {
    std::vector<std::string> args = With(X264, "30000");
    args.insert(args.end(), {"-qmax", "20"});
    const testsupport::RunResult run = Run(args);
    EXPECT_NE(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("convert: the output would be "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(", over the 30 kB limit\n"), std::string::npos) << run.output;
    ExpectNothingLeft("over the limit");
}

TEST_F(SizeFitRunTest, AStopInEitherPassLeavesNothing) {
    // The first pass writes into nothing, the second into the output.
    for (const char* pass : {"Output #0, mp4, to '/dev/null'", "Output #0, mp4, to 'file:"}) {
        std::vector<std::string> args = With(X264, "150000");
        args.insert(args.end(), {"-preset", "placebo"});
        testsupport::ChildProcess child;
        ASSERT_TRUE(Start(child, args));
        ASSERT_TRUE(child.ReadUntil(pass)) << child.Output();
        ASSERT_EQ(kill(child.Pid(), SIGTERM), 0);
        EXPECT_EQ(child.Wait(), 128 + SIGTERM) << child.Output();
        ExpectNothingLeft(pass);
    }
}

TEST_F(SizeFitRunTest, AMalformedLimitIsABadArgument) {
    const testsupport::RunResult run = Run(With(X264, "25 Mo"));
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_NE(run.output.find("-max_size: a size is a number"), std::string::npos) << run.output;
    ExpectNothingLeft("malformed");
}

} // namespace

// The samples decide the way: a generous limit keeps the normal quality in one pass, a tight one
// takes the two passes.
TEST_F(SizeFitRunTest, TheEstimateChoosesOnePassOrTwo) {
    const struct {
        const char* limit;
        const char* said;
        bool bFirstPass;
    } cases[] = {
        {"100M", "convert: fits in 100 MB at the profile's normal quality", false},
        {"250000", "convert: needs two passes to fit in 250 kB", true},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(m_out.File(m_name));
        const testsupport::RunResult run = Run(With(X264, c.limit));
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("to '/dev/null'") != std::string::npos, c.bFirstPass)
            << run.output;
        EXPECT_LE(OutputSize(), 250000 * (c.bFirstPass ? 1 : 400));
        EXPECT_TRUE(testsupport::FileNamesIn(m_tmp.Path()).empty()) << c.limit;
    }
}

TEST_F(SizeFitRunTest, AStoppedEstimateLeavesNothing) {
    std::vector<std::string> args = X264;
    args.insert(args.end(), {"-preset", "placebo", "-estimate_only"});
    testsupport::ChildProcess child;
    ASSERT_TRUE(Start(child, args));
    // The samples' private folder exists while they are encoded.
    ASSERT_TRUE(
        testsupport::WaitUntil([&] { return !testsupport::FileNamesIn(m_tmp.Path()).empty(); }));
    ASSERT_EQ(kill(child.Pid(), SIGTERM), 0);
    EXPECT_EQ(child.Wait(), 128 + SIGTERM) << child.Output();
    ExpectNothingLeft("stopped estimate");
}

// A $TMPDIR too full for the samples: one ffmpeg of several running at once says it could not
// write its sample and still exits 0. The estimate fails with that reason rather than size the
// part from a sample cut short.
TEST_F(SizeFitRunTest, AnEstimateWhoseSamplesCannotBeWrittenFails) {
    const std::string small = m_out.File("small");
    std::filesystem::create_directory(small);
    if (mount("tmpfs", small.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=300k,mode=0755") != 0) {
        GTEST_SKIP() << "a tmpfs cannot be mounted here";
    }
    // Two minutes: long enough for the estimate's windows to run side by side.
    const std::string source = m_out.File("long.mp4");
    ASSERT_TRUE(testsupport::MakeMediaFixture(
        {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=10,noise=alls=40:allf=t", "-f", "lavfi",
         "-i", "sine=frequency=440:sample_rate=48000", "-t", "120", "-c:v", "libx264", "-preset",
         "ultrafast", "-crf", "30", "-c:a", "aac"},
        source));
    testsupport::ChildProcess child;
    ASSERT_TRUE(child.Start({CONVERT,      "-i",
                             source,       "-vcodec",
                             "libvpx-vp9", "-acodec",
                             "libopus",    "-f",
                             "webm",       "-crf",
                             "20",         "-b:v",
                             "0",          "-deadline",
                             "realtime",   "-cpu-used",
                             "6",          "-estimate_only",
                             "-y",         m_out.File("out.webm")},
                            {.env = {"TMPDIR=" + small}, .bOwnProcessGroup = true}));
    EXPECT_NE(child.Wait(), 0) << child.Output();
    EXPECT_NE(child.Output().find("could not be estimated"), std::string::npos) << child.Output();
    EXPECT_NE(child.Output().find("No space left on device"), std::string::npos) << child.Output();
    umount2(small.c_str(), MNT_DETACH);
}
