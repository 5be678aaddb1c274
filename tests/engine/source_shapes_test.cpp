// Sources as cameras, phones and music players write them, through the shipped profiles and the
// real converter: an upright phone clip keeps its shape, odd sizes reach encoders that refuse
// them made even, a cover picture is never the video, a variable frame rate gives timestamps
// every player reads.
#include "engine/convert_controller.h"
#include "engine/start_result.h"
#include "engine_app_fixture.h"
#include "media/media_info.h"
#include "media/media_probe.h"

#include <cstdlib>

namespace {

using testsupport::MakeMediaFixture;

class SourceShapes : public EngineAppTest {
protected:
    // The start's result; on a start, whether the run ended done.
    int Convert(const std::string& source, const std::string& profile, std::string& destination,
                bool& bDone) {
        CConvertController controller;
        const int started = controller.StartConversion(source, destination, profile, 1);
        bDone = false;
        if (started != START_OK) {
            return started;
        }
        CConvertTask* task = controller.GetTask();
        EXPECT_TRUE(WaitUntilFinished(*task));
        bDone = task->m_outcome.IsDone();
        EXPECT_TRUE(bDone) << profile << ": " << task->m_outcome.m_reason.ToEnglish();
        return started;
    }

    // Converts and expects the run done.
    std::string ConvertDone(const std::string& source, const std::string& profile,
                            const std::string& name) {
        std::string destination = m_media.File(name);
        bool bDone = false;
        EXPECT_EQ(Convert(source, profile, destination, bDone), START_OK) << profile;
        return bDone ? destination : "";
    }

    // A phone clip held upright: 1280x720 stored, a display matrix turning it a quarter.
    std::string MakeUprightPhoneClip() {
        const std::string stored = m_media.File("stored.mp4");
        const std::string upright = m_media.File("upright.mp4");
        // Debian's ffmpeg 5.1 writes the rotate tag of a remux as a matrix turning that many
        // degrees counterclockwise: 270 is the matrix of a phone clip recorded upright.
        const bool bMade =
            MakeMediaFixture({"-f", "lavfi", "-i", "testsrc=size=1280x720:rate=25:duration=1", "-f",
                              "lavfi", "-i", "sine=duration=1", "-c:v", "libx264", "-pix_fmt",
                              "yuv420p", "-c:a", "aac", "-shortest"},
                             stored) &&
            MakeMediaFixture({"-i", stored, "-c", "copy", "-metadata:s:v:0", "rotate=270"},
                             upright);
        return bMade ? upright : "";
    }

