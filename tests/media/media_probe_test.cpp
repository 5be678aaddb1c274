#include "media/media_probe.h"

#include "media/decoder_registry.h"
#include "support/test_support.h"

#include <arpa/inet.h>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using testsupport::TempDir;

// What ffprobe reads from the same file, as "format.duration" -> "1.000000",
// "streams.stream.0.codec_type" -> "video" and so on ("N/A" where it states nothing).
std::map<std::string, std::string> ReadWithFfprobe(const std::string& path) {
    const testsupport::RunResult run = testsupport::Run(
        {"ffprobe", "-v", "error", "-show_entries",
         "format=duration,bit_rate:stream=codec_type,bit_rate,width,height,sample_aspect_ratio,"
         "r_frame_rate,sample_rate,channels",
         "-of", "flat", path});
    std::map<std::string, std::string> values;
    size_t start = 0;
    while (start < run.output.size()) {
        const size_t end = std::min(run.output.find('\n', start), run.output.size());
        const std::string line = run.output.substr(start, end - start);
        const size_t equals = line.find('=');
        if (equals != std::string::npos) {
            std::string value = line.substr(equals + 1);
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                value = value.substr(1, value.size() - 2);
            }
            values[line.substr(0, equals)] = value;
        }
        start = end + 1;
    }
    return values;
}

