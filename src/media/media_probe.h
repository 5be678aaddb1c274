// Opens a source file with libavformat and describes it in a CMediaInfo: playing time, overall
// bit rate, the picture's size, aspect and turn as displayed, one record per video, audio and
// subtitle stream, and the cover art. The conversion start calls it once per run, and
// `brimvale-cli probe` to show a source.
#pragma once

#include "media/media_info.h"

#include <atomic>
#include <chrono>
#include <string>

extern "C" {
#include <libavcodec/codec_id.h>
}

class CMediaProbe {
public:
    static constexpr double UNKNOWN_DURATION = 300.0;
    static constexpr std::chrono::milliseconds DEFAULT_TIME_LIMIT{20000};
    static constexpr int PROBE_STOPPED = -3;

    // 0 probed; -1 the file cannot be opened (also a playlist, a file that is not a regular
    // file, or a probe that ran past the time limit); -2 its stream information cannot be read;
    // PROBE_STOPPED the stop flag was set before or during the probe. On failure the duration
    // is 300 s.
    int Probe(const std::string& sourcePath, CMediaInfo& info) const;

    // A probe that runs longer is ended with -1, so a stalled file cannot freeze the caller.
    void SetTimeLimit(std::chrono::milliseconds limit) { m_timeLimit = limit; }

    // Once *pStop is true, a probe ends at once with PROBE_STOPPED, so a Stop or a Ctrl-C need
    // not wait for the time limit; another thread may set it. Null (the default) watches none.
    // The flag must outlive every probe that watches it.
    void SetStopFlag(const std::atomic<bool>* pStop) { m_pStop = pStop; }

    // libavcodec's own decoders first, then the ones in our decoder registry.
    static bool HasDecoder(AVCodecID codecId);

private:
    std::chrono::milliseconds m_timeLimit = DEFAULT_TIME_LIMIT;
    const std::atomic<bool>* m_pStop = nullptr;
};
