// A film's tracks through brimvale-cli and the real converter: two audio languages (English at
// 44100 Hz, and German at 22050 Hz marked default) and an English SubRip track, into containers
// that hold several tracks, subtitles in another text codec, or neither, with each choice of
// --audio-track and --subtitles.
#include "cli/cli_app.h"
#include "support/scoped_env.h"
#include "support/test_support.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

namespace {

using testsupport::RunResult;
using testsupport::TempDir;

const std::string kCli = std::string(BRIMVALE_BUILD_APP_DIR) + "/brimvale-cli";

// Every stream but the picture, as "codec,type[,sample rate],default flag[,language]" lines in
// the file's order.
std::string TracksOf(const std::string& path) {
    const RunResult probe = testsupport::Run(
        {"ffprobe", "-v", "error", "-show_entries",
         "stream=codec_name,codec_type,sample_rate:stream_disposition=default:stream_tags=language",
         "-of", "csv=p=0", "file:" + path});
    std::istringstream lines(probe.output);
    std::string tracks;
    for (std::string line; std::getline(lines, line);) {
        if (line.find(",video,") == std::string::npos) {
            tracks += line + "\n";
        }
    }
    return probe.exitCode == 0 ? tracks : "unreadable";
}

// The gray picture at a time, one second by default, where the first subtitle is shown.
std::string FrameAt(const std::string& path, const std::string& seconds = "1") {
    return testsupport::Run({"ffmpeg", "-v", "error", "-ss", seconds, "-i", "file:" + path,
                             "-frames:v", "1", "-vf", "scale=160:120", "-pix_fmt", "gray", "-f",
                             "rawvideo", "-"})
        .output;
}

// How many pixels of two gray pictures of one size differ as drawn text differs from the
// picture under it, far beyond the encoder's noise.
int StronglyDifferingPixels(const std::string& a, const std::string& b) {
    int nCount = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        nCount += std::abs(static_cast<int>(static_cast<unsigned char>(a[i])) -
                           static_cast<int>(static_cast<unsigned char>(b[i]))) > 60;
    }
    return nCount;
}

class CliTracks : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = std::make_unique<TempDir>();
        testsupport::WriteTextFile(s_dir->File("film.srt"),
                                   "1\n00:00:00,000 --> 00:00:02,500\nGOOD MORNING\n\n"
                                   "2\n00:00:02,500 --> 00:00:03,000\nBYE\n");
        // A name that would end the filter's argument or the filter itself, were it not escaped.
        s_source = s_dir->File("the film's cut: 1, [a]; b\\c.mkv");
        s_bMade = testsupport::MakeMediaFixture({"-f",
                                                 "lavfi",
                                                 "-i",
                                                 "testsrc=size=160x120:rate=25:duration=3",
                                                 "-f",
                                                 "lavfi",
                                                 "-i",
                                                 "sine=frequency=440:duration=3:sample_rate=44100",
                                                 "-f",
                                                 "lavfi",
                                                 "-i",
                                                 "sine=frequency=880:duration=3:sample_rate=22050",
                                                 "-i",
                                                 s_dir->File("film.srt"),
                                                 "-map",
                                                 "0",
                                                 "-map",
                                                 "1",
                                                 "-map",
                                                 "2",
                                                 "-map",
                                                 "3",
                                                 "-c:v",
                                                 "mpeg4",
                                                 "-c:a",
                                                 "aac",
                                                 "-c:s",
                                                 "srt",
                                                 "-metadata:s:a:0",
                                                 "language=eng",
                                                 "-metadata:s:a:1",
                                                 "language=deu",
                                                 "-metadata:s:s:0",
                                                 "language=eng",
                                                 "-disposition:a:0",
                                                 "0",
                                                 "-disposition:a:1",
                                                 "default",
                                                 "-disposition:s:0",
                                                 "0"},
                                                "file:" + s_source);
    }
    static void TearDownTestSuite() { s_dir.reset(); }

    void SetUp() override {
        ASSERT_TRUE(s_bMade);
        m_env.Set("XDG_CONFIG_HOME", m_home.File("config").c_str());
        m_env.Set("XDG_STATE_HOME", m_home.File("state").c_str());
        m_env.Set("BRIMVALE_APP_DIR", nullptr);
        m_env.Set("LC_ALL", "C");
    }

    RunResult Convert(const std::string& profile, std::vector<std::string> options,
                      const std::string& output) {
        std::vector<std::string> args = {kCli, "convert", "--profile", profile};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), {s_source, output});
        return testsupport::Run(args);
    }

    static inline std::unique_ptr<TempDir> s_dir;
    static inline std::string s_source;
    static inline bool s_bMade = false;
    ScopedEnv m_env;
    TempDir m_home;
    TempDir m_out;
};