// from_chars, not atof: ffprobe writes "2.000000" whatever locale the test runs under.
double NumberOr(const std::string& text, double missing) {
    double value = missing;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The probe and ffprobe are independent readings of the same libavformat state: every value
// the record holds must match what ffprobe prints.
void ExpectAgreesWithFfprobe(const CMediaInfo& info, const std::string& path) {
    auto probed = ReadWithFfprobe(path);
    ASSERT_FALSE(probed.empty()) << "ffprobe read nothing from " << path;
    const double duration = NumberOr(probed["format.duration"], 0.0);
    EXPECT_NEAR(info.m_duration, duration > 0 ? duration : 300.0, 1e-6);
    const int fileBitrate = static_cast<int>(NumberOr(probed["format.bit_rate"], 0));
    EXPECT_EQ(info.m_bitrate, fileBitrate);

    int video = 0;
    int audio = 0;
    for (int i = 0; probed.count("streams.stream." + std::to_string(i) + ".codec_type"); ++i) {
        const std::string key = "streams.stream." + std::to_string(i) + ".";
        const std::string type = probed[key + "codec_type"];
        const double bitrate = NumberOr(probed[key + "bit_rate"], 0.0);
        if (type == "video") {
            const CVideoStreamInfo& stream = *info.m_videoStreams.at(video);
            EXPECT_EQ(stream.m_ordinal, video);
            EXPECT_DOUBLE_EQ(stream.m_bitrate, bitrate > 1 ? bitrate : fileBitrate);
            EXPECT_EQ(std::to_string(stream.m_frameRateNum) + "/" +
                          std::to_string(stream.m_frameRateDen),
                      probed[key + "r_frame_rate"]);
            EXPECT_EQ(info.m_width, std::atoi(probed[key + "width"].c_str()));
            EXPECT_EQ(info.m_height, std::atoi(probed[key + "height"].c_str()));
            const std::string aspect = info.m_pixelAspectNum == 0
                                           ? "N/A"
                                           : std::to_string(info.m_pixelAspectNum) + ":" +
                                                 std::to_string(info.m_pixelAspectDen);
            EXPECT_EQ(aspect, probed[key + "sample_aspect_ratio"]);
            ++video;
        } else if (type == "audio") {
            const CAudioStreamInfo& stream = *info.m_audioStreams.at(audio);
            EXPECT_EQ(stream.m_ordinal, audio);
            EXPECT_DOUBLE_EQ(stream.m_bitrate, bitrate);
            EXPECT_EQ(stream.m_sampleRate, std::atoi(probed[key + "sample_rate"].c_str()));
            EXPECT_EQ(stream.m_channels, std::atoi(probed[key + "channels"].c_str()));
            ++audio;
        }
    }
    EXPECT_EQ(info.m_videoCount, video);
    EXPECT_EQ(info.m_audioCount, audio);
    EXPECT_EQ(info.m_videoStreams.size(), static_cast<size_t>(video));
    EXPECT_EQ(info.m_audioStreams.size(), static_cast<size_t>(audio));
}

const std::vector<std::string> PICTURE{"-f", "lavfi", "-i",
                                       "testsrc=size=160x120:rate=25:duration=1"};
const std::vector<std::string> TONE{"-f", "lavfi", "-i",
                                    "sine=frequency=440:sample_rate=44100:duration=1"};

std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

struct SourceCase {
    const char* name;
    const char* fileName;
    std::vector<std::string> ffmpegArgs;
    int videoCount;
    int audioCount;
    int width;
    int height;
    int aspectNum;
    int aspectDen;
    bool statesDuration;
    bool videoBitrateFromFile; // the video stream states no bit rate of its own
};

class MediaProbeSource : public testing::TestWithParam<SourceCase> {};

TEST_P(MediaProbeSource, DescribesTheFileAsFfprobeReadsIt) {
    const SourceCase& source = GetParam();
    TempDir dir;
    const std::string path = dir.File(source.fileName);
    ASSERT_TRUE(testsupport::MakeMediaFixture(source.ffmpegArgs, path));

    CMediaInfo info;
    ASSERT_EQ(CMediaProbe().Probe(path, info), 0);

    EXPECT_EQ(info.m_sourcePath, path);
    EXPECT_EQ(info.m_videoCount, source.videoCount);
    EXPECT_EQ(info.m_audioCount, source.audioCount);
    EXPECT_EQ(info.m_width, source.width);
    EXPECT_EQ(info.m_height, source.height);
    EXPECT_EQ(info.m_pixelAspectNum, source.aspectNum);
    EXPECT_EQ(info.m_pixelAspectDen, source.aspectDen);
    if (source.statesDuration) {
        EXPECT_GT(info.m_duration, 0.5);
        EXPECT_LT(info.m_duration, 2.0);
    } else {
        EXPECT_EQ(info.m_duration, 300.0);
    }
    for (int i = 0; i < source.videoCount; ++i) {
        EXPECT_EQ(info.IsVideoDecodable(i), 1);
    }
    for (int i = 0; i < source.audioCount; ++i) {
        EXPECT_EQ(info.IsAudioDecodable(i), 1);
    }
    if (source.videoBitrateFromFile) {
        ASSERT_EQ(ReadWithFfprobe(path)["streams.stream.0.bit_rate"], "N/A");
        EXPECT_GT(info.m_bitrate, 0);
        EXPECT_DOUBLE_EQ(info.m_videoStreams.at(0)->m_bitrate, info.m_bitrate);
    }
    ExpectAgreesWithFfprobe(info, path);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, MediaProbeSource,
    testing::Values(SourceCase{"Mpeg2ProgramStream", "clip.mpg",
                               Join({{"-f", "lavfi", "-i",
                                      "testsrc=size=720x576:rate=25:duration=1"},
                                     TONE,
                                     {"-ac", "2", "-vf", "setsar=16/15", "-c:v", "mpeg2video",
                                      "-c:a", "mp2", "-f", "vob"}}),
                               1, 1, 720, 576, 16, 15, true, false},
                    SourceCase{"MatroskaWithTwoAudioStreams", "clip.mkv",
                               Join({PICTURE,
                                     TONE,
                                     {"-map", "0:v", "-map", "1:a", "-map", "1:a", "-ac", "2",
                                      "-c:v", "libx264", "-c:a:0", "flac", "-c:a:1", "libvorbis"}}),
                               1, 2, 160, 120, 1, 1, true, true},
                    SourceCase{"Mp3AudioOnly", "tone.mp3",
                               Join({TONE, {"-ac", "2", "-c:a", "libmp3lame", "-b:a", "128k"}}), 0,
                               1, 0, 0, 0, 0, true, false},
                    SourceCase{"RawH264WithoutPlayingTime", "clip.h264",
                               Join({PICTURE, {"-c:v", "libx264", "-f", "h264"}}), 1, 0, 160, 120,
                               1, 1, false, false}),
    [](const testing::TestParamInfo<SourceCase>& info) { return info.param.name; });

// Sources whose pixel aspect the container states on its own: remuxed into Matroska with
// "-c copy -aspect", the picture keeps whatever aspect its codec states, and the container's
// must win, as it does for a player.
struct ContainerAspectCase {
    const char* name;
    std::vector<std::string> encoderArgs; // the picture as its codec states it
    const char* displayAspect;            // what the remux states in the container
    int aspectNum;
    int aspectDen;
};

class MediaProbeContainerAspect : public testing::TestWithParam<ContainerAspectCase> {};

TEST_P(MediaProbeContainerAspect, TakesThePixelAspectOfTheContainer) {
    const ContainerAspectCase& source = GetParam();
    TempDir dir;
    const std::string encoded = dir.File("encoded.mkv");
    const std::string path = dir.File("remuxed.mkv");
    ASSERT_TRUE(testsupport::MakeMediaFixture(
        Join({{"-f", "lavfi", "-i", "testsrc=size=720x576:rate=25:duration=0.4"},
              source.encoderArgs}),
        encoded));
    ASSERT_TRUE(testsupport::MakeMediaFixture(
        {"-i", encoded, "-c", "copy", "-aspect", source.displayAspect}, path));

    CMediaInfo info;
    ASSERT_EQ(CMediaProbe().Probe(path, info), 0);
    EXPECT_EQ(info.m_width, 720);
    EXPECT_EQ(info.m_height, 576);
    EXPECT_EQ(info.m_pixelAspectNum, source.aspectNum);
    EXPECT_EQ(info.m_pixelAspectDen, source.aspectDen);
    ExpectAgreesWithFfprobe(info, path);
}

INSTANTIATE_TEST_SUITE_P(
    Remuxed, MediaProbeContainerAspect,
    testing::Values(
        ContainerAspectCase{
            "H264WithSquarePixels", {"-c:v", "libx264", "-preset", "ultrafast"}, "16:9", 64, 45},
        ContainerAspectCase{"H264WithSquarePixelsTo4By3",
                            {"-c:v", "libx264", "-preset", "ultrafast"},
                            "4:3",
                            16,
                            15},
        ContainerAspectCase{
            "Mpeg4WithAnAspectOfItsOwn", {"-vf", "setsar=16/15", "-c:v", "mpeg4"}, "16:9", 64, 45},
        ContainerAspectCase{"Vp8WithoutAnAspectOfItsOwn",
                            {"-c:v", "libvpx", "-deadline", "realtime", "-cpu-used", "8"},
                            "16:9",
                            64,
                            45}),
    [](const testing::TestParamInfo<ContainerAspectCase>& info) { return info.param.name; });

TEST(MediaProbe, NumbersStreamsOfEachKindFromZero) {
    TempDir dir;
    const std::string path = dir.File("clip.mkv");
    ASSERT_TRUE(testsupport::MakeMediaFixture(
        Join({TONE, PICTURE, {"-map", "0:a", "-map", "1:v", "-map", "0:a", "-c:a", "flac"}}),
        path));
    CMediaInfo info;
    ASSERT_EQ(CMediaProbe().Probe(path, info), 0);
    ASSERT_EQ(info.m_videoStreams.size(), 1u);
    ASSERT_EQ(info.m_audioStreams.size(), 2u);
    EXPECT_EQ(info.m_videoStreams.at(0)->m_ordinal, 0);
    EXPECT_EQ(info.m_audioStreams.at(0)->m_ordinal, 0);
    EXPECT_EQ(info.m_audioStreams.at(1)->m_ordinal, 1);
}

TEST(MediaProbe, ReusedRecordKeepsNothingOfTheEarlierSource) {
    TempDir dir;
    const std::string video = dir.File("clip.mpg");
    const std::string audio = dir.File("tone.mp3");
    ASSERT_TRUE(testsupport::MakeMediaFixture(
        Join({PICTURE, {"-vf", "setsar=16/15", "-c:v", "mpeg2video", "-f", "vob"}}), video));
    ASSERT_TRUE(testsupport::MakeAudioOnly(audio, 1.0));
    CMediaInfo info;
    ASSERT_EQ(CMediaProbe().Probe(video, info), 0);
    ASSERT_EQ(CMediaProbe().Probe(audio, info), 0);
    EXPECT_EQ(info.m_videoCount, 0);
    EXPECT_TRUE(info.m_videoStreams.empty());
    EXPECT_EQ(info.GetFrameSize(), "");
    EXPECT_EQ(info.m_pixelAspectNum, 0);
    EXPECT_EQ(info.m_pixelAspectDen, 0);
}

// Sources the probe must refuse: each gets a result, never a hang, and the fallback duration.
struct RefusedCase {
    const char* name;
    const char* fileName;
    void (*make)(const TempDir& dir, const std::string& path);
    int result;
    int otherResult; // libavformat may decide either way
};

void MakeNothing(const TempDir&, const std::string&) {}

void MakeTextFile(const TempDir&, const std::string& path) {
    testsupport::WriteTextFile(path, "These are notes, not a film.\n");
}

void MakeFifo(const TempDir&, const std::string& path) {
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
}

void MakeSegment(const TempDir& dir) {
    ASSERT_TRUE(
        testsupport::MakeMediaFixture(Join({PICTURE, {"-f", "mpegts"}}), dir.File("segment.ts")));
}

void MakeLocalHlsPlaylist(const TempDir& dir, const std::string& path) {
    MakeSegment(dir);
    testsupport::WriteTextFile(path, "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\n" +
                                         dir.File("segment.ts") + "\n#EXT-X-ENDLIST\n");
}

void MakeLocalConcatList(const TempDir& dir, const std::string& path) {
    MakeSegment(dir);
    testsupport::WriteTextFile(path, "ffconcat version 1.0\nfile segment.ts\n");
}

class MediaProbeRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(MediaProbeRefused, FailsWithTheFallbackDuration) {
    TempDir dir;
    const std::string path = dir.File(GetParam().fileName);
    GetParam().make(dir, path);
    CMediaInfo info;
    const int result = CMediaProbe().Probe(path, info);
    EXPECT_TRUE(result == GetParam().result || result == GetParam().otherResult) << result;
    EXPECT_EQ(info.m_duration, 300.0);
    EXPECT_EQ(info.m_sourcePath, path);
    EXPECT_TRUE(info.m_videoStreams.empty());
    EXPECT_TRUE(info.m_audioStreams.empty());
}

INSTANTIATE_TEST_SUITE_P(Sources, MediaProbeRefused,
                         testing::Values(RefusedCase{"Missing", "missing.mp4", MakeNothing, -1, -1},
                                         RefusedCase{"TextFile", "notes.mp4", MakeTextFile, -1, -2},
                                         RefusedCase{"Fifo", "pipe.mp4", MakeFifo, -1, -1},
                                         RefusedCase{"HlsPlaylistOfALocalFile", "local.m3u8",
                                                     MakeLocalHlsPlaylist, -1, -1},
                                         RefusedCase{"ConcatListOfALocalFile", "local.ffconcat",
                                                     MakeLocalConcatList, -1, -1}),
                         [](const testing::TestParamInfo<RefusedCase>& info) {
                             return info.param.name;
                         });

TEST(MediaProbe, PlaylistNeverReachesTheNetwork) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string url =
        "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/segment.ts";

    TempDir dir;
    const std::string hls = dir.File("remote.m3u8");
    testsupport::WriteTextFile(hls, "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\n" + url +
                                        "\n#EXT-X-ENDLIST\n");
    const std::string concat = dir.File("remote.ffconcat");
    testsupport::WriteTextFile(concat, "ffconcat version 1.0\nfile " + url + "\n");

    CMediaProbe probe;
    // Should a playlist be followed after all, its stalled download ends soon.
    probe.SetTimeLimit(std::chrono::seconds(5));
    for (const std::string& playlist : {hls, concat}) {
        CMediaInfo info;
        EXPECT_EQ(probe.Probe(playlist, info), -1) << playlist;
    }
    pollfd waiting{listener, POLLIN, 0};
    EXPECT_EQ(poll(&waiting, 1, 0), 0) << "the probe connected to " << url;
    close(listener);
}

