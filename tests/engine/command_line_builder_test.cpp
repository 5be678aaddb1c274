/*
 * Compares the converter command lines that CCommandLineBuilder builds with expected ones, as
 * display text, as an argument list or both. Clip() describes a source in memory, Profile() turns
 * key and value pairs into CProfileParams, and a test adjusts either before it calls
 * BuildCommandLine. The destination goes in by reference and may come back renamed, so the tests
 * hand over a fresh string for each command that could change it. Expected() puts the constant
 * parts around the options under test: the quoted converter and source, the metadata options and
 * the quoted destination. The fixture sets BRIMVALE_APP_DIR so that the converter path is known.
 * Most tests are tables whose failure messages tell which case went wrong.
 */
#include "engine/command_line_builder.h"
#include "platform/file_util.h"

#include "support/scoped_env.h"
#include "support/test_support.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

using testsupport::TempDir;
using testsupport::WriteTextFile;

// CONVERTER must stay APP_DIR plus "/convert", because the builder derives the converter path from
// the folder that SetUp puts into the environment.
const char* const APP_DIR = "/opt/brim";
const char* const CONVERTER = "/opt/brim/convert";
const char* const KEEP_METADATA = "-map_metadata 0 -map_chapters 0";

// The stream and the count are separate fields and have to change together, as they do when a test
// takes the video away. The frame rate is a fraction, so 30000/1001 can be given exactly.
void AddVideo(CMediaInfo& media, double dBitrate, int nRateNum, int nRateDen) {
    auto stream = std::make_unique<CVideoStreamInfo>();
    stream->m_decodable = 1;
    stream->m_bitrate = dBitrate;
    stream->m_frameRateNum = nRateNum;
    stream->m_frameRateDen = nRateDen;
    media.m_videoStreams[0] = std::move(stream);
    media.m_videoCount = 1;
}

void AddAudio(CMediaInfo& media, double dBitrate, int nSampleRate, int nChannels) {
    auto stream = std::make_unique<CAudioStreamInfo>();
    stream->m_decodable = 1;
    stream->m_bitrate = dBitrate;
    stream->m_sampleRate = nSampleRate;
    stream->m_channels = nChannels;
    // This index comes back in the command: 1 gives "-map 0:1", and the cases that move the sound
    // to index 0 expect "-map 0:0".
    stream->m_streamIndex = 1;
    media.m_audioStreams[0] = std::move(stream);
    media.m_audioCount = 1;
}

// 720x576 with pixel aspect 16:15 at 25 frames per second, stereo 44100 Hz at 192000 bit/s.
CMediaInfo Clip(const std::string& path = "/videos/clip.mpg") {
    CMediaInfo media;
    media.m_sourcePath = path;
    media.m_width = 720;
    media.m_height = 576;
    // With this pixel aspect the picture is shown 720 * 16 / 15 = 768 wide and 576 high, which is
    // 4:3. It therefore fills a 320*240 frame without bars.
    media.m_pixelAspectNum = 16;
    media.m_pixelAspectDen = 15;
    AddVideo(media, 800000.0, 25, 1);
    AddAudio(media, 192000.0, 44100, 2);
    return media;
}

// The type text is normalised first, and Fill gets both results, text and code. A list needs only
// the keys under test. Leaving a key out does not always leave its option out: without
// audiochannels and audiofrequency, Clip() still gives "-ac 2 -ar 44100".
CProfileParams Profile(const std::string& type, const CParamList& list) {
    const auto [text, code] = NormaliseProfileType(type);
    CProfileParams params;
    params.Fill(text, code, list);
    return params;
}

// The streams the converter maps for Clip(): the picture, the picture and the sound, the sound.
const std::string VIDEO_MAP = "-map 0:V:0";
// The sound is mapped by its index in the source, whereas "0:V:0" takes the first video stream
// that is not an attached picture. The disposition counts output streams, so it stays "a:0"
// whatever the source index is.
const std::string AUDIO_MAP = "-map 0:1 -disposition:a:0 default";
const std::string BOTH_MAPS = VIDEO_MAP + " " + AUDIO_MAP;

// The converter path is the application folder's, which the tests fix.
class CommandLineBuilder : public ::testing::Test {
protected:
    void SetUp() override { m_env.Set("BRIMVALE_APP_DIR", APP_DIR); }

    // Every output but a picture keeps the source's metadata and chapters.
    static std::string Expected(const std::string& source, const std::string& middle,
                                const std::string& destination) {
        // Paths are put between quotes without any change to their content, so a quote inside a
        // path appears as it is. The exact arguments are in m_args.
        return "\"" + std::string(CONVERTER) + "\" -i \"" + source + "\" " + KEEP_METADATA + " " +
               middle + " \"" + destination + "\"";
    }

private:
    ScopedEnv m_env;
};