TEST_F(CliTracks, EachContainerKeepsTheTracksItCanHold) {
    const std::string german = "aac,audio,22050,1,deu\n";
    const std::string english = "aac,audio,44100,1,eng\n";
    const std::string otherEnglish = "aac,audio,44100,0,eng\n";
    const struct {
        const char* profile;
        std::vector<std::string> options;
        const char* extension;
        std::string tracks;
    } cases[] = {
        // By default: every language, the source's default first and marked so, the subtitle
        // as the container's text.
        {"MP4 H.264", {}, "mp4", german + otherEnglish + "mov_text,subtitle,1,eng\n"},
        {"WebM VP9 (Opus)",
         {},
         "webm",
         "opus,audio,48000,1,deu\nopus,audio,48000,0,eng\nwebvtt,subtitle,0,eng\n"},
        {"MKV H.264 (AAC)", {}, "mkv", german + otherEnglish + "subrip,subtitle,0,eng\n"},
        // One track where players play one: the default.
        {"AVI MPEG-4 XviD (MP3)", {}, "avi", "mp3,audio,22050,0\n"},
        // The user's choice, by number, by language in either form, or all.
        {"MP4 H.264", {"--audio-track", "0"}, "mp4", english + "mov_text,subtitle,1,eng\n"},
        {"MKV H.264 (AAC)", {"--audio-track", "en", "--subtitles", "none"}, "mkv", english},
        {"MKV H.264 (AAC)", {"--audio-track", "ger"}, "mkv", german + "subrip,subtitle,0,eng\n"},
        {"AVI MPEG-4 XviD (MP3)",
         {"--audio-track", "all"},
         "avi",
         "mp3,audio,22050,0\nmp3,audio,44100,0\n"},
        {"WebM VP9 (Opus)",
         {"--subtitles", "none"},
         "webm",
         "opus,audio,48000,1,deu\nopus,audio,48000,0,eng\n"},
        {"MP4 H.264", {"--subtitles", "burn"}, "mp4", german + otherEnglish + ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string output = m_out.File("out" + std::to_string(n++) + "." + c.extension);
        const RunResult run = Convert(c.profile, c.options, output);
        ASSERT_EQ(run.exitCode, 0) << c.profile << ": " << run.output;
        EXPECT_EQ(TracksOf(output), c.tracks)
            << c.profile << " " << testing::PrintToString(c.options);
    }
}

// Burning draws the subtitle into the picture, also into a container without subtitle streams,
// and reads the source by its name however odd that name is.
TEST_F(CliTracks, BurningDrawsTheSubtitleIntoThePicture) {
    for (const char* profile : {"MKV H.264 (AAC)", "AVI MPEG-4 XviD (MP3)"}) {
        const std::string plain = m_out.File("plain.mkv");
        const std::string burnt = m_out.File("burnt.mkv");
        ASSERT_EQ(Convert(profile, {"--subtitles", "none"}, plain).exitCode, 0) << profile;
        const RunResult run = Convert(profile, {"--subtitles", "burn:eng"}, burnt);
        ASSERT_EQ(run.exitCode, 0) << profile << ": " << run.output;
        EXPECT_EQ(TracksOf(burnt).find("subtitle"), std::string::npos) << profile;
        const std::string plainFrame = FrameAt(plain);
        ASSERT_EQ(plainFrame.size(), 160U * 120U) << profile;
        EXPECT_NE(FrameAt(burnt), plainFrame) << profile;
        std::filesystem::remove(plain);
        std::filesystem::remove(burnt);
    }
}

// A part that starts at the second subtitle shows that subtitle on its first pictures, as the
// whole file shows it at that time, not the first one that the file starts with.
TEST_F(CliTracks, APartShowsTheSubtitlesOfItsOwnTime) {
    const std::string plain = m_out.File("plain.mkv");
    const std::string whole = m_out.File("whole.mkv");
    const std::string part = m_out.File("part.mkv");
    ASSERT_EQ(Convert("MKV H.264 (AAC)", {"--subtitles", "none"}, plain).exitCode, 0);
    ASSERT_EQ(Convert("MKV H.264 (AAC)", {"--subtitles", "burn"}, whole).exitCode, 0);
    const RunResult run =
        Convert("MKV H.264 (AAC)", {"--subtitles", "burn", "--start", "2.5"}, part);
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const std::string wholeFrame = FrameAt(whole, "2.7");
    ASSERT_EQ(wholeFrame.size(), 160U * 120U);
    const int nSubtitle = StronglyDifferingPixels(FrameAt(plain, "2.7"), wholeFrame);
    ASSERT_GT(nSubtitle, 10);
    EXPECT_LT(StronglyDifferingPixels(FrameAt(part, "0.2"), wholeFrame), nSubtitle / 4);
}

TEST_F(CliTracks, AChoiceTheSourceCannotMeetIsRefusedBeforeTheConverterRuns) {
    const struct {
        std::vector<std::string> options;
        int status;
        std::string message;
    } cases[] = {
        {{"--audio-track", "2"}, CLI_NO_SUCH_TRACK, "has no audio track 2"},
        {{"--audio-track", "fra"}, CLI_NO_SUCH_TRACK, "has no audio track fra"},
        {{"--subtitles", "burn:1"}, CLI_NO_SUCH_TRACK, "has no subtitle track 1 that can be drawn"},
        {{"--subtitles", "burn:deu"},
         CLI_NO_SUCH_TRACK,
         "has no subtitle track deu that can be drawn"},
        {{"--audio-track", "-1"}, 2, "--audio-track takes a track number"},
        {{"--audio-track", "english"}, 2, "--audio-track takes a track number"},
        {{"--audio-track", ""}, 2, "--audio-track takes a track number"},
        {{"--subtitles", "burnt"}, 2, "--subtitles takes keep, none, burn"},
    };
    for (const auto& c : cases) {
        const std::string output = m_out.File("refused.mkv");
        std::vector<std::string> args = {kCli, "convert", "--profile", "MKV H.264 (AAC)"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {s_source, output});
        const RunResult run = testsupport::Run(args);
        EXPECT_EQ(run.exitCode, c.status) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_TRUE(testsupport::FileNamesIn(m_out.Path()).empty()) << run.output;
    }
}

// batch --dry-run hands the choice on to each convert it prints.
TEST_F(CliTracks, BatchPassesTheChoiceOn) {
    const RunResult run =
        testsupport::Run({kCli, "batch", "--profile", "MKV H.264 (AAC)", "--dry-run",
                          "--audio-track", "deu", "--subtitles", "burn:0", s_source});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("--audio-track deu --subtitles burn:0 "), std::string::npos)
        << run.output;
}

} // namespace
