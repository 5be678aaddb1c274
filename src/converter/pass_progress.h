// The progress of a run of several passes as one: each pass's status lines have their media
// time moved into the pass's share of the whole run, so the engine's bar goes from 0 to 100 %
// once over all passes and never back. Pure; convert's main filters ffmpeg's lines through it.
#pragma once

#include <string>

class CPassProgress {
public:
    // Lines pass as they are: a run of one pass.
    CPassProgress() = default;
    // dDuration: the run's playing time; the pass covers the share of the run from dFrom to
    // dTo (0..1) as its own media time goes from 0 to dDuration.
    CPassProgress(double dDuration, double dFrom, double dTo)
        : m_dDuration(dDuration), m_dFrom(dFrom), m_dTo(dTo) {}

    // line with the time of a status line ("time=00:00:05.00") moved into the pass's share;
    // any other line as it is.
    std::string Rewrite(const std::string& line) const;

private:
    double m_dDuration = 0.0;
    double m_dFrom = 0.0;
    double m_dTo = 1.0;
};