// Each group of settings takes part once. "original" turns the source's 25/1 into 25.000, and the
// default aspect becomes the frame's own 320:240. Resize method 2 adds no padding because the 4:3
// picture fits the frame exactly, and interlace 0 adds no option.
TEST_F(CommandLineBuilder, VideoProfileWorkedExample) {
    const CMediaInfo media = Clip();
    const CProfileParams params = Profile("video", {{"audiobitrate", "128k"},
                                                    {"audiochannels", "2"},
                                                    {"audiofrequency", "44100"},
                                                    {"audioformat", "aac"},
                                                    {"videobitrate", "768k"},
                                                    {"videocompression", "mpeg4"},
                                                    {"framerate", "original"},
                                                    {"aspect", "default"},
                                                    {"framesize", "320*240"},
                                                    {"resizemethod", "2"},
                                                    {"interlace", "0"},
                                                    {"format", "mp4"}});
    std::string destination = "/out/clip.mp4";
    const CCommandLine command = CCommandLineBuilder::BuildCommandLine(media, destination, params);

    EXPECT_EQ(command.m_strText,
              Expected("/videos/clip.mpg",
                       BOTH_MAPS +
                           " -ab 128k -ac 2 -ar 44100 -acodec aac -b 768k -vcodec mpeg4 -r 25.000 "
                           "-aspect 320:240 -s 320*240 -f mp4 -y",
                       "/out/clip.mp4"));
    // The same command cut into arguments: the converter comes first, the quotes are gone, and
    // each option and its value are separate entries.
    const std::vector<std::string> args = {CONVERTER,
                                           "-i",
                                           "/videos/clip.mpg",
                                           "-map_metadata",
                                           "0",
                                           "-map_chapters",
                                           "0",
                                           "-map",
                                           "0:V:0",
                                           "-map",
                                           "0:1",
                                           "-disposition:a:0",
                                           "default",
                                           "-ab",
                                           "128k",
                                           "-ac",
                                           "2",
                                           "-ar",
                                           "44100",
                                           "-acodec",
                                           "aac",
                                           "-b",
                                           "768k",
                                           "-vcodec",
                                           "mpeg4",
                                           "-r",
                                           "25.000",
                                           "-aspect",
                                           "320:240",
                                           "-s",
                                           "320*240",
                                           "-f",
                                           "mp4",
                                           "-y",
                                           "/out/clip.mp4"};
    EXPECT_EQ(command.m_args, args);
    // No renaming was asked for, so the caller's string comes back unchanged.
    EXPECT_EQ(destination, "/out/clip.mp4");
}

// An "original" bit rate is the source's own, written in bits as 192000 and not as 192k. An audio
// profile maps no picture from this source and adds -vn after the audio options.
TEST_F(CommandLineBuilder, AudioProfileWorkedExample) {
    const CMediaInfo media = Clip();
    const CProfileParams params = Profile(
        "audio", {{"audioformat", "libmp3lame"}, {"audiobitrate", "original"}, {"format", "mp3"}});
    std::string destination = "/out/clip.mp3";
    EXPECT_EQ(CCommandLineBuilder::BuildCommandLine(media, destination, params).m_strText,
              Expected("/videos/clip.mpg",
                       AUDIO_MAP + " -ab 192000 -ac 2 -ar 44100 -acodec libmp3lame -vn -f mp3 -y",
                       "/out/clip.mp3"));
}

// The changeSource function is applied to a fresh Clip(), the list goes through Profile(), and the
// expected text is maps, a space and middle. Both halves are compared exactly, so a case fixes the
// order of the options as well as their values.
struct OptionCase {
    const char* name;
    const char* type;
    CParamList list;
    std::function<void(CMediaInfo&)> changeSource;
    std::string maps;
    const char* middle;
};

