/*
 * Runs the media probe over small files that ffmpeg generates on the spot and checks the record it
 * fills. A typical test makes a fixture in a temporary directory, probes it, compares the fields
 * with fixed numbers, and then hands record and path to ExpectAgreesWithFfprobe, which reads the
 * same file through the ffprobe tool. Rotation tests add a third reading by decoding a frame with
 * ffmpeg. The remaining tests cover sources the probe must refuse, reuse of one record for two
 * sources, the time limit, the stop flag and the decoder lookup. Both ffmpeg and ffprobe must be
 * runnable on the test machine.
 */
#include "media/media_probe.h"

#include "media/decoder_registry.h"
#include "support/test_support.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <charconv>
#include <cstdio>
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
// "streams.stream.0.codec_type" -> "video", "streams.stream.1.tags.language" -> "eng" and so on
// ("N/A" where it states nothing; no key for a tag the stream lacks).
std::map<std::string, std::string> ReadWithFfprobe(const std::string& path) {
    // The exit code is not looked at here. A caller that needs proof that ffprobe read something
    // has to check that the map is not empty, and must do so before its first lookup with [].
    const testsupport::RunResult run = testsupport::Run(
        {"ffprobe", "-v", "error", "-show_entries",
         "format=duration,bit_rate:stream=index,codec_type,codec_name,bit_rate,width,height,"
         "sample_aspect_ratio,r_frame_rate,sample_rate,channels:stream_tags=language,title:"
         "stream_disposition=default,attached_pic:stream_side_data=side_data_type,rotation",
         "-of", "flat", path});
    std::map<std::string, std::string> values;
    size_t start = 0;
    while (start < run.output.size()) {
        // On a last line without a newline, find gives npos and min cuts it to the size of the
        // output. The next start is then size + 1, which ends the loop.
        const size_t end = std::min(run.output.find('\n', start), run.output.size());
        const std::string line = run.output.substr(start, end - start);
        // The first "=" separates key and value, so a tag that contains "=" itself keeps the rest
        // of its text. Lines without one are skipped.
        const size_t equals = line.find('=');
        if (equals != std::string::npos) {
            std::string value = line.substr(equals + 1);
            // The flat format quotes strings but not numbers; both are stored bare, so "video" and
            // 160 compare alike. The length check keeps a lone quote from counting as both the
            // opening and the closing one. Escapes inside the quotes stay as printed, so fixture
            // titles should do without quotes and backslashes.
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
    // from_chars leaves its target untouched when it finds no number, so "N/A" and the empty
    // string of an absent key both come back as the given fallback.
    double value = missing;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The clockwise turn of the stream's display matrix; ffprobe prints libavutil's angle, which
// counts counterclockwise ("-90" for a phone clip recorded upright). 0 without a matrix.
int ClockwiseTurnOf(std::map<std::string, std::string>& probed, const std::string& key) {
    // The key already ends in a dot. Asking with count adds nothing to the map, and the search
    // ends at the first index for which ffprobe printed no side data type.
    for (int i = 0;
         probed.count(key + "side_data_list.side_data." + std::to_string(i) + ".side_data_type");
         ++i) {
        const std::string sideData = key + "side_data_list.side_data." + std::to_string(i) + ".";
        if (probed[sideData + "side_data_type"] == "Display Matrix") {
            const int counterclockwise =
                static_cast<int>(NumberOr(probed[sideData + "rotation"], 0));
            // In C++ the remainder takes the sign of the dividend, hence the added 360. A printed
            // "-90" becomes 90, then 450, then 90; a printed "90" becomes -90, then 270, then 270.
            // The result stays in 0 to 359.
            return ((-counterclockwise % 360) + 360) % 360;
        }
    }
    return 0;
}

// What ffprobe prints of every kind of stream alike.
void ExpectSameLabels(const CStreamInfo& stream, std::map<std::string, std::string>& probed,
                      const std::string& key) {
    // Looking up an absent key with [] yields an empty string, so a stream without a language or
    // title tag must have an empty field in the record. An absent index cannot pass unnoticed,
    // since to_string never gives an empty string.
    EXPECT_EQ(std::to_string(stream.m_streamIndex), probed[key + "index"]) << key;
    EXPECT_EQ(stream.m_codec, probed[key + "codec_name"]) << key;
    EXPECT_EQ(stream.m_language, probed[key + "tags.language"]) << key;
    EXPECT_EQ(stream.m_title, probed[key + "tags.title"]) << key;
    EXPECT_EQ(stream.m_default, probed[key + "disposition.default"] == "1") << key;
}

// The probe and ffprobe are independent readings of the same libavformat state: every value
// the record holds must match what ffprobe prints. ffprobe gives the picture as stored; the
// record turns it by the display matrix.
void ExpectAgreesWithFfprobe(const CMediaInfo& info, const std::string& path) {
    auto probed = ReadWithFfprobe(path);
    // This has to come before the first [] lookup, which would itself add an entry. A failed
    // ASSERT leaves only this helper: the calling test goes on, already marked as failed.
    ASSERT_FALSE(probed.empty()) << "ffprobe read nothing from " << path;
    const double duration = NumberOr(probed["format.duration"], 0.0);
    // Where ffprobe states no duration, the record must hold the 300-second fallback instead of
    // zero.
    EXPECT_NEAR(info.m_duration, duration > 0 ? duration : 300.0, 1e-6);
    const int fileBitrate = static_cast<int>(NumberOr(probed["format.bit_rate"], 0));
    EXPECT_EQ(info.m_bitrate, fileBitrate);

    // Positions within each kind, counted in the order ffprobe lists the streams. They serve both
    // as the expected m_ordinal and as the place in the record's list, while m_streamIndex is the
    // position in the whole file.
    int video = 0;
    int audio = 0;
    int subtitle = 0;
    int cover = 0;
    // Stops at the first index without a codec_type. Streams of other types, such as data, match
    // none of the branches below and are passed over without being counted.
    for (int i = 0; probed.count("streams.stream." + std::to_string(i) + ".codec_type"); ++i) {
        const std::string key = "streams.stream." + std::to_string(i) + ".";
        const std::string type = probed[key + "codec_type"];
        const double bitrate = NumberOr(probed[key + "bit_rate"], 0.0);
        const int width = std::atoi(probed[key + "width"].c_str());
        const int height = std::atoi(probed[key + "height"].c_str());
        // ffprobe calls a cover "video" too, so the attached_pic test must come before the plain
        // video branch; the other way round, covers would be compared with the video list. Here
        // and below, at() throws if the record has too few entries, which fails the test instead
        // of reading past the end.
        if (type == "video" && probed[key + "disposition.attached_pic"] == "1") {
            const CCoverArtInfo& picture = *info.m_covers.at(cover);
            EXPECT_EQ(picture.m_ordinal, cover);
            ExpectSameLabels(picture, probed, key);
            EXPECT_EQ(picture.m_width, width);
            EXPECT_EQ(picture.m_height, height);
            ++cover;
        } else if (type == "video") {
            const CVideoStreamInfo& stream = *info.m_videoStreams.at(video);
            EXPECT_EQ(stream.m_ordinal, video);
            ExpectSameLabels(stream, probed, key);
            // A video stream without a bit rate of its own ("N/A", read as 0) is expected to carry
            // the rate of the whole file. Audio has no such fallback: there the record must hold
            // 0.
            EXPECT_DOUBLE_EQ(stream.m_bitrate, bitrate > 1 ? bitrate : fileBitrate);
            // Compared as text, so numerator and denominator must each match: 25/1 does not equal
            // 50/2 here.
            EXPECT_EQ(std::to_string(stream.m_frameRateNum) + "/" +
                          std::to_string(stream.m_frameRateDen),
                      probed[key + "r_frame_rate"]);
            const int rotation = ClockwiseTurnOf(probed, key);
            const bool onItsSide = rotation % 180 != 0;
            // Rotation, size and pixel aspect belong to the record as a whole, not to a stream,
            // yet they are checked for each video stream. That works while a fixture has at most
            // one video stream besides covers; a second one of another size would fail here.
            EXPECT_EQ(info.m_rotation, rotation);
            EXPECT_EQ(info.m_storedWidth, width);
            EXPECT_EQ(info.m_storedHeight, height);
            EXPECT_EQ(info.m_width, onItsSide ? height : width);
            EXPECT_EQ(info.m_height, onItsSide ? width : height);
            // A quarter turn swaps the two sides of a pixel as well, so the record's aspect is
            // swapped back before it is compared with the stored one. For a clip turned by 90
            // degrees the record holds 3:4, which becomes "4:3", the ratio ffprobe prints. A zero
            // first number stands for an unknown aspect, printed as "N/A".
            const int aspectFirst = onItsSide ? info.m_pixelAspectDen : info.m_pixelAspectNum;
            const int aspectSecond = onItsSide ? info.m_pixelAspectNum : info.m_pixelAspectDen;
            const std::string aspect =
                aspectFirst == 0 ? "N/A"
                                 : std::to_string(aspectFirst) + ":" + std::to_string(aspectSecond);
            EXPECT_EQ(aspect, probed[key + "sample_aspect_ratio"]);
            ++video;
        } else if (type == "audio") {
            const CAudioStreamInfo& stream = *info.m_audioStreams.at(audio);
            EXPECT_EQ(stream.m_ordinal, audio);
            ExpectSameLabels(stream, probed, key);
            EXPECT_DOUBLE_EQ(stream.m_bitrate, bitrate);
            EXPECT_EQ(stream.m_sampleRate, std::atoi(probed[key + "sample_rate"].c_str()));
            EXPECT_EQ(stream.m_channels, std::atoi(probed[key + "channels"].c_str()));
            ++audio;
        } else if (type == "subtitle") {
            const CSubtitleStreamInfo& stream = *info.m_subtitleStreams.at(subtitle);
            EXPECT_EQ(stream.m_ordinal, subtitle);
            ExpectSameLabels(stream, probed, key);
            ++subtitle;
        }
    }
    // The loop finds entries that are missing from the record; these totals find entries that it
    // has too many. m_videoCount leaves covers out, as they are counted on their own.
    EXPECT_EQ(info.m_videoCount, video);
    EXPECT_EQ(info.m_audioCount, audio);
    EXPECT_EQ(info.m_videoStreams.size(), static_cast<size_t>(video));
    EXPECT_EQ(info.m_audioStreams.size(), static_cast<size_t>(audio));
    EXPECT_EQ(info.m_subtitleStreams.size(), static_cast<size_t>(subtitle));
    EXPECT_EQ(info.m_covers.size(), static_cast<size_t>(cover));
}

// Input arguments alone: 25 frames of 160x120. Output options have to follow in a later part,
// because ffmpeg applies options to the next file named on the command line.
const std::vector<std::string> PICTURE{"-f", "lavfi", "-i",
                                       "testsrc=size=160x120:rate=25:duration=1"};
// One second of a 44100 Hz mono tone. Cases that expect two channels ask for them with "-ac 2".
const std::vector<std::string> TONE{"-f", "lavfi", "-i",
                                    "sine=frequency=440:sample_rate=44100:duration=1"};

// Puts the parts together in the order given. That order carries meaning: the first input named is
// input 0 in "-map 0:v", the second is input 1, and the encoder options must come after the
// inputs.
std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// One generated file and what the probe must say of it. Width, height and both aspect numbers are
// 0 where there is no video.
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
    // When false, the duration must be exactly the 300-second fallback.
    bool statesDuration;
    bool videoBitrateFromFile; // the video stream states no bit rate of its own
};

class MediaProbeSource : public testing::TestWithParam<SourceCase> {};

// Checks the record against the fixed numbers of the case and then against ffprobe. The fixed
// numbers matter because both readers rest on libavformat: an error they share, or a fixture that
// came out different from what was intended, would pass the comparison alone.
TEST_P(MediaProbeSource, DescribesTheFileAsFfprobeReadsIt) {
    const SourceCase& source = GetParam();
    TempDir dir;
    const std::string path = dir.File(source.fileName);
    ASSERT_TRUE(testsupport::MakeMediaFixture(source.ffmpegArgs, path));

    CMediaInfo info;
    // An ASSERT, since the lines below reach into the lists of a record that a failed probe leaves
    // without streams.
    ASSERT_EQ(CMediaProbe().Probe(path, info), 0);

    EXPECT_EQ(info.m_sourcePath, path);
    EXPECT_EQ(info.m_videoCount, source.videoCount);
    EXPECT_EQ(info.m_audioCount, source.audioCount);
    EXPECT_EQ(info.m_width, source.width);
    EXPECT_EQ(info.m_height, source.height);
    EXPECT_EQ(info.m_pixelAspectNum, source.aspectNum);
    EXPECT_EQ(info.m_pixelAspectDen, source.aspectDen);
    // The range is loose because containers and audio frames do not end at exactly one second. The
    // fallback is a constant and is compared exactly.
    if (source.statesDuration) {
        EXPECT_GT(info.m_duration, 0.5);
        EXPECT_LT(info.m_duration, 2.0);
    } else {
        EXPECT_EQ(info.m_duration, 300.0);
    }
    // These calls take the position within the kind, not the index in the file, and answer 1 for a
    // stream that can be decoded.
    for (int i = 0; i < source.videoCount; ++i) {
        EXPECT_EQ(info.IsVideoDecodable(i), 1);
    }
    for (int i = 0; i < source.audioCount; ++i) {
        EXPECT_EQ(info.IsAudioDecodable(i), 1);
    }
    // First proves that the fixture fits its purpose: stream 0 is the video, and ffprobe finds no
    // bit rate for it. The check for a rate above 0 keeps the final comparison from passing as 0
    // equals 0.
    if (source.videoBitrateFromFile) {
        ASSERT_EQ(ReadWithFfprobe(path)["streams.stream.0.bit_rate"], "N/A");
        EXPECT_GT(info.m_bitrate, 0);
        EXPECT_DOUBLE_EQ(info.m_videoStreams.at(0)->m_bitrate, info.m_bitrate);
    }
    ExpectAgreesWithFfprobe(info, path);
}

// The program stream has pixels of 16:15, so 720x576 is shown as 768x576, which is 4:3. The
// Matroska case maps the one tone twice to get two audio streams. The raw H.264 stream has no
// container to state a playing time. The last argument turns each case name into part of the test
// name, so names must be unique and made of letters, digits and underscores.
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
    // The expected pixel aspect, which follows from the display aspect and the frame size of
    // 720x576.
    int aspectNum;
    int aspectDen;
};

class MediaProbeContainerAspect : public testing::TestWithParam<ContainerAspectCase> {};

// Makes a file in which codec and container can state different aspects, then expects the
// container's value. The frame size must stay 720x576: the aspect is reported beside the size and
// not multiplied into it.
TEST_P(MediaProbeContainerAspect, TakesThePixelAspectOfTheContainer) {
    const ContainerAspectCase& source = GetParam();
    TempDir dir;
    const std::string encoded = dir.File("encoded.mkv");
    const std::string path = dir.File("remuxed.mkv");
    ASSERT_TRUE(testsupport::MakeMediaFixture(
        Join({{"-f", "lavfi", "-i", "testsrc=size=720x576:rate=25:duration=0.4"},
              source.encoderArgs}),
        encoded));
    // "-c copy" moves the encoded picture over unchanged, so what the codec states survives, and
    // "-aspect" changes what the container says. Encoding anew here would write the new aspect
    // into the codec data as well, and the two could no longer differ.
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

// Pixel aspect is display aspect times height over width. For 16:9 that is (16 x 576) / (9 x 720)
// = 9216/6480 = 64/45; for 4:3 it is (4 x 576) / (3 x 720) = 2304/2160 = 16/15. In the MPEG-4 case
// the codec says 16:15 and the container 64:45, so the test tells which one was taken.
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

// The streams lie in the file as audio, video, audio, with indexes 0, 1 and 2. The second audio
// stream must still get ordinal 1 and the video ordinal 0, which would not hold if the ordinals
// were copied from the file index.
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

// The first frame as ffmpeg decodes it for a conversion (turned upright by its autorotate), in
// grey: its size and which half of it is dark.
struct DecodedPicture {
    // Stays 0, or is set back to 0, when decoding fails or the output cannot be read, so the
    // comparison with the probed width then fails.
    int m_width = 0;
    int m_height = 0;
    std::string m_darkSide; // "left", "top", "right" or "bottom"
};

// Writes the frame to pgmPath and reads it back from there. The result has a width of 0 on
// failure; there is no other error report.
DecodedPicture DecodeFirstFrame(const std::string& path, const std::string& pgmPath) {
    DecodedPicture picture;
    // No rotation option is given, so ffmpeg's default applies, which is to turn the picture by
    // its display matrix. Grey gives one byte a pixel, and "-y" keeps ffmpeg from asking about an
    // existing file.
    if (testsupport::Run({"ffmpeg", "-v", "error", "-y", "-i", path, "-frames:v", "1", "-pix_fmt",
                          "gray", "-c:v", "pgm", "-f", "image2", pgmPath})
            .exitCode != 0) {
        return picture;
    }
    const std::string pgm = testsupport::ReadTextFile(pgmPath);
    // "P5\nwidth height\n255\n" and one byte a pixel.
    int maxValue = 0;
    // Filled by %n with the number of characters read so far, which sscanf does not count in its
    // result; hence 3 is expected below and not 4.
    int headerLength = 0;
    // The header ends with one whitespace byte after the 255, which is the added 1. For 720x1280
    // the header up to there is 15 characters, so the file must hold 15 + 1 + 921600 = 921616
    // bytes. The format must not end in a space: that would also swallow leading pixels whose
    // value happens to be a whitespace character.
    if (std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &picture.m_width, &picture.m_height, &maxValue,
                    &headerLength) != 3 ||
        pgm.size() != static_cast<size_t>(headerLength) + 1 +
                          static_cast<size_t>(picture.m_width) * picture.m_height) {
        picture.m_width = 0;
        return picture;
    }
    // Unsigned, because a white pixel of 255 read as a signed char would count as -1 and make the
    // bright half look dark.
    const auto* pixels = reinterpret_cast<const unsigned char*>(pgm.data() + headerLength + 1);
    // Every pixel counts twice, once for its left or right half and once for its top or bottom
    // half. With a black left half, "left" is near 0, "right" holds nearly the whole sum, and
    // "top" and "bottom" about half of it each, so the smallest sum names the dark side.
    std::map<std::string, long> brightness;
    for (int y = 0; y < picture.m_height; ++y) {
        for (int x = 0; x < picture.m_width; ++x) {
            const int value = pixels[static_cast<size_t>(y) * picture.m_width + x];
            brightness[x < picture.m_width / 2 ? "left" : "right"] += value;
            brightness[y < picture.m_height / 2 ? "top" : "bottom"] += value;
        }
    }
    picture.m_darkSide =
        std::min_element(brightness.begin(), brightness.end(), [](const auto& a, const auto& b) {
            return a.second < b.second;
        })->first;
    return picture;
}

// Where the left half of a picture ends up once it is turned clockwise.
std::string LeftSideTurnedClockwise(int degrees) {
    // Listed in the order in which clockwise quarter turns carry the left side round. 90 / 90 = 1
    // gives "top" and 270 / 90 = 3 gives "bottom". The argument must be a multiple of 90 and not
    // negative, as a negative one would index before the array.
    const char* const sides[] = {"left", "top", "right", "bottom"};
    return sides[(degrees / 90) % 4];
}

// The stored picture is the same in every case, 1280x720 with 4:3 pixels; only the tag differs.
// Where the turn is 90 or 270, width and height change places and so do the aspect numbers.
struct RotationCase {
    const char* name;
    const char* rotateTag; // what the remux writes as the stream's "rotate" tag
    int rotation;          // the clockwise turn the probe reports
    int width;             // as displayed
    int height;
    int aspectNum;
    int aspectDen;
};

class MediaProbeRotation : public testing::TestWithParam<RotationCase> {};

// A 1280x720 picture whose left half is black, with non-square pixels, remuxed into MP4 with a
// display matrix: the probe reports the picture ffmpeg's decoder hands to the encoder.
TEST_P(MediaProbeRotation, ReportsThePictureAsDisplayed) {
    const RotationCase& source = GetParam();
    TempDir dir;
    const std::string encoded = dir.File("stored.mp4");
    const std::string path = dir.File("turned.mp4");
    ASSERT_TRUE(
        testsupport::MakeMediaFixture({"-f", "lavfi", "-i",
                                       "color=white:size=1280x720:rate=25:duration=0.2,"
                                       "drawbox=x=0:y=0:w=640:h=720:color=black:t=fill,setsar=4/3",
                                       "-c:v", "libx264", "-preset", "ultrafast"},
                                      encoded));
    // The tag is added in a second pass that copies the stream, so the stored frames stay 1280x720
    // in every case and only the display matrix can make the reported picture differ.
    ASSERT_TRUE(testsupport::MakeMediaFixture(
        {"-i", encoded, "-c", "copy", "-metadata:s:v:0", std::string("rotate=") + source.rotateTag},
        path));

    CMediaInfo info;
    ASSERT_EQ(CMediaProbe().Probe(path, info), 0);
    EXPECT_EQ(info.m_rotation, source.rotation);
    EXPECT_EQ(info.m_storedWidth, 1280);
    EXPECT_EQ(info.m_storedHeight, 720);
    EXPECT_EQ(info.m_width, source.width);
    EXPECT_EQ(info.m_height, source.height);
    // The size as text has the form "width*height", for example "720*1280" for the upright clip,
    // while the stored form ignores the turn.
    EXPECT_EQ(info.GetFrameSize(),
              std::to_string(source.width) + "*" + std::to_string(source.height));
    EXPECT_EQ(info.GetStoredFrameSize(), "1280*720");
    EXPECT_EQ(info.m_pixelAspectNum, source.aspectNum);
    EXPECT_EQ(info.m_pixelAspectDen, source.aspectDen);

    // Compares with a real decode, which does not depend on how a sign or tag is read. Size alone
    // cannot tell 90 from 270, as both give 720x1280; the dark side can, being "top" for one and
    // "bottom" for the other.
    const DecodedPicture decoded = DecodeFirstFrame(path, dir.File("first.pgm"));
    EXPECT_EQ(decoded.m_width, info.m_width);
    EXPECT_EQ(decoded.m_height, info.m_height);
    EXPECT_EQ(decoded.m_darkSide, LeftSideTurnedClockwise(info.m_rotation));
    ExpectAgreesWithFfprobe(info, path);
}

// Debian's ffmpeg 5.1 writes the "rotate" tag as a counterclockwise turn, so the clip a phone
// recorded upright (stored on its side, turned 90 degrees clockwise on playback) is tag 270
// here; the decoded picture above shows which way each one really turns.
INSTANTIATE_TEST_SUITE_P(
    DisplayMatrix, MediaProbeRotation,
    testing::Values(RotationCase{"NoTurn", "0", 0, 1280, 720, 4, 3},
                    RotationCase{"UprightPhoneClip", "270", 90, 720, 1280, 3, 4},
                    RotationCase{"UpsideDown", "180", 180, 1280, 720, 4, 3},
                    RotationCase{"TurnedTheOtherWay", "90", 270, 720, 1280, 3, 4}),
    [](const testing::TestParamInfo<RotationCase>& info) { return info.param.name; });

// A film with two languages, the second marked as the one to play, and English subtitles.
TEST(MediaProbe, ListsEveryTrackWithItsLanguageTitleAndDefault) {
    TempDir dir;
    const std::string subtitles = dir.File("film.srt");
    // The single cue ends at 0.8 s, inside the one-second film.
    testsupport::WriteTextFile(subtitles, "1\n00:00:00,000 --> 00:00:00,800\nHello\n\n");
    const std::string path = dir.File("film.mkv");
    // Inputs are numbered as they appear: picture 0, first tone 1, second tone 2, subtitles 3. The
    // maps keep that order, so these are also the stream indexes expected below. The two tones
    // differ in sample rate and channel count, so swapped tracks would show. The default mark is
    // taken from the first track explicitly and given to the second.
    ASSERT_TRUE(
        testsupport::MakeMediaFixture(Join({PICTURE,
                                            TONE,
                                            {"-f",
                                             "lavfi",
                                             "-i",
                                             "sine=frequency=660:sample_rate=48000:duration=1",
                                             "-i",
                                             subtitles,
                                             "-map",
                                             "0:v",
                                             "-map",
                                             "1:a",
                                             "-map",
                                             "2:a",
                                             "-map",
                                             "3:s",
                                             "-c:v",
                                             "libx264",
                                             "-preset",
                                             "ultrafast",
                                             "-c:a",
                                             "aac",
                                             "-ac:a:0",
                                             "2",
                                             "-ac:a:1",
                                             "1",
                                             "-c:s",
                                             "srt",
                                             "-metadata:s:a:0",
                                             "language=eng",
                                             "-metadata:s:a:0",
                                             "title=English",
                                             "-metadata:s:a:1",
                                             "language=deu",
                                             "-metadata:s:a:1",
                                             "title=Deutsch, Kommentar",
                                             "-metadata:s:s:0",
                                             "language=eng",
                                             "-disposition:a:0",
                                             "0",
                                             "-disposition:a:1",
                                             "default"}}),
                                      path));

    CMediaInfo info;
    ASSERT_EQ(CMediaProbe().Probe(path, info), 0);
    ASSERT_EQ(info.m_audioCount, 2);
    ASSERT_EQ(info.m_audioStreams.size(), 2u);
    // The expected tracks in order of their ordinal. streamIndex runs one ahead of it because the
    // video is stream 0.
    const struct {
        int streamIndex;
        int channels;
        int sampleRate;
        const char* language;
        const char* title;
        bool isDefault;
    } audio[] = {{1, 2, 44100, "eng", "English", false},
                 {2, 1, 48000, "deu", "Deutsch, Kommentar", true}};
    for (int i = 0; i < 2; ++i) {
        const CAudioStreamInfo& track = *info.m_audioStreams.at(i);
        EXPECT_EQ(track.m_streamIndex, audio[i].streamIndex) << i;
        EXPECT_EQ(track.m_codec, "aac") << i;
        EXPECT_EQ(track.m_channels, audio[i].channels) << i;
        EXPECT_EQ(track.m_sampleRate, audio[i].sampleRate) << i;
        EXPECT_EQ(track.m_language, audio[i].language) << i;
        EXPECT_EQ(track.m_title, audio[i].title) << i;
        EXPECT_EQ(track.m_default, audio[i].isDefault) << i;
        // Today's callers read the first track through the accessors.
        EXPECT_EQ(info.GetAudioChannels(i), std::to_string(audio[i].channels)) << i;
    }
    ASSERT_EQ(info.m_subtitleStreams.size(), 1u);
    const CSubtitleStreamInfo& subtitle = *info.m_subtitleStreams.at(0);
    EXPECT_EQ(subtitle.m_streamIndex, 3);
    // The name of the codec, not of the encoder: ffmpeg's encoder is called "srt", but the stream
    // it writes is "subrip".
    EXPECT_EQ(subtitle.m_codec, "subrip");
    EXPECT_EQ(subtitle.m_kind, SUBTITLE_KIND_TEXT);
    EXPECT_EQ(subtitle.m_language, "eng");
    // No title was set for this track, so the field must be empty and not borrow one from another
    // track.
    EXPECT_EQ(subtitle.m_title, "");
    EXPECT_FALSE(subtitle.m_default);
    EXPECT_EQ(info.m_videoStreams.at(0)->m_streamIndex, 0);
    EXPECT_EQ(info.m_videoStreams.at(0)->m_codec, "h264");
    ExpectAgreesWithFfprobe(info, path);
}

// One presentation of a Blu-ray subtitle (PGS) that shows nothing and one that clears it:
// ffmpeg has no encoder for picture subtitles, so the bytes are written here.
void WritePgsSubtitles(const std::string& path) {
    // Builds one segment: the letters "PG", the two 32-bit times with the high byte first, the
    // type, the payload length in two bytes, then the payload. The second time is written as 0. A
    // pts of 45000 becomes the bytes 00 00 af c8, and a payload of 11 bytes has the length 00 0b.
    const auto segment = [](unsigned char type, std::string payload, unsigned int pts) {
        std::string bytes = "PG";
        for (const unsigned int value : {pts, 0u}) {
            for (int shift = 24; shift >= 0; shift -= 8) {
                bytes += static_cast<char>((value >> shift) & 0xff);
            }
        }
        bytes += static_cast<char>(type);
        bytes += static_cast<char>(payload.size() >> 8);
        bytes += static_cast<char>(payload.size() & 0xff);
        return bytes + payload;
    };
    // 160x120, 25 fps, composition 0 and 1, an epoch start and then a normal case, no objects.
    const std::string start("\x00\xa0\x00\x78\x10\x00\x00\x80\x00\x00\x00", 11);
    // The explicit length of 11 is needed for both strings: they begin with a zero byte, at which
    // a string built from the bare literal would end. Adding or removing a byte means changing
    // that number too.
    const std::string clear("\x00\xa0\x00\x78\x10\x00\x01\x00\x00\x00\x00", 11);
    // Each presentation is a 0x16 segment closed by an empty 0x80 segment with the same time. PGS
    // times count in a 90 kHz clock, so 45000 puts the clearing one half a second after the first.
    testsupport::WriteTextFile(path, segment(0x16, start, 0) + segment(0x80, "", 0) +
                                         segment(0x16, clear, 45000) + segment(0x80, "", 45000));
}

// One subtitle format in one container, with the codec name and the kind the probe must report for
// it.
struct SubtitleCase {
    const char* name;
    const char* fileName;
    std::vector<std::string> outputArgs; // after the picture (input 0) and the subtitles (input 1)
    bool pictureSubtitles;               // the subtitles input is PGS, else SubRip text
    const char* codec;
    SubtitleKind kind;
};

class MediaProbeSubtitles : public testing::TestWithParam<SubtitleCase> {};

TEST_P(MediaProbeSubtitles, SaysWhetherATrackIsTextOrPictures) {
    const SubtitleCase& source = GetParam();
    TempDir dir;
    const std::string subtitles = dir.File(source.pictureSubtitles ? "film.sup" : "film.srt");
    if (source.pictureSubtitles) {
        WritePgsSubtitles(subtitles);
    } else {
        testsupport::WriteTextFile(subtitles, "1\n00:00:00,000 --> 00:00:00,800\nHello\n\n");
    }
    const std::string path = dir.File(source.fileName);
    // The output options come last, after both inputs and the maps, so the encoders they name
    // apply to the output. The picture is mapped first, which makes the subtitle stream 1 of the
    // file although it is the first of its kind.
    ASSERT_TRUE(testsupport::MakeMediaFixture(
        Join({PICTURE, {"-i", subtitles, "-map", "0:v", "-map", "1:s"}, source.outputArgs}), path));

    CMediaInfo info;
    ASSERT_EQ(CMediaProbe().Probe(path, info), 0);
    ASSERT_EQ(info.m_subtitleStreams.size(), 1u);
    EXPECT_EQ(info.m_subtitleStreams.at(0)->m_codec, source.codec);
    EXPECT_EQ(info.m_subtitleStreams.at(0)->m_kind, source.kind);
    EXPECT_EQ(info.m_subtitleStreams.at(0)->m_streamIndex, 1);
    EXPECT_EQ(info.m_videoCount, 1);
    ExpectAgreesWithFfprobe(info, path);
}

// Output options, unlike PICTURE and TONE, which name inputs; in a Join they belong after the
// inputs.
const std::vector<std::string> H264{"-c:v", "libx264", "-preset", "ultrafast"};

// Four text formats and one of pictures. The PGS track has to be copied, there being no encoder
// for it. The WebM case brings its own video options because WebM does not take H.264.
INSTANTIATE_TEST_SUITE_P(
    Tracks, MediaProbeSubtitles,
    testing::Values(SubtitleCase{"SubRipInMatroska", "film.mkv", Join({H264, {"-c:s", "srt"}}),
                                 false, "subrip", SUBTITLE_KIND_TEXT},
                    SubtitleCase{"AssInMatroska", "film.mkv", Join({H264, {"-c:s", "ass"}}), false,
                                 "ass", SUBTITLE_KIND_TEXT},
                    SubtitleCase{"MovTextInMp4", "film.mp4", Join({H264, {"-c:s", "mov_text"}}),
                                 false, "mov_text", SUBTITLE_KIND_TEXT},
                    SubtitleCase{"WebVttInWebM",
                                 "film.webm",
                                 {"-c:v", "libvpx", "-deadline", "realtime", "-cpu-used", "8",
                                  "-c:s", "webvtt"},
                                 false,
                                 "webvtt",
                                 SUBTITLE_KIND_TEXT},
                    SubtitleCase{"PgsInMatroska", "film.mkv", Join({H264, {"-c:s", "copy"}}), true,
                                 "hdmv_pgs_subtitle", SUBTITLE_KIND_PICTURE}),
    [](const testing::TestParamInfo<SubtitleCase>& info) { return info.param.name; });

// The arguments come from a function because the cover's path is known only once the test has its
// temporary directory. It is a plain function pointer, so the lambdas given for it cannot capture
// anything. A song with a cover has a videoCount of 0 and no frame size.
struct CoverCase {
    const char* name;
    const char* fileName;
    const char* coverFile; // made from a test picture: "cover.jpg" or "cover.png"
    // The command's arguments, given the cover picture's path.
    std::vector<std::string> (*args)(const std::string& cover);
    const char* coverCodec;
    int videoCount;
    const char* frameSize; // the video's, never the cover's
};

class MediaProbeCoverArt : public testing::TestWithParam<CoverCase> {};

TEST_P(MediaProbeCoverArt, IsReportedAsTheCoverAndNeverAsTheVideo) {
    const CoverCase& source = GetParam();
    TempDir dir;
    const std::string cover = dir.File(source.coverFile);
    // One frame of 64x48, a size no video here has, so a cover mistaken for the video shows in the
    // frame size.
    ASSERT_TRUE(testsupport::MakeMediaFixture(
        {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=1:duration=1", "-frames:v", "1"}, cover));
    const std::string path = dir.File(source.fileName);
    ASSERT_TRUE(testsupport::MakeMediaFixture(source.args(cover), path));

    CMediaInfo info;
    ASSERT_EQ(CMediaProbe().Probe(path, info), 0);
    // A cover alone must not make a song look like a film: both the count and the list stay at the
    // number of real video streams, and the cover is found in m_covers.
    EXPECT_EQ(info.m_videoCount, source.videoCount);
    EXPECT_EQ(info.m_videoStreams.size(), static_cast<size_t>(source.videoCount));
    EXPECT_EQ(info.GetFrameSize(), source.frameSize);
    EXPECT_EQ(info.m_audioCount, 1);
    // Asked about a video that is not there, the record must answer 0 rather than fail.
    EXPECT_EQ(info.IsVideoDecodable(0), source.videoCount > 0 ? 1 : 0);
    ASSERT_EQ(info.m_covers.size(), 1u);
    EXPECT_EQ(info.m_covers.at(0)->m_codec, source.coverCodec);
    EXPECT_EQ(info.m_covers.at(0)->m_width, 64);
    EXPECT_EQ(info.m_covers.at(0)->m_height, 48);
    ExpectAgreesWithFfprobe(info, path);
}

// Makes the arguments for an audio file with a cover. The picture is copied, so its codec follows
// from the cover file: "mjpeg" for the JPEG and "png" for the PNG. The attached_pic mark is what
// sets it apart from an ordinary video stream.
std::vector<std::string> SoundWithCover(const std::string& cover, const char* audioCodec) {
    return Join({TONE,
                 {"-i", cover, "-map", "0:a", "-map", "1:v", "-c:a", audioCodec, "-c:v", "copy",
                  "-disposition:v:0", "attached_pic"}});
}

// Covers both ways a picture gets into a file here: as a stream marked attached_pic, and as a
// Matroska attachment.
INSTANTIATE_TEST_SUITE_P(
    Sources, MediaProbeCoverArt,
    testing::Values(
        CoverCase{"Mp3", "song.mp3", "cover.jpg",
                  [](const std::string& cover) { return SoundWithCover(cover, "libmp3lame"); },
                  "mjpeg", 0, ""},
        CoverCase{"Flac", "song.flac", "cover.png",
                  [](const std::string& cover) { return SoundWithCover(cover, "flac"); }, "png", 0,
                  ""},
        CoverCase{"M4a", "song.m4a", "cover.jpg",
                  [](const std::string& cover) { return SoundWithCover(cover, "aac"); }, "mjpeg", 0,
                  ""},
        // The cover comes after the video, where it once overwrote the video's size.
        CoverCase{"Mp4VideoWithCover", "film.mp4", "cover.jpg",
                  [](const std::string& cover) {
                      // The cover is the third stream of the file but the second video stream, so
                      // its options are addressed to v:1. It is copied while v:0 is encoded.
                      return Join({PICTURE,
                                   TONE,
                                   {"-i", cover, "-map", "0:v", "-map", "1:a", "-map", "2:v",
                                    "-c:v:0", "libx264", "-preset", "ultrafast", "-c:v:1", "copy",
                                    "-disposition:v:1", "attached_pic"}});
                  },
                  "mjpeg", 1, "160*120"},
        CoverCase{"MatroskaVideoWithCoverAttachment", "film.mkv", "cover.jpg",
                  [](const std::string& cover) {
                      // Here the picture is no mapped stream but an attachment. Its MIME type is
                      // what lets libavformat present it as an attached picture when the file is
                      // read, and the "s:t" options put that type on the attachment.
                      return Join({PICTURE,
                                   TONE,
                                   {"-attach", cover, "-metadata:s:t", "mimetype=image/jpeg",
                                    "-metadata:s:t", "filename=cover.jpg", "-c:v", "libx264",
                                    "-preset", "ultrafast", "-c:a", "flac"}});
                  },
                  "mjpeg", 1, "160*120"}),
    [](const testing::TestParamInfo<CoverCase>& info) { return info.param.name; });

// The first source fills the size, the aspect and a video stream; the second has sound only and
// gives no values to write over them. They are gone only if the probe clears the record itself.
// Each call uses a new CMediaProbe, so the record is all that the two have in common.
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

TEST(MediaProbe, ReusedRecordKeepsNoTurnTrackOrCoverOfTheEarlierSource) {
    TempDir dir;
    const std::string subtitles = dir.File("film.srt");
    testsupport::WriteTextFile(subtitles, "1\n00:00:00,000 --> 00:00:00,800\nHello\n\n");
    const std::string cover = dir.File("cover.jpg");
    ASSERT_TRUE(testsupport::MakeMediaFixture(
        {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=1:duration=1", "-frames:v", "1"}, cover));
    const std::string stored = dir.File("stored.mp4");
    // The order of the maps makes the cover the second video stream, behind the film and the
    // subtitles, so the options for v:1 reach it and those for v:0 reach the film.
    ASSERT_TRUE(testsupport::MakeMediaFixture(
        Join({PICTURE,
              {"-i", subtitles, "-i", cover},
              {"-map", "0:v", "-map", "1:s", "-map", "2:v"},
              {"-c:v:0", "libx264", "-preset", "ultrafast", "-c:v:1", "copy", "-c:s", "mov_text"},
              {"-disposition:v:1", "attached_pic"}}),
        stored));
    // ffmpeg 5.1 turns the tag into a display matrix only where it copies the stream.
    const std::string film = dir.File("film.mp4");
    // "-map 0" takes over every stream. Left to its own choice ffmpeg picks one stream of a kind,
    // and the cover would be lost. The tag goes to v:0 alone, so the cover is not turned.
    ASSERT_TRUE(testsupport::MakeMediaFixture(
        {"-i", stored, "-map", "0", "-c", "copy", "-metadata:s:v:0", "rotate=270"}, film));
    const std::string audio = dir.File("tone.mp3");
    ASSERT_TRUE(testsupport::MakeAudioOnly(audio, 1.0));

    CMediaInfo info;
    ASSERT_EQ(CMediaProbe().Probe(film, info), 0);
    // Proves that the record really holds a turn, a subtitle track and a cover before the second
    // probe; without that, the checks for empty fields would mean nothing.
    ASSERT_EQ(info.m_rotation, 90);
    ASSERT_EQ(info.m_subtitleStreams.size(), 1u);
    ASSERT_EQ(info.m_covers.size(), 1u);
    ASSERT_EQ(CMediaProbe().Probe(audio, info), 0);
    EXPECT_EQ(info.m_rotation, 0);
    EXPECT_EQ(info.m_storedWidth, 0);
    EXPECT_EQ(info.m_storedHeight, 0);
    EXPECT_EQ(info.GetStoredFrameSize(), "");
    EXPECT_TRUE(info.m_subtitleStreams.empty());
    EXPECT_TRUE(info.m_covers.empty());
    // The record is not merely emptied: it must hold the one track of the new source.
    EXPECT_EQ(info.m_audioStreams.size(), 1u);
}

// Sources the probe must refuse: each gets a result, never a hang, and the fallback duration.
struct RefusedCase {
    const char* name;
    const char* fileName;
    // Creates the source at the given path. It may put further files into the directory, as the
    // playlists do with their segment.
    void (*make)(const TempDir& dir, const std::string& path);
    // The accepted result. Cases with a single acceptable result repeat it in otherResult.
    int result;
    int otherResult; // libavformat may decide either way
};

// Leaves the path without a file, which is the whole point of the "Missing" case.
void MakeNothing(const TempDir&, const std::string&) {}

// Plain text under an .mp4 name, so the name promises a film that the content does not bear out.
void MakeTextFile(const TempDir&, const std::string& path) {
    testsupport::WriteTextFile(path, "These are notes, not a film.\n");
}

// Nothing ever writes to this pipe. A plain blocking open for reading waits until a writer
// appears, so a probe that opened it that way would hang the test.
void MakeFifo(const TempDir&, const std::string& path) {
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
}

// Real, playable video. If a playlist were followed, the probe would find a stream, so a refusal
// cannot be put down to a missing or broken segment.
void MakeSegment(const TempDir& dir) {
    ASSERT_TRUE(
        testsupport::MakeMediaFixture(Join({PICTURE, {"-f", "mpegts"}}), dir.File("segment.ts")));
}

// Well formed and pointing at an existing segment by the path that the directory gives for it, so
// the playlist itself is the sole ground for refusal.
void MakeLocalHlsPlaylist(const TempDir& dir, const std::string& path) {
    MakeSegment(dir);
    testsupport::WriteTextFile(path, "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\n" +
                                         dir.File("segment.ts") + "\n#EXT-X-ENDLIST\n");
}

// The segment is named without a directory, which the concat format resolves against the place of
// the list; both therefore have to lie in the same directory.
void MakeLocalConcatList(const TempDir& dir, const std::string& path) {
    MakeSegment(dir);
    testsupport::WriteTextFile(path, "ffconcat version 1.0\nfile segment.ts\n");
}

class MediaProbeRefused : public testing::TestWithParam<RefusedCase> {};

// Beyond the result, a refused source must still leave a usable record: the path that was asked
// for, the fallback duration and no streams.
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

// The text file is the one case with two accepted results, -1 and -2; the others must give -1.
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

// A listening socket on the loopback address acts as the remote server. Both playlists point at
// it, and if the probe followed either one, a connection would be left waiting on the socket.
TEST(MediaProbe, PlaylistNeverReachesTheNetwork) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    // The zeroed structure leaves the port at 0, which lets the system choose a free one, so tests
    // running side by side do not collide.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
    // From here on the kernel completes connections by itself and queues them, although the test
    // never calls accept. Without it a connection would be refused and leave no trace to look for.
    ASSERT_EQ(listen(listener, 4), 0);
    // Reads back the port the system chose. This has to follow bind, and the URL below has to
    // follow this; the port arrives in network byte order, hence ntohs.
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
    // One probe serves both playlists, with a new record for each, so the limit set above applies
    // to both.
    for (const std::string& playlist : {hls, concat}) {
        CMediaInfo info;
        EXPECT_EQ(probe.Probe(playlist, info), -1) << playlist;
    }
    // Checks without waiting: a timeout of 0 is enough because both probes have returned, and a
    // connection made during them would already be queued. A result of 0 means that nothing is.
    pollfd waiting{listener, POLLIN, 0};
    EXPECT_EQ(poll(&waiting, 1, 0), 0) << "the probe connected to " << url;
    close(listener);
}

// The source is a sound file that would probe well, so the -1 can come only from the limit, which
// is used up before the work begins. The record then looks like that of a refused source.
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
    // 1 << 40 is 1,099,511,627,776 bytes. The shift needs the wide type, as a 32-bit int cannot be
    // shifted by 40. A file system without sparse files or with a lower size limit reports it
    // through the error code, and the assertion gives its message.
    std::filesystem::resize_file(path, std::uintmax_t{1} << 40, error);
    ASSERT_FALSE(error) << "cannot make a sparse file here: " << error.message();
}

// Whether this process has the file open, as the probe has its source while it reads it.
bool IsOpenHere(const std::string& path) {
    // The links under /proc/self/fd hold resolved paths, so the path asked about is resolved as
    // well; otherwise a temporary directory reached through a symbolic link would never match. The
    // file must exist, as this form of canonical throws if it does not.
    const std::filesystem::path file = std::filesystem::canonical(path);
    std::error_code error;
    // Descriptors can come and go in other threads while the directory is read, so the loop
    // advances with the form that reports errors instead of throwing.
    for (std::filesystem::directory_iterator fd("/proc/self/fd", error), end; !error && fd != end;
         fd.increment(error)) {
        std::error_code linkError;
        // A descriptor closed in the meantime gives an error and an empty path, which does not
        // match. Links of sockets and pipes are not file paths and do not match either.
        if (std::filesystem::read_symlink(fd->path(), linkError) == file) {
            return true;
        }
    }
    return false;
}

// The stop flag is set up but stays false, so the end can come only from the 500 ms limit. That
// must give -1 and not the result for a stopped probe.
TEST(MediaProbe, StalledProbeEndsAtItsTimeLimitWithTheCannotOpenResult) {
    TempDir dir;
    const std::string path = dir.File("stalled.mpg");
    MakeStalledSource(path);
    // The probe gets the address of the flag, so it is declared first and outlives the probe.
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
    // Set after the result is stored, so the waiting thread can tell a probe that ended early from
    // one that is still reading.
    std::atomic<bool> ended{false};
    int result = 0;
    // The thread works on local variables of this test by reference, so it must be joined before
    // they go out of scope.
    std::thread prober([&] {
        result = probe.Probe(path, info);
        ended = true;
    });
    // Waiting until the file is open puts the stop inside the probe and not before it, which is a
    // case of its own. A probe that ends too early also ends the wait. These checks are EXPECTs on
    // purpose of the thread: an ASSERT would return here, and destroying a thread that was not
    // joined ends the whole process.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return ended || IsOpenHere(path); }));
    EXPECT_FALSE(ended) << "the probe ended before the stop";
    stop = true;
    // result and info are plain variables written by the other thread; they may be read only after
    // this join.
    prober.join();
    EXPECT_EQ(result, CMediaProbe::PROBE_STOPPED);
    EXPECT_EQ(info.m_duration, 300.0);
    EXPECT_TRUE(info.m_videoStreams.empty());
}

// Having a flag is not the same as being stopped: a flag that is false must leave the probe to its
// work, while one that is true ends it before any stream is recorded.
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
    // The same kind of missing file gives -1 without a stop, so PROBE_STOPPED here shows which of
    // the two reasons is reported.
    EXPECT_EQ(probe.Probe(dir.File("missing.mkv"), info), CMediaProbe::PROBE_STOPPED);
    EXPECT_EQ(info.m_duration, 300.0);
}

// "concat:" is also the prefix of an ffmpeg protocol that joins files. The name must still be
// opened as the file it is, and its one video stream found.
TEST(MediaProbe, NameWithAColonIsAPlainFile) {
    TempDir dir;
    const std::string path = dir.File("concat:clip.mkv");
    ASSERT_TRUE(testsupport::MakeVideoOnly(dir.File("clip.mkv"), 1.0));
    // The film is made under a plain name and then renamed, so the command that makes it never has
    // to deal with the colon.
    ASSERT_EQ(rename(dir.File("clip.mkv").c_str(), path.c_str()), 0);
    CMediaInfo info;
    EXPECT_EQ(CMediaProbe().Probe(path, info), 0);
    EXPECT_EQ(info.m_videoCount, 1);
}

// 0 when a codec without a libavcodec decoder becomes available once our registry has one.
int RegisterDecoderWithoutLibavcodecCounterpart() {
    // Static, so it stays valid for the rest of the process whatever the registry keeps of it. The
    // callbacks do nothing but return 0; this check needs the entry to exist, not to decode.
    static const CDecoderDescriptor descriptor{
        "TestBinData",
        AVMEDIA_TYPE_DATA,
        AV_CODEC_ID_BIN_DATA,
        0,
        [](CDecodingContext&) { return 0; },
        [](CDecodingContext&) { return 0; },
        [](CDecodingContext&, CDecodedPicture&, int&, const uint8_t*, int) { return 0; },
        0};
    // Has to be asked before Register. It shows that libavcodec alone does not provide this
    // decoder, without which a later "yes" would prove nothing.
    const bool before = CMediaProbe::HasDecoder(AV_CODEC_ID_BIN_DATA);
    CDecoderRegistry::GetInstance().Register(descriptor);
    // The && binds more tightly than the ?:, so 0 is returned only if the decoder was absent
    // before and present after. The value becomes the exit status of the child process.
    return !before && CMediaProbe::HasDecoder(AV_CODEC_ID_BIN_DATA) ? 0 : 1;
}

// Runs in a child process so that the registration does not outlive the test.
TEST(MediaProbeDeathTest, DecoderOfOurRegistryCountsAsAvailable) {
    // The child ends with the helper's result as its status, so a 0 passes the test. GoogleTest
    // runs suites whose names end in "DeathTest" first, before other tests here have started
    // threads.
    EXPECT_EXIT(std::exit(RegisterDecoderWithoutLibavcodecCounterpart()),
                testing::ExitedWithCode(0), "");
}

// The last check is the counterpart to the first two: with no codec there is no decoder, so a
// HasDecoder that always said yes would fail.
TEST(MediaProbe, LibavcodecDecodersAreAvailable) {
    EXPECT_TRUE(CMediaProbe::HasDecoder(AV_CODEC_ID_H264));
    EXPECT_TRUE(CMediaProbe::HasDecoder(AV_CODEC_ID_MP3));
    EXPECT_FALSE(CMediaProbe::HasDecoder(AV_CODEC_ID_NONE));
}

} // namespace