TEST(MediaProbe, ProbePastItsTimeLimitIsTheCannotOpenResult) {
    TempDir dir;
    const std::string path = dir.File("clip.mkv");
    ASSERT_TRUE(testsupport::MakeVideoWithAudio(path, 1.0));
    CMediaProbe probe;
    probe.SetTimeLimit(std::chrono::milliseconds(0));
    CMediaInfo info;
    EXPECT_EQ(probe.Probe(path, info), -1);
    EXPECT_EQ(info.m_duration, 300.0);
    EXPECT_TRUE(info.m_videoStreams.empty());
}

// A short MPEG program stream followed by a terabyte of (sparse) zeros: finding no further start
// code, libavformat searches on to the end of the file, far longer than any time limit.
void MakeStalledSource(const std::string& path) {
    ASSERT_TRUE(
        testsupport::MakeMediaFixture(Join({PICTURE, {"-c:v", "mpeg2video", "-f", "vob"}}), path));
    std::error_code error;
    std::filesystem::resize_file(path, std::uintmax_t{1} << 40, error);
    ASSERT_FALSE(error) << "cannot make a sparse file here: " << error.message();
}

// Whether this process has the file open, as the probe has its source while it reads it.
bool IsOpenHere(const std::string& path) {
    const std::filesystem::path file = std::filesystem::canonical(path);
    std::error_code error;
    for (std::filesystem::directory_iterator fd("/proc/self/fd", error), end; !error && fd != end;
         fd.increment(error)) {
        std::error_code linkError;
        if (std::filesystem::read_symlink(fd->path(), linkError) == file) {
            return true;
        }
    }
    return false;
}