TEST_F(CommandLineBuilder, OptionRules) {
    // The count has to be cleared with the streams, or the two would contradict each other.
    const auto noAudio = [](CMediaInfo& media) {
        media.m_audioStreams.clear();
        media.m_audioCount = 0;
    };
    const auto noVideo = [](CMediaInfo& media) {
        media.m_videoStreams.clear();
        media.m_videoCount = 0;
    };
    // A width of 0 stands for an unknown picture size.
    const auto sizeUnknown = [](CMediaInfo& media) { media.m_width = 0; };
    const auto zeroVideoBitrate = [](CMediaInfo& media) { media.m_videoStreams[0]->m_bitrate = 0; };
    // A denominator of 0 means that the rate is unknown. The option is then left out, since there
    // is no fraction to work out.
    const auto rateUnknown = [](CMediaInfo& media) { media.m_videoStreams[0]->m_frameRateDen = 0; };
    const auto unchanged = [](CMediaInfo&) {};

    // Audio values are matched with their letter case: "default" adds no option of its own, while
    // "Default" and "Original" are passed on as values. Video values ignore case: "Default" is
    // dropped, "SameQ" gives -sameq and "ORIGINAL" gives 25.000. An "original" value that the
    // source does not know leaves its option out. Deinterlacing needs both a frame size in the
    // profile and a known source size. The free text of "additional" stands after the audio
    // options and before -vtag, -pass and the video codec; -f, -coder and -level follow -vn, and
    // -y comes last.
    const OptionCase cases[] = {
        {"audio profile never writes video",
         "audio",
         {{"videobitrate", "768k"}, {"framesize", "320*240"}, {"isdisablevideo", "0"}},
         unchanged,
         AUDIO_MAP,
         "-ac 2 -ar 44100 -vn -y"},
        {"source without audio",
         "video",
         {{"audiobitrate", "128k"}, {"audioformat", "aac"}},
         noAudio,
         VIDEO_MAP,
         "-an -y"},
        {"audio switched off",
         "video",
         {{"audiobitrate", "128k"}, {"isdisableaudio", "1"}},
         unchanged,
         VIDEO_MAP,
         "-an -y"},
        {"source without video",
         "video",
         {{"videobitrate", "768k"}},
         noVideo,
         AUDIO_MAP,
         "-ac 2 -ar 44100 -vn -y"},
        {"audio values keep their letter case",
         "video",
         {{"audiobitrate", "Default"}, {"videobitrate", "Default"}},
         unchanged,
         BOTH_MAPS,
         "-ab Default -ac 2 -ar 44100 -y"},
        {"audio default",
         "video",
         {{"audiobitrate", "default"}},
         unchanged,
         BOTH_MAPS,
         "-ac 2 -ar 44100 -y"},
        {"audio Original is a value",
         "video",
         {{"audiochannels", "Original"}, {"audiofrequency", "original"}},
         unchanged,
         BOTH_MAPS,
         "-ac Original -ar 44100 -y"},
        {"volume",
         "video",
         {{"audiovolume", "512"}},
         unchanged,
         BOTH_MAPS,
         "-ac 2 -ar 44100 -vol 512 -y"},
        {"volume original",
         "video",
         {{"audiovolume", "original"}},
         unchanged,
         BOTH_MAPS,
         "-ac 2 -ar 44100 -y"},
        {"video original bitrate",
         "video",
         {{"videobitrate", "Original"}},
         unchanged,
         BOTH_MAPS,
         "-ac 2 -ar 44100 -b 800000 -y"},
        {"video original bitrate of 0",
         "video",
         {{"videobitrate", "original"}},
         zeroVideoBitrate,
         BOTH_MAPS,
         "-ac 2 -ar 44100 -y"},
        {"same quality",
         "video",
         {{"videobitrate", "SameQ"}},
         unchanged,
         BOTH_MAPS,
         "-ac 2 -ar 44100 -sameq -y"},
        {"frame rate original in capitals",
         "video",
         {{"framerate", "ORIGINAL"}},
         unchanged,
         BOTH_MAPS,
         "-ac 2 -ar 44100 -r 25.000 -y"},
        {"frame rate original, unknown",
         "video",
         {{"framerate", "original"}},
         rateUnknown,
         BOTH_MAPS,
         "-ac 2 -ar 44100 -y"},
        {"given frame rate",
         "video",
         {{"framerate", "29.97"}},
         unchanged,
         BOTH_MAPS,
         "-ac 2 -ar 44100 -r 29.97 -y"},
        {"deinterlace",
         "video",
         {{"framesize", "original"}, {"interlace", "2"}, {"resizemethod", "1"}},
         unchanged,
         BOTH_MAPS,
         "-ac 2 -ar 44100 -s 720*576 -deinterlace -y"},
        {"interlaced encoding",
         "video",
         {{"framesize", "320*240"}, {"interlace", "1"}},
         unchanged,
         BOTH_MAPS,
         "-ac 2 -ar 44100 -s 320*240 -ilme -y"},
        {"deinterlace needs a frame size",
         "video",
         {{"interlace", "2"}},
         unchanged,
         BOTH_MAPS,
         "-ac 2 -ar 44100 -y"},
        {"deinterlace needs the source size",
         "video",
         {{"framesize", "320*240"}, {"interlace", "2"}},
         sizeUnknown,
         BOTH_MAPS,
         "-ac 2 -ar 44100 -s 320*240 -y"},
        {"container options follow -vn",
         "audio",
         {{"format", "mp3"}, {"coder", "1"}, {"level", "3"}, {"vtag", "XVID"}},
         unchanged,
         AUDIO_MAP,
         "-ac 2 -ar 44100 -vtag XVID -vn -f mp3 -coder 1 -level 3 -y"},
        {"additional after audio, before vtag and pass",
         "video",
         {{"additional", "-g 250"},
          {"vtag", "XVID"},
          {"pass", "1"},
          {"audioformat", "aac"},
          {"videocompression", "mpeg4"}},
         unchanged,
         BOTH_MAPS,
         "-ac 2 -ar 44100 -acodec aac -g 250 -vtag XVID -pass 1 -vcodec mpeg4 -y"},
    };
    for (const auto& c : cases) {
        // Built anew for each case, because changeSource alters the clip and must not affect the
        // next case.
        CMediaInfo media = Clip();
        c.changeSource(media);
        std::string destination = "/out/clip.mp4";
        EXPECT_EQ(CCommandLineBuilder::BuildCommandLine(media, destination, Profile(c.type, c.list))
                      .m_strText,
                  Expected("/videos/clip.mpg", c.maps + " " + c.middle, "/out/clip.mp4"))
            << c.name;
    }
}

