// Which of the source's streams an output takes, named as "-map 0:N" names them: the video (never
// a cover picture), the sound, and a cover a sound file keeps. The command-line builder asks it
// once per run; it is a pure function of the probed record and the profile.
#pragma once

#include "configuration/profile_params.h"
#include "media/media_info.h"

#include <string>
#include <vector>

class CStreamMap {
public:
    static CStreamMap Choose(const CMediaInfo& media, const CProfileParams& params);

    // "-map 0:N" for each chosen stream, video first; empty when ffmpeg's own choice takes the
    // same streams, so that ordinary sources keep their plain command line.
    std::vector<std::string> MapOptions() const;

    static constexpr int NONE = -1;
    int m_nVideo = NONE; // the file's stream index, as "-map 0:N" names it
    int m_nAudio = NONE;
    int m_nCover = NONE; // copied as the output's cover picture
    // ffmpeg's own choice could differ from ours: it takes the largest video stream, a cover
    // picture included. Without maps it also keeps a subtitle where the container takes one.
    bool m_bExplicit = false;
};
