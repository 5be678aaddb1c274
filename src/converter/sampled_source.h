// The source that the samples of a run are taken from, as convert read it before the run.
#pragma once

#include <string>

struct CSampledSource {
    std::string m_strPath;    // the run's (first) input, a plain file name
    double m_dDuration = 0.0; // its playing time in seconds; 0 unknown
    double m_dStart = 0.0;    // the time its streams start at, from which ffmpeg's -ss counts
};