// What the source is made of decides streams and sizes: the real video and a kept cover mapped,
// square pixels around an upright picture, an odd side cut for x264, a constant rate into FLV.
TEST_F(CommandLineBuilder, SourceShapesAndStreams) {
    // A song with a cover has no real video: the video list is empty, the size is 0, and the
    // picture is known only as a cover at index 1. The sound moves to index 0 so that the two do
    // not share a number.
    const auto song = [](CMediaInfo& media) {
        media.m_videoStreams.clear();
        media.m_videoCount = 0;
        media.m_width = 0;
        media.m_height = 0;
        auto cover = std::make_unique<CCoverArtInfo>();
        cover->m_streamIndex = 1;
        cover->m_codec = "mjpeg";
        media.m_covers[0] = std::move(cover);
        media.m_audioStreams[0]->m_streamIndex = 0;
    };
    // The real video lies at index 2, behind the sound and the cover. The expected map is still
    // "0:V:0", which skips the attached picture at index 1.
    const auto filmWithCover = [](CMediaInfo& media) {
        media.m_videoStreams[0]->m_streamIndex = 2;
        media.m_audioStreams[0]->m_streamIndex = 0;
        auto cover = std::make_unique<CCoverArtInfo>();
        cover->m_streamIndex = 1;
        cover->m_codec = "png";
        media.m_covers[0] = std::move(cover);
    };
    // The sides are given as the viewer sees them, 720 wide and 1280 high, and the rotation must
    // not swap them again. Swapped, the clip would fill the 1280*720 frame and need no bars.
    const auto upright = [](CMediaInfo& media) {
        media.m_width = 720;
        media.m_height = 1280;
        media.m_pixelAspectNum = 1;
        media.m_pixelAspectDen = 1;
        media.m_rotation = 90;
    };
    // Both sides are odd by one, so cutting a single row and a single column gives 640x480. Common
    // 4:2:0 video in x264 needs even sides.
    const auto odd = [](CMediaInfo& media) {
        media.m_width = 641;
        media.m_height = 481;
        media.m_pixelAspectNum = 1;
        media.m_pixelAspectDen = 1;
    };
    const auto unchanged = [](CMediaInfo&) {};
    // MP3 takes the cover: it is mapped before the sound, copied and marked as attached_pic, while
    // Ogg gets -vn. The upright clip scaled to 720 high is 720 * 720 / 1280 = 405 wide, made even
    // as 406. That leaves 1280 - 406 = 874 for the bars, and since half of it, 437, is odd, the
    // sides become 436 and 438. FLV gets -fps_mode cfr only if the output has video.
    const OptionCase cases[] = {
        {"a song keeps its cover in MP3",
         "audio",
         {{"format", "mp3"}},
         song,
         "-map 0:1 -map 0:0 -disposition:a:0 default",
         "-ac 2 -ar 44100 -c:v copy -disposition:v:0 attached_pic -f mp3 -y"},
        {"a song loses its cover in Ogg",
         "audio",
         {{"format", "ogg"}},
         song,
         "-map 0:0 -disposition:a:0 default",
         "-ac 2 -ar 44100 -vn -f ogg -y"},
        {"a film's real video, not its cover",
         "video",
         {{"format", "mp4"}},
         filmWithCover,
         "-map 0:V:0 -map 0:0 -disposition:a:0 default",
         "-ac 2 -ar 44100 -f mp4 -y"},
        {"an upright clip in a landscape frame",
         "video",
         {{"framesize", "1280*720"}, {"resizemethod", "2"}, {"videocompression", "libx264"}},
         upright,
         BOTH_MAPS,
         "-ac 2 -ar 44100 -vcodec libx264 -s 406*720 -padtop 0 -padbottom 0 -padleft 436 "
         "-padright 438 -padcolor 000000 -vf setsar=1 -y"},
        {"odd sides cut for x264",
         "video",
         {{"videocompression", "libx264"}},
         odd,
         BOTH_MAPS,
         "-ac 2 -ar 44100 -vcodec libx264 -cropbottom 1 -cropright 1 -y"},
        {"odd sides kept for MPEG-4",
         "video",
         {{"videocompression", "mpeg4"}},
         odd,
         BOTH_MAPS,
         "-ac 2 -ar 44100 -vcodec mpeg4 -y"},
        {"a constant frame rate into FLV",
         "video",
         {{"format", "flv"}, {"videocompression", "flv"}},
         unchanged,
         BOTH_MAPS,
         "-ac 2 -ar 44100 -vcodec flv -fps_mode cfr -f flv -y"},
        {"no frame rate option without video",
         "audio",
         {{"format", "flv"}},
         unchanged,
         AUDIO_MAP,
         "-ac 2 -ar 44100 -vn -f flv -y"},
    };
    for (const auto& c : cases) {
        CMediaInfo media = Clip();
        c.changeSource(media);
        std::string destination = "/out/clip.mp4";
        EXPECT_EQ(CCommandLineBuilder::BuildCommandLine(media, destination, Profile(c.type, c.list))
                      .m_strText,
                  Expected("/videos/clip.mpg", c.maps + " " + c.middle, "/out/clip.mp4"))
            << c.name;
    }
}

