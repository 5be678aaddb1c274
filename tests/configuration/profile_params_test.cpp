#include "configuration/profile_params.h"

#include <gtest/gtest.h>

namespace {

TEST(ProfileParamsFill, CopiesEveryKeyVerbatimWhateverTheLetterCaseOfItsName) {
    const CParamList list = {
        {"EXTENSION", "mp4"},
        {"AudioFormat", "aac"},
        {"AUDIOBITRATE", "128k"},
        {"audiofrequency", "44100"},
        {"audiochannels", "2"},
        {"audiovolume", "256"},
        {"videocompression", "mpeg4"},
        {"videobitrate", "768k"},
        {"framerate", "Original"},
        {"aspect", "16:9"},
        {"framesize", "320*240"},
        {"resizemethod", "2"},
        {"level", "30"},
        {"coder", "1"},
        {"format", "mp4"},
        {"interlace", "1"},
        {"vtag", "XVID"},
        {"pass", "2"},
        {"additional", " -g 250 "},
        {"avisynth_fps", "25"},
    };
    CProfileParams params;
    params.Fill("video", PROFILE_TYPE_VIDEO, list);

    EXPECT_EQ(params.m_extension, "mp4");
    EXPECT_EQ(params.m_audioFormat, "aac");
    EXPECT_EQ(params.m_audioBitrate, "128k");
    EXPECT_EQ(params.m_audioFrequency, "44100");
    EXPECT_EQ(params.m_audioChannels, "2");
    EXPECT_EQ(params.m_audioVolume, "256");
    EXPECT_EQ(params.m_videoCompression, "mpeg4");
    EXPECT_EQ(params.m_videoBitrate, "768k");
    EXPECT_EQ(params.m_frameRate, "Original");
    EXPECT_EQ(params.m_aspect, "16:9");
    EXPECT_EQ(params.m_frameSize, "320*240");
    EXPECT_EQ(params.m_resizeMethod, "2");
    EXPECT_EQ(params.m_level, "30");
    EXPECT_EQ(params.m_coder, "1");
    EXPECT_EQ(params.m_format, "mp4");
    EXPECT_EQ(params.m_interlace, "1");
    EXPECT_EQ(params.m_vtag, "XVID");
    EXPECT_EQ(params.m_pass, "2");
    EXPECT_EQ(params.m_additional, " -g 250 ");
    EXPECT_EQ(params.m_avsFps, "25");
    EXPECT_EQ(params.m_type, "video");
    EXPECT_EQ(params.m_typeCode, PROFILE_TYPE_VIDEO);
}

TEST(ProfileParamsFill, TakesTheFirstOfTwoEntriesWithTheSameName) {
    CProfileParams params;
    params.Fill("video", PROFILE_TYPE_VIDEO, {{"format", "mp4"}, {"FORMAT", "avi"}});
    EXPECT_EQ(params.m_format, "mp4");
}

TEST(ProfileParamsFill, AnEmptyListGivesDefaults) {
    CProfileParams params;
    params.Fill("video", PROFILE_TYPE_VIDEO, {});
    EXPECT_EQ(params.m_audioBitrate, "");
    EXPECT_EQ(params.m_frameSize, "");
    EXPECT_FALSE(params.m_disableAudio);
    EXPECT_EQ(params.m_disableVideo, 0);
    EXPECT_FALSE(params.m_sameQuality);
    EXPECT_FALSE(params.m_avsConvertFps);
    EXPECT_EQ(params.m_avsSource, AVS_SOURCE_NONE);
}

TEST(ProfileParamsFill, ReadsFlagsAndLeavesTheCallersFieldsAlone) {
    CProfileParams params;
    params.m_renamePostfix = "_new";
    params.m_renameIfExists = true;
    params.m_subtitlePath = "/subs.srt";
    params.Fill("video", PROFILE_TYPE_VIDEO,
                {{"isdisableaudio", "1"},
                 {"isdisablevideo", "true"},
                 {"isameq", "yes"},
                 {"avisynth_convertfps", "on"},
                 {"useavisynth", "FFmpegSource"}});
    EXPECT_TRUE(params.m_disableAudio);
    EXPECT_EQ(params.m_disableVideo, 1);
    EXPECT_TRUE(params.m_sameQuality);
    EXPECT_TRUE(params.m_avsConvertFps);
    EXPECT_EQ(params.m_avsSource, AVS_SOURCE_FFMPEG);
    EXPECT_EQ(params.m_renamePostfix, "_new");
    EXPECT_TRUE(params.m_renameIfExists);
    EXPECT_EQ(params.m_subtitlePath, "/subs.srt");
}

TEST(ProfileParamsFill, AnAudioProfileNeverWritesVideo) {
    const auto [text, code] = NormaliseProfileType("Audio");
    CProfileParams params;
    params.Fill(text, code, {{"isdisablevideo", "false"}});
    EXPECT_EQ(params.m_type, "audio");
    EXPECT_EQ(params.m_typeCode, PROFILE_TYPE_AUDIO);
    EXPECT_EQ(params.m_disableVideo, 1);

    CProfileParams unnormalised;
    unnormalised.Fill("AUDIO", PROFILE_TYPE_AUDIO, {{"isdisablevideo", "0"}});
    EXPECT_EQ(unnormalised.m_disableVideo, 1);
}

TEST(ProfileType, NormalisesTextAndCode) {
    const struct {
        const char* text;
        const char* normalised;
        ProfileType code;
    } cases[] = {
        {"", "video", PROFILE_TYPE_VIDEO},
        {"video", "video", PROFILE_TYPE_VIDEO},
        {"slideshow", "video", PROFILE_TYPE_VIDEO},
        {"Audio", "audio", PROFILE_TYPE_AUDIO},
        {"VIDEOONLY", "videoonly", PROFILE_TYPE_VIDEOONLY},
        {"PICTURE", "picture", PROFILE_TYPE_PICTURE},
    };
    for (const auto& c : cases) {
        const auto [text, code] = NormaliseProfileType(c.text);
        EXPECT_EQ(text, c.normalised) << c.text;
        EXPECT_EQ(code, c.code) << c.text;
    }
}

TEST(AvsSourceMode, ParsesTheThreeNamesInAnyLetterCase) {
    const struct {
        const char* text;
        AvsSourceMode mode;
    } cases[] = {
        {"ffmpegsource", AVS_SOURCE_FFMPEG},
        {"FFMPEGSOURCE", AVS_SOURCE_FFMPEG},
        {"DirectShowSource", AVS_SOURCE_DIRECTSHOW},
        {"Default", AVS_SOURCE_DEFAULT},
        {"", AVS_SOURCE_NONE},
        {"none", AVS_SOURCE_NONE},
        {" default", AVS_SOURCE_NONE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseAvsSource(c.text), c.mode) << "'" << c.text << "'";
    }
}

} // namespace