TEST(MediaProbe, StalledProbeEndsAtItsTimeLimitWithTheCannotOpenResult) {
    TempDir dir;
    const std::string path = dir.File("stalled.mpg");
    MakeStalledSource(path);
    const std::atomic<bool> stop{false};
    CMediaProbe probe;
    probe.SetStopFlag(&stop);
    probe.SetTimeLimit(std::chrono::milliseconds(500));
    CMediaInfo info;
    EXPECT_EQ(probe.Probe(path, info), -1);
    EXPECT_EQ(info.m_duration, 300.0);
    EXPECT_TRUE(info.m_videoStreams.empty());
}

// A stop during the stalled search ends it with its own result; had the flag gone unseen, the
// probe would have run to the 20 s limit and given -1.
TEST(MediaProbe, StopDuringAStalledProbeIsTheStoppedResult) {
    TempDir dir;
    const std::string path = dir.File("stalled.mpg");
    MakeStalledSource(path);
    std::atomic<bool> stop{false};
    CMediaProbe probe;
    probe.SetStopFlag(&stop);
    CMediaInfo info;
    std::atomic<bool> ended{false};
    int result = 0;
    std::thread prober([&] {
        result = probe.Probe(path, info);
        ended = true;
    });
    EXPECT_TRUE(testsupport::WaitUntil([&] { return ended || IsOpenHere(path); }));
    EXPECT_FALSE(ended) << "the probe ended before the stop";
    stop = true;
    prober.join();
    EXPECT_EQ(result, CMediaProbe::PROBE_STOPPED);
    EXPECT_EQ(info.m_duration, 300.0);
    EXPECT_TRUE(info.m_videoStreams.empty());
}