// "at most" follows the source's channels and sample rate up to a limit, within the rates the
// encoder takes, and gives fewer channels a proportionally lower bit rate.
TEST_F(CommandLineBuilder, AtMostFollowsTheSourceSound) {
    // With "at most 2", mono needs half of the stereo bit rate: 160k * 1 / 2 = 80k. Six channels
    // come down to 2 and keep the full 160k. The sample rate is first held to the limit, then
    // moved up to the next rate the encoder takes: 37800 becomes 44100 for aac. Where no such rate
    // remains within the limit, as for 88200 with libmp3lame, the result is 48000.
    const struct {
        const char* name;
        int sourceChannels; // 0: unknown
        int sourceRate;     // 0: unknown
        const char* encoder;
        // Scaling works on plain digits with an optional k or K, and the letter is kept as
        // written. Another form such as "0.5M" passes unchanged, and an empty value leaves -ab
        // out.
        const char* bitrate;
        // A fixed number such as "2" is used as it stands and switches the scaling off. The words
        // count only in small letters: "At most 2" is passed on as an ordinary value.
        const char* channels;
        const char* rate;
        const char* audio;
    } cases[] = {
        {"mono keeps mono at half the bit rate", 1, 44100, "aac", "160k", "at most 2",
         "at most 48000", "-ab 80k -ac 1 -ar 44100"},
        {"5.1 becomes stereo", 6, 48000, "aac", "160k", "at most 2", "at most 48000",
         "-ab 160k -ac 2 -ar 48000"},
        {"a rate the encoder refuses moves up", 2, 37800, "aac", "160k", "at most 2",
         "at most 48000", "-ab 160k -ac 2 -ar 44100"},
        {"a rate above the limit comes down to it", 2, 96000, "aac", "160k", "at most 2",
         "at most 48000", "-ab 160k -ac 2 -ar 48000"},
        {"nothing the encoder takes above the source", 2, 88200, "libmp3lame", "192k", "at most 2",
         "at most 48000", "-ab 192k -ac 2 -ar 48000"},
        {"a low rate the encoder takes", 1, 11025, "libmp3lame", "192k", "at most 2",
         "at most 48000", "-ab 96k -ac 1 -ar 11025"},
        {"Opus stays at its fixed rate", 1, 44100, "libopus", "128k", "at most 2", "48000",
         "-ab 64k -ac 1 -ar 48000"},
        {"the next Opus rate up", 2, 44100, "libopus", "128k", "at most 2", "at most 48000",
         "-ab 128k -ac 2 -ar 48000"},
        {"an encoder without a rate list takes any", 1, 37800, "libvorbis", "", "at most 2",
         "at most 48000", "-ac 1 -ar 37800"},
        {"an unknown encoder takes any", 2, 37800, "nosuchcodec", "", "at most 2", "at most 48000",
         "-ac 2 -ar 37800"},
        {"unknown source values give the limits", 0, 0, "aac", "160k", "at most 2", "at most 48000",
         "-ab 160k -ac 2 -ar 48000"},
        {"the source's bit rate is never scaled", 1, 44100, "libmp3lame", "original", "at most 2",
         "at most 48000", "-ab 96000 -ac 1 -ar 44100"},
        {"a bit rate in bits", 1, 44100, "aac", "128000", "at most 2", "at most 48000",
         "-ab 64000 -ac 1 -ar 44100"},
        {"capital K", 1, 44100, "aac", "160K", "at most 2", "at most 48000",
         "-ab 80K -ac 1 -ar 44100"},
        {"a bit rate in another form stays", 1, 44100, "aac", "0.5M", "at most 2", "at most 48000",
         "-ab 0.5M -ac 1 -ar 44100"},
        {"fixed channels keep the bit rate", 1, 44100, "aac", "160k", "2", "at most 48000",
         "-ab 160k -ac 2 -ar 44100"},
        {"the form is written in small letters", 1, 44100, "aac", "160k", "At most 2",
         "at most 48000", "-ab 160k -ac At most 2 -ar 44100"},
    };
    for (const auto& c : cases) {
        CMediaInfo media = Clip();
        CAudioStreamInfo& audio = *media.m_audioStreams[0];
        // The source's own rate is written in bits, so an expected 96000 can only come from
        // "original"; halving 192k gives 96k. If "original" were scaled for mono, the result would
        // be 48000.
        audio.m_bitrate = 96000.0;
        audio.m_channels = c.sourceChannels;
        audio.m_sampleRate = c.sourceRate;
        const CProfileParams params = Profile("audio", {{"audioformat", c.encoder},
                                                        {"audiobitrate", c.bitrate},
                                                        {"audiochannels", c.channels},
                                                        {"audiofrequency", c.rate}});
        std::string destination = "/out/clip.m4a";
        EXPECT_EQ(CCommandLineBuilder::BuildCommandLine(media, destination, params).m_strText,
                  Expected("/videos/clip.mpg",
                           AUDIO_MAP + " " + c.audio + " -acodec " + c.encoder + " -vn -y",
                           "/out/clip.m4a"))
            << c.name;
    }
}

