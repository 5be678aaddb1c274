// Which of a source's audio and subtitle tracks an output keeps, in which order and how: a pure
// function of the probed source, the profile's type and container and the user's request. The
// conversion start calls it to refuse a request the source cannot meet, the command-line builder
// for the converter's -map, -disposition, -metadata, -c:s and -burn_subtitles options. The
// picture's own -map is not among them: it stands before these.
#pragma once

#include "configuration/profile_params.h"
#include "media/media_info.h"

#include <string>
#include <vector>

struct CTrackPlan {
    int m_nResult = 0;                  // CTrackChoice::TRACKS_OK or why the request fails
    std::vector<int> m_audioTracks;     // the probe's audio track numbers, in output order
    std::vector<int> m_subtitleTracks;  // subtitle tracks kept as streams, in output order
    int m_nBurnTrack = -1;              // the subtitle track drawn into the picture; -1: none
    std::vector<std::string> m_options; // the converter's options, one word each
};

class CTrackChoice {
public:
    static constexpr int TRACKS_OK = 0;
    static constexpr int TRACKS_NO_AUDIO_TRACK = -1;    // the source has no track of that choice
    static constexpr int TRACKS_NO_SUBTITLE_TRACK = -2; // nothing to burn by that choice

    // userLanguage: the user's language as the language pack takes it from the locale ("de").
    static CTrackPlan Choose(const CMediaInfo& media, const CProfileParams& params,
                             const std::string& userLanguage);
    // Whether a track's language tag ("deu", "ger", "de") is the language wanted ("de", "deu").
    static bool IsLanguage(const std::string& trackLanguage, const std::string& wanted);
};
