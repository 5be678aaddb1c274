// How fast an encoder takes frames once it runs steadily, read from ffmpeg's status lines and
// the second each came. An encoder first fills its pipeline (x264's lookahead and frame
// threads, libvpx's lag) with frames as fast as they are decoded, and gives its last frames
// out only at the end; between, each frame it takes waits for one to be done. Used by the
// estimate to time one window of the source.
#pragma once

#include <string>
#include <vector>

class CEncodePace {
public:
    // dSeconds: when line came, after ffmpeg started; lines that are no status line are passed
    // over.
    void AddLine(double dSeconds, const std::string& line);

    // The frames given to the encoder by the last status line.
    long long GetFrames() const;
    // Wall seconds a frame at the steady pace: over the status lines after the first output
    // reached the file (the pipeline is full) and before the last frame went in; a muxer that
    // writes its header at once (WebM, Matroska) shows output while the pipeline still fills,
    // so there the lines count from the end of the fill on. Where fewer than two such lines
    // came: if the time after the last frame went in is longer than the frames took to go in,
    // the encoder held them all and worked at the end, so that time over all the frames; else
    // over the lines of the second half of the frames. 0 where none of these can be read.
    double SecondsPerFrame() const;

private:
    // A pipeline's fill takes frames far faster than the encoder does once it is full: more
    // than this many times the lines' median pace. libvpx's 25 frames of lag go in within one
    // line of 0.05 s, against 6 or 7 frames a line afterwards (a talking head at 720p).
    static constexpr double FILL_RATE_FACTOR = 2.0;

    struct CPoint {
        double m_dSeconds = 0.0;
        long long m_llFrames = 0;
        long long m_llKilobytes = 0;
    };

    // When the fill ended among taking's first half of lines: the line after the last that
    // took frames FILL_RATE_FACTOR times as fast as the median; 0 where none did.
    static double FilledBy(const std::vector<CPoint>& taking);

    std::vector<CPoint> m_points; // one a status line with a frame count, in the order they came
};