// The window runs under the user's locale; ffmpeg refuses the "-r 25,000" of a German one.
TEST_F(CommandLineBuilder, TheSourceFrameRateKeepsItsPointUnderACommaLocale) {
    // The locale has to be in force before the command is built and stays so until this object
    // goes at the end of the test.
    const testsupport::ScopedCommaLocale commaLocale;
    if (!commaLocale.IsSet()) {
        GTEST_SKIP() << "localedef could not build de_DE.UTF-8";
    }
    // The fraction is divided and written with three decimals: 30000 / 1001 = 29.97003 gives
    // 29.970, and 15 / 2 gives 7.500. Zeros at the end are kept.
    const struct {
        int num;
        int den;
        const char* rate;
    } cases[] = {
        {25, 1, "25.000"},       {30000, 1001, "29.970"}, {24000, 1001, "23.976"},
        {60000, 1001, "59.940"}, {15, 2, "7.500"},
    };
    for (const auto& c : cases) {
        CMediaInfo media = Clip();
        media.m_videoStreams[0]->m_frameRateNum = c.num;
        media.m_videoStreams[0]->m_frameRateDen = c.den;
        std::string destination = "/out/clip.mp4";
        const CCommandLine command = CCommandLineBuilder::BuildCommandLine(
            media, destination, Profile("video", {{"framerate", "original"}}));
        const auto option = std::find(command.m_args.begin(), command.m_args.end(), "-r");
        // These two checks must stop the test, because the next line reads the argument after -r
        // and there would be none to read.
        ASSERT_NE(option, command.m_args.end()) << c.num << "/" << c.den;
        ASSERT_NE(option + 1, command.m_args.end()) << c.num << "/" << c.den;
        EXPECT_EQ(*(option + 1), c.rate) << c.num << "/" << c.den;
        // The spaces on both sides make the whole value match, so further digits behind the three
        // decimals would be noticed.
        EXPECT_NE(command.m_strText.find(std::string(" -r ") + c.rate + " "), std::string::npos)
            << command.m_strText;
    }
}

