// Which picture an output takes: the video (never a cover picture), or the cover a sound file
// keeps. The sound and subtitle tracks are CTrackChoice's. The command-line builder asks it once
// per run; it is a pure function of the probed record and the profile.
#pragma once

#include "configuration/profile_params.h"
#include "media/media_info.h"

#include <string>
#include <vector>

class CStreamMap {
public:
    static CStreamMap Choose(const CMediaInfo& media, const CProfileParams& params);

    // "-map 0:V:0" for the video ("V": a video stream that is no attached picture, the first as
    // the probe counts them), "-map 0:N" for a kept cover; empty when the output has no picture.
    std::vector<std::string> MapOptions() const;

    static constexpr int NONE = -1;
    int m_nVideo = NONE; // the file's stream index, as "-map 0:N" names it
    int m_nCover = NONE; // copied as the output's cover picture
};