    // Three seconds of tone with a PNG front cover.
    std::string MakeSongWithCover(const std::string& name, const std::string& codec) {
        const std::string cover = m_media.File("cover.png");
        const std::string song = m_media.File(name);
        const bool bMade =
            MakeMediaFixture({"-f", "lavfi", "-i", "testsrc=size=64x64", "-frames:v", "1"},
                             cover) &&
            MakeMediaFixture({"-f", "lavfi", "-i", "sine=duration=3", "-i", cover, "-map", "0",
                              "-map", "1", "-c:a", codec, "-c:v", "copy", "-disposition:v:0",
                              "attached_pic"},
                             song);
        return bMade ? song : "";
    }
};

struct CPicture {
    int m_nWidth = 0;
    int m_nHeight = 0;
    std::string m_luma; // one byte a pixel, row by row
};

// The first frame's brightness as ffmpeg decodes it, through a PGM file.
CPicture FirstFrame(const std::string& path, const std::string& pgm) {
    CPicture picture;
    const testsupport::RunResult decoded = testsupport::Run(
        {"ffmpeg", "-v", "error", "-y", "-i", path, "-frames:v", "1", "-pix_fmt", "gray", pgm});
    const std::string bytes = testsupport::ReadTextFile(pgm);
    if (decoded.exitCode != 0 || !bytes.starts_with("P5\n")) {
        return picture;
    }
    char* end = nullptr;
    picture.m_nWidth = static_cast<int>(std::strtol(bytes.c_str() + 3, &end, 10));
    picture.m_nHeight = static_cast<int>(std::strtol(end, &end, 10));
    std::strtol(end, &end, 10); // the largest value
    picture.m_luma = bytes.substr(static_cast<size_t>(end + 1 - bytes.c_str()));
    return picture;
}

// The brightest pixel of column x.
int ColumnPeak(const CPicture& picture, int x) {
    int nPeak = 0;
    for (int y = 0; y < picture.m_nHeight; ++y) {
        const size_t offset = static_cast<size_t>(y) * picture.m_nWidth + x;
        nPeak =
            std::max(nPeak, static_cast<int>(static_cast<unsigned char>(picture.m_luma[offset])));
    }
    return nPeak;
}

// ffprobe's entries of the streams of a kind ("v"), or of every stream, one stream a line.
std::string Probe(const std::string& path, const std::string& entries,
                  const std::string& streams = "") {
    std::vector<std::string> args = {"ffprobe", "-v", "error"};
    if (!streams.empty()) {
        args.insert(args.end(), {"-select_streams", streams});
    }
    args.insert(args.end(), {"-show_entries", entries, "-of", "csv=p=0", path});
    return testsupport::Run(args).output;
}

TEST_F(SourceShapes, AnUprightPhoneClipGetsBarsInALandscapeFrame) {
    const std::string source = MakeUprightPhoneClip();
    ASSERT_FALSE(source.empty());
    const std::string output = ConvertDone(source, "MP4 H.264 720p (AAC)", "framed.mp4");
    ASSERT_FALSE(output.empty());
    EXPECT_EQ(Probe(output, "stream=width,height,sample_aspect_ratio", "v"), "1280,720,1:1\n");
    const CPicture frame = FirstFrame(output, m_media.File("framed.pgm"));
    ASSERT_EQ(frame.m_nWidth, 1280);
    ASSERT_EQ(frame.m_luma.size(), 1280u * 720u);
    // The upright picture is 405 of 1280 columns wide, in the middle; the rest is black.
    for (const int x : {0, 200, 420, 865, 1100, 1279}) {
        EXPECT_LE(ColumnPeak(frame, x), 20) << "column " << x;
    }
    for (const int x : {460, 640, 820}) {
        EXPECT_GT(ColumnPeak(frame, x), 100) << "column " << x;
    }
}

// A profile at the source's size and a picture profile show the clip upright, as a player does.
TEST_F(SourceShapes, AnUprightPhoneClipStaysUprightAtItsOwnSize) {
    const std::string source = MakeUprightPhoneClip();
    ASSERT_FALSE(source.empty());
    const struct {
        const char* profile;
        const char* name;
    } cases[] = {{"MP4 H.264", "own.mp4"}, {"PNG picture (first frame)", "first.png"}};
    for (const auto& c : cases) {
        const std::string output = ConvertDone(source, c.profile, c.name);
        ASSERT_FALSE(output.empty()) << c.profile;
        CMediaInfo media;
        ASSERT_EQ(CMediaProbe().Probe(output, media), 0) << c.profile;
        EXPECT_EQ(media.m_width, 720) << c.profile;
        EXPECT_EQ(media.m_height, 1280) << c.profile;
        EXPECT_EQ(media.m_rotation, 0) << c.profile;
    }
}

// Encoders that refuse odd sides get the source's picture without its odd last row or column;
// the others keep every pixel.
TEST_F(SourceShapes, OddSizesReachEveryMainProfile) {
    const struct {
        const char* size;
        const char* profile;
        const char* ext;
        const char* written; // width,height,pixel aspect
    } cases[] = {
        {"641x480", "MP4 H.264", "mp4", "640,480,1:1"},
        {"640x481", "MP4 H.265 (AAC)", "mp4", "640,480,1:1"},
        {"1365x767", "MKV H.264 (AAC)", "mkv", "1364,766,1:1"},
        {"101x37", "MOV H.264 (AAC)", "mov", "100,36,1:1"},
        {"101x37", "WMV 8 (WMA 2)", "wmv", "100,37,1:1"},
        {"641x480", "MP4 MPEG-4 Part 2 (AAC)", "mp4", "641,480,1:1"},
        {"101x37", "OGV Theora (Vorbis)", "ogv", "101,37,1:1"},
        {"641x480", "MP4 H.264 720p (AAC)", "mp4", "1280,720,1:1"},
    };
    for (const auto& c : cases) {
        const std::string source = m_media.File(std::string("odd-") + c.size + ".mkv");
        ASSERT_TRUE(MakeMediaFixture(
            {"-f", "lavfi", "-i", std::string("testsrc=size=") + c.size + ":duration=1", "-f",
             "lavfi", "-i", "sine=duration=1", "-c:v", "ffv1", "-shortest"},
            source));
        const std::string output =
            ConvertDone(source, c.profile, std::string("out-") + c.size + "." + c.ext);
        ASSERT_FALSE(output.empty()) << c.profile << " " << c.size;
        EXPECT_EQ(Probe(output, "stream=width,height,sample_aspect_ratio", "v"),
                  std::string(c.written) + "\n")
            << c.profile << " " << c.size;
        EXPECT_TRUE(testsupport::DecodesCleanly(output)) << c.profile << " " << c.size;
    }
}

TEST_F(SourceShapes, APictureTooSmallForTheEncoderIsRefusedBeforeTheStart) {
    const struct {
        const char* size;
        const char* profile;
    } cases[] = {{"2x2", "OGV Theora (Vorbis)"}, {"8x8", "MP4 H.265 (AAC)"}, {"1x1", "MP4 H.264"}};
    for (const auto& c : cases) {
        const std::string source = m_media.File(std::string("tiny-") + c.size + ".mkv");
        ASSERT_TRUE(MakeMediaFixture({"-f", "lavfi", "-i",
                                      std::string("testsrc=size=") + c.size + ":duration=1", "-c:v",
                                      "ffv1"},
                                     source));
        std::string destination = m_media.File("tiny.out");
        bool bDone = false;
        EXPECT_EQ(Convert(source, c.profile, destination, bDone), START_PICTURE_TOO_SMALL)
            << c.profile;
        EXPECT_EQ(DescribeStartResult(START_PICTURE_TOO_SMALL, source, c.profile).ToEnglish(),
                  "the picture of " + source + " is too small for the profile \"" + c.profile +
                      "\"");
    }
    EXPECT_EQ(testsupport::FileNamesIn(m_media.Path()).count("tiny.out"), 0u);
}

// A song's cover is no video: video profiles refuse the song, sound profiles keep the cover
// where their container holds one.
TEST_F(SourceShapes, ACoverPictureIsNeverTheVideo) {
    const std::string song = MakeSongWithCover("song.mp3", "libmp3lame");
    ASSERT_FALSE(song.empty());
    for (const char* profile : {"MP4 H.264", "Animated GIF (320 px wide, 10 fps)"}) {
        std::string destination = m_media.File("video.out");
        bool bDone = false;
        EXPECT_EQ(Convert(song, profile, destination, bDone), START_NO_VIDEO) << profile;
    }
    const struct {
        const char* profile;
        const char* name;
        const char* streams; // codec_type,attached_pic per stream
    } cases[] = {
        {"MP3 audio 192 kbit/s", "kept.mp3", "audio,0\nvideo,1\n"},
        {"AAC audio (M4A)", "kept.m4a", "audio,0\nvideo,1\n"},
        {"FLAC audio (lossless)", "kept.flac", "audio,0\nvideo,1\n"},
        {"Ogg Vorbis audio", "dropped.ogg", "audio,0\n"},
    };
    for (const auto& c : cases) {
        const std::string output = ConvertDone(song, c.profile, c.name);
        ASSERT_FALSE(output.empty()) << c.profile;
        EXPECT_EQ(Probe(output, "stream=codec_type:stream_disposition=attached_pic"), c.streams)
            << c.profile;
    }
}

// A camera's variable frame rate: 30 frames a second, then 15 as the light fades.
TEST_F(SourceShapes, AVariableFrameRateClipMakesAnFlvThatDecodesCleanly) {
    const std::string source = m_media.File("camera.mp4");
    ASSERT_TRUE(MakeMediaFixture({"-f",
                                  "lavfi",
                                  "-i",
                                  "testsrc=size=320x240:rate=30:duration=1.5",
                                  "-f",
                                  "lavfi",
                                  "-i",
                                  "testsrc=size=320x240:rate=15:duration=1.5",
                                  "-f",
                                  "lavfi",
                                  "-i",
                                  "sine=duration=3",
                                  "-filter_complex",
                                  "[0][1]concat=n=2:v=1:a=0,settb=1/90000[v]",
                                  "-map",
                                  "[v]",
                                  "-map",
                                  "2",
                                  "-fps_mode",
                                  "passthrough",
                                  "-enc_time_base:v",
                                  "1/90000",
                                  "-c:v",
                                  "libx264",
                                  "-pix_fmt",
                                  "yuv420p",
                                  "-c:a",
                                  "aac",
                                  "-video_track_timescale",
                                  "90000"},
                                 source));
    const std::string output = ConvertDone(source, "FLV Sorenson Spark (MP3)", "camera.flv");
    ASSERT_FALSE(output.empty());
    EXPECT_TRUE(testsupport::DecodesCleanly(output));
    // A constant rate: the frames' times in milliseconds, one step apart give or take rounding.
    const std::vector<std::string> times = testsupport::Words(Probe(output, "packet=pts", "v"));
    ASSERT_GT(times.size(), 10u);
    int nShortest = 1 << 30;
    int nLongest = 0;
    for (size_t i = 1; i < times.size(); ++i) {
        const int nStep = std::atoi(times[i].c_str()) - std::atoi(times[i - 1].c_str());
        nShortest = std::min(nShortest, nStep);
        nLongest = std::max(nLongest, nStep);
    }
    EXPECT_GT(nShortest, 0);
    EXPECT_LE(nLongest - nShortest, 1);
}

} // namespace