TEST_F(CommandLineBuilder, RenamesAnExistingOutputOfEveryKind) {
    // A new name is chosen only if the setting is on and the file exists. The postfix goes before
    // the extension, so movie.mp4 becomes movie_new.mp4. The last two rows each lack one condition
    // and keep the name.
    const struct {
        const char* type;
        bool renameIfExists;
        bool exists;
        const char* written;
    } cases[] = {
        {"video", true, true, "movie_new.mp4"},   {"audio", true, true, "movie_new.mp4"},
        {"Picture", true, true, "movie_new.mp4"}, {"video", false, true, "movie.mp4"},
        {"video", true, false, "movie.mp4"},
    };
    for (const auto& c : cases) {
        // A folder for each case, so that a movie.mp4 from an earlier row cannot trigger a rename
        // in the row that expects none.
        TempDir dir;
        if (c.exists) {
            WriteTextFile(dir.File("movie.mp4"), "x");
        }
        CProfileParams params = Profile(c.type, {});
        params.m_renameIfExists = c.renameIfExists;
        params.m_renamePostfix = "_new";
        std::string destination = dir.File("movie.mp4");
        const CCommandLine command =
            CCommandLineBuilder::BuildCommandLine(Clip(), destination, params);
        // The new name has to reach the caller through the reference as well as the command;
        // otherwise the caller would look for the output under the wrong name.
        EXPECT_EQ(destination, dir.File(c.written)) << c.type;
        EXPECT_EQ(command.m_args.back(), dir.File(c.written)) << c.type;
        // The -rename_postfix option checked below follows the setting and not the file: the last
        // row has no movie.mp4 and still expects it.
        EXPECT_TRUE(command.m_strText.ends_with(" \"" + dir.File(c.written) + "\"")) << c.type;
        // The converter keeps to the same rule if the name is taken by the time it is done.
        EXPECT_EQ(command.m_strText.find("-rename_postfix \"_new\" -y") != std::string::npos,
                  c.renameIfExists)
            << c.type;
    }
}

// The free name keeps the destination's own ending and stays in its folder, whatever a
// tampered catalogue's postfix holds.
TEST_F(CommandLineBuilder, TheFreeNameStaysBesideTheDestination) {
    // A name without a dot gets the postfix at its end. Of "/../../x" only the x reaches the name,
    // which gives moviex.mp4. Nothing is left of "..", so a number makes the name free:
    // movie(1).mp4.
    const struct {
        const char* destination;
        const char* postfix;
        const char* written;
    } cases[] = {
        {"noext", "_new", "noext_new"},
        {"movie.mp4", "/../../x", "moviex.mp4"},
        {"movie.mp4", "..", "movie(1).mp4"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        // The output lies one folder down, so a name that climbed out of sub would differ from the
        // expected path.
        ASSERT_TRUE(CFileUtil::CreateDirectories(dir.File("sub")));
        WriteTextFile(dir.File(std::string("sub/") + c.destination), "x");
        CProfileParams params = Profile("video", {});
        params.m_renameIfExists = true;
        params.m_renamePostfix = c.postfix;
        std::string destination = dir.File(std::string("sub/") + c.destination);
        const CCommandLine command =
            CCommandLineBuilder::BuildCommandLine(Clip(), destination, params);
        EXPECT_EQ(destination, dir.File(std::string("sub/") + c.written)) << c.postfix;
        EXPECT_EQ(command.m_args.back(), destination) << c.postfix;
    }
}

// Names are data: whatever a path holds, it reaches the converter as exactly one argument.
TEST_F(CommandLineBuilder, PathsStayOneArgumentWhateverTheyHold) {
    // Holds quotes, spaces, a command substitution and a semicolon. Splitting this path at spaces,
    // or handing it to a shell, would change the argument list.
    const std::string source = "/in/my \"clip\" $(touch x) ; rm -rf ~.mpg";
    // Starts like an option and contains several more. It still has to arrive whole, as the last
    // argument after the builder's own -y.
    const std::string output = "-y -f mp4 /tmp/evil `id`.mp4";
    std::string destination = output;
    const CCommandLine command =
        CCommandLineBuilder::BuildCommandLine(Clip(source), destination, Profile("audio", {}));
    const std::vector<std::string> args = {
        CONVERTER,       "-i",  source, "-map_metadata", "0",
        "-map_chapters", "0",   "-map", "0:1",           "-disposition:a:0",
        "default",       "-ac", "2",    "-ar",           "44100",
        "-vn",           "-y",  output};
    EXPECT_EQ(command.m_args, args);
    EXPECT_EQ(command.m_strText, Expected(source, AUDIO_MAP + " -ac 2 -ar 44100 -vn -y", output));
}

// Automatic quality is one flag for the converter; everything else stays as the profile says.
TEST_F(CommandLineBuilder, AutomaticQualityAsksTheConverterForIt) {
    // The profile brings a quality setting of its own, -crf 28, to show that automatic quality
    // adds its flag without removing what the profile asks for.
    const CParamList list = {{"videocompression", "libx264"}, {"additional", "-crf 28"}};
    std::string destination = "/out/clip.mp4";
    // The reference command comes from a profile whose quality was never set; the first case below
    // shows that this equals QUALITY_PROFILE.
    const CCommandLine plain =
        CCommandLineBuilder::BuildCommandLine(Clip(), destination, Profile("video", list));
    const struct {
        QualityChoice quality;
        bool bFlag;
    } cases[] = {{QUALITY_PROFILE, false}, {QUALITY_AUTO, true}};
    for (const auto& c : cases) {
        CProfileParams params = Profile("video", list);
        params.m_quality = c.quality;
        const CCommandLine command =
            CCommandLineBuilder::BuildCommandLine(Clip(), destination, params);
        std::vector<std::string> expected = plain.m_args;
        if (c.bFlag) {
            // The flag belongs directly before -y, which the search finds in the reference
            // arguments. All others keep their places.
            expected.insert(std::find(expected.begin(), expected.end(), "-y"), "-auto_quality");
        }
        EXPECT_EQ(command.m_args, expected) << c.quality;
        EXPECT_EQ(command.m_strText.find("-auto_quality") != std::string::npos, c.bFlag);
    }
}

TEST_F(CommandLineBuilder, ProfileValuesSplitAtSpacesAsTheConverterReadsThem) {
    // Spaces at the ends and double spaces inside "additional" must not produce empty arguments: "
    // -g  250 -bf 2 " gives exactly four. Any profile value is split this way, so "lib mp3"
    // becomes two arguments, while the output path with its space stays one.
    CProfileParams params = Profile(
        "audio",
        {{"additional", "  -g  250 -bf 2 "}, {"audioformat", "lib mp3"}, {"format", "mp3"}});
    std::string destination = "/out/a b.mp3";
    const CCommandLine command = CCommandLineBuilder::BuildCommandLine(Clip(), destination, params);
    const std::vector<std::string> args = {CONVERTER,
                                           "-i",
                                           "/videos/clip.mpg",
                                           "-map_metadata",
                                           "0",
                                           "-map_chapters",
                                           "0",
                                           "-map",
                                           "0:1",
                                           "-disposition:a:0",
                                           "default",
                                           "-ac",
                                           "2",
                                           "-ar",
                                           "44100",
                                           "-acodec",
                                           "lib",
                                           "mp3",
                                           "-g",
                                           "250",
                                           "-bf",
                                           "2",
                                           "-vn",
                                           "-f",
                                           "mp3",
                                           "-y",
                                           "/out/a b.mp3"};
    EXPECT_EQ(command.m_args, args);
    // The text keeps the free option text exactly as written.
    EXPECT_NE(command.m_strText.find("-acodec lib mp3   -g  250 -bf 2  -vn"), std::string::npos)
        << command.m_strText;
}

} // namespace