TEST(MediaProbe, StopFlagCountsOnlyOnceSet) {
    TempDir dir;
    const std::string path = dir.File("clip.mkv");
    ASSERT_TRUE(testsupport::MakeVideoWithAudio(path, 1.0));
    const struct {
        bool stopped;
        int result;
    } cases[] = {
        {false, 0},
        {true, CMediaProbe::PROBE_STOPPED},
    };
    for (const auto& c : cases) {
        const std::atomic<bool> stop{c.stopped};
        CMediaProbe probe;
        probe.SetStopFlag(&stop);
        CMediaInfo info;
        EXPECT_EQ(probe.Probe(path, info), c.result) << c.stopped;
        EXPECT_EQ(info.m_videoCount, c.stopped ? 0 : 1) << c.stopped;
    }
    // A stop set before the probe wins over a source that would be refused anyway.
    const std::atomic<bool> stop{true};
    CMediaProbe probe;
    probe.SetStopFlag(&stop);
    CMediaInfo info;
    EXPECT_EQ(probe.Probe(dir.File("missing.mkv"), info), CMediaProbe::PROBE_STOPPED);
    EXPECT_EQ(info.m_duration, 300.0);
}

TEST(MediaProbe, NameWithAColonIsAPlainFile) {
    TempDir dir;
    const std::string path = dir.File("concat:clip.mkv");
    ASSERT_TRUE(testsupport::MakeVideoOnly(dir.File("clip.mkv"), 1.0));
    ASSERT_EQ(rename(dir.File("clip.mkv").c_str(), path.c_str()), 0);
    CMediaInfo info;
    EXPECT_EQ(CMediaProbe().Probe(path, info), 0);
    EXPECT_EQ(info.m_videoCount, 1);
}

// 0 when a codec without a libavcodec decoder becomes available once our registry has one.
int RegisterDecoderWithoutLibavcodecCounterpart() {
    static const CDecoderDescriptor descriptor{
        "TestBinData",
        AVMEDIA_TYPE_DATA,
        AV_CODEC_ID_BIN_DATA,
        0,
        [](CDecodingContext&) { return 0; },
        [](CDecodingContext&) { return 0; },
        [](CDecodingContext&, CDecodedPicture&, int&, const uint8_t*, int) { return 0; },
        0};
    const bool before = CMediaProbe::HasDecoder(AV_CODEC_ID_BIN_DATA);
    CDecoderRegistry::GetInstance().Register(descriptor);
    return !before && CMediaProbe::HasDecoder(AV_CODEC_ID_BIN_DATA) ? 0 : 1;
}

// Runs in a child process so that the registration does not outlive the test.
TEST(MediaProbeDeathTest, DecoderOfOurRegistryCountsAsAvailable) {
    EXPECT_EXIT(std::exit(RegisterDecoderWithoutLibavcodecCounterpart()),
                testing::ExitedWithCode(0), "");
}

TEST(MediaProbe, LibavcodecDecodersAreAvailable) {
    EXPECT_TRUE(CMediaProbe::HasDecoder(AV_CODEC_ID_H264));
    EXPECT_TRUE(CMediaProbe::HasDecoder(AV_CODEC_ID_MP3));
    EXPECT_FALSE(CMediaProbe::HasDecoder(AV_CODEC_ID_NONE));
}

} // namespace
