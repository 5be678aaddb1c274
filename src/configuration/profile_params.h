// The typed parameters of one profile for one conversion, filled from the profile's name/value
// list. The conversion start fills one on its stack; the command-line builder reads it.
#pragma once

#include "configuration/param_pair.h"
#include "configuration/track_request.h"
#include "platform/trim.h"

#include <string>
#include <utility>

// What kind of output a profile produces; 0 means no profile was loaded.
enum ProfileType {
    PROFILE_TYPE_NONE = 0,
    PROFILE_TYPE_VIDEOONLY = 1,
    PROFILE_TYPE_AUDIO = 2,
    PROFILE_TYPE_VIDEO = 3,
    PROFILE_TYPE_PICTURE = 4,
};

// How an Avisynth script would open the source.
enum AvsSourceMode {
    AVS_SOURCE_DEFAULT = 0,
    AVS_SOURCE_DIRECTSHOW = 1,
    AVS_SOURCE_NONE = 2,
    AVS_SOURCE_FFMPEG = 3,
};

// Where a run's video quality comes from: the profile's own value, or a search of the source's
// samples for the highest crf that still looks right (automatic quality).
enum QualityChoice {
    QUALITY_PROFILE = 0,
    QUALITY_AUTO = 1,
};

// Lower-cases the type text; "audio", "picture", "videoonly" keep their text, anything else
// (empty included) becomes "video".
std::pair<std::string, ProfileType> NormaliseProfileType(const std::string& text);
AvsSourceMode ParseAvsSource(const std::string& text);

class CProfileParams {
public:
    // Sets every key-driven field from list and copies the type; leaves the rename and subtitle
    // fields untouched.
    void Fill(const std::string& typeText, ProfileType typeCode, const CParamList& list);

    std::string m_type;
    ProfileType m_typeCode = PROFILE_TYPE_NONE;
    std::string m_extension;
    std::string m_audioFormat;
    std::string m_audioBitrate;
    std::string m_audioFrequency;
    std::string m_audioChannels;
    std::string m_audioVolume;
    std::string m_videoCompression;
    std::string m_videoBitrate;
    std::string m_frameRate;
    std::string m_aspect;
    std::string m_frameSize;
    std::string m_resizeMethod;
    std::string m_level;
    std::string m_coder;
    std::string m_format;
    bool m_disableAudio = false;
    int m_disableVideo = 0;
    bool m_sameQuality = false;
    std::string m_interlace;
    std::string m_vtag;
    std::string m_pass;
    std::string m_additional;
    std::string m_renamePostfix;
    AvsSourceMode m_avsSource = AVS_SOURCE_DEFAULT;
    bool m_avsConvertFps = false;
    std::string m_avsFps;
    bool m_renameIfExists = false;
    bool m_subtitleOn = false;
    int m_subtitleKind = 0;
    std::string m_subtitlePath;
    int m_nThreads = 0; // threads the converter may use; 0 lets ffmpeg choose (one run alone)
    QualityChoice m_quality = QUALITY_PROFILE;
    CTrackRequest m_tracks;    // the audio and subtitle tracks the user asked for
    CTrim m_trim;              // the part of the source a run converts; the whole by default
    long long m_llMaxSize = 0; // bytes the output may take at most; 0: no limit
};