// A part of the source: a seek before the input, so ffmpeg starts there fast and exactly, and
// the part's length after it, where the sound, subtitles and chapters end with the picture.
TEST_F(CommandLineBuilder, APartSeeksBeforeTheInputAndLimitsTheOutput) {
    // One second in the unit of CTrim, so the cases can be written in seconds.
    constexpr int64_t S = CTrim::MICROSECONDS;
    // The option -t takes a length, not an end time: from 12.5 to 20 seconds gives "-ss 12.5" and
    // "-t 7.5". A start of 0 leaves -ss out, and NO_END leaves -t out. A picture output gets no
    // metadata or chapter options, so nothing of its own follows the input here.
    const struct {
        const char* name;
        CTrim trim;
        const char* type;
        // The text between the converter and -i; a seek placed there applies to the input.
        const char* before;
        const char* after;
    } cases[] = {
        {"whole", CTrim(), "audio", "", " -map_metadata 0 -map_chapters 0"},
        {"from", CTrim::FromStartEnd(90 * S, CTrim::NO_END), "audio", " -ss 90",
         " -map_metadata 0 -map_chapters 0"},
        {"between", CTrim::FromStartEnd(12 * S + S / 2, 20 * S), "audio", " -ss 12.5",
         " -t 7.5 -map_metadata 0 -map_chapters 0"},
        {"up to", CTrim::FromStartEnd(0, 4 * S + 250000), "audio", "",
         " -t 4.25 -map_metadata 0 -map_chapters 0"},
        {"a picture", CTrim::FromStartEnd(3 * S, CTrim::NO_END), "picture", " -ss 3", ""},
    };
    for (const auto& c : cases) {
        CProfileParams params = Profile(c.type, {});
        params.m_trim = c.trim;
        std::string destination = "/out/clip.m4a";
        const CCommandLine command =
            CCommandLineBuilder::BuildCommandLine(Clip(), destination, params);
        // Only the beginning of the command is compared, up to the space after the metadata
        // options. The stream maps and encoder options behind it are left to the other tests.
        const std::string head = "\"" + std::string(CONVERTER) + "\"" + c.before +
                                 " -i \"/videos/clip.mpg\"" + c.after + " ";
        EXPECT_TRUE(command.m_strText.starts_with(head)) << c.name << ": " << command.m_strText;
    }
}
