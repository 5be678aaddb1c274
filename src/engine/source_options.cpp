#include "engine/source_options.h"

std::string CSourceOptions::BeforeInput(const CProfileParams& params) {
    return params.m_trim.GetStart() > 0 ? "-ss " + CTrim::FormatSeconds(params.m_trim.GetStart())
                                        : "";
}

std::string CSourceOptions::AfterInput(const CProfileParams& params) {
    std::string options;
    // On the output's side: ffmpeg then ends the sound, the subtitles and the chapters at the
    // same time as the picture (an input's -t leaves subtitles and chapters running past it).
    if (params.m_trim.HasEnd()) {
        options = "-t " + CTrim::FormatSeconds(params.m_trim.GetLength());
    }
    // Asked for by name, the global metadata keeps its creation_time too, which ffmpeg drops
    // when it copies metadata on its own. Every container keeps what it can hold of them.
    if (params.m_typeCode != PROFILE_TYPE_PICTURE) {
        options += std::string(options.empty() ? "" : " ") + "-map_metadata 0 -map_chapters 0";
    }
    return options;
}
