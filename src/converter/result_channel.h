// Where convert says how a run went: the records of the result channel (-result_fd N) when the
// runner gave one, else their forms for people on stderr; convert's words for people ("convert:
// ...") go to stderr in both cases. Used by convert's main and its automatic quality.
#pragma once

#include "protocol/run_outcome.h"
#include "protocol/size_estimate.h"

#include <string>
#include <vector>

// How convert ends: the outcome it says last and the exit status it ends with.
struct CConvertEnd {
    static CConvertEnd Done(const std::string& path);
    static CConvertEnd NotDone(CRunReason reason, int nExit);
    static CConvertEnd Stopped(int nSignal);
    // An estimate-only run that said its estimate: done, with nothing written.
    static CConvertEnd Estimated();

    RunEnd m_end = RUN_END_NONE;
    std::string m_strOutputPath; // done; empty after an estimate-only run
    CRunReason m_reason;         // not done
    int m_nSignal = 0;           // stopped
    int m_nExit = 0;
};

class CResultChannel {
public:
    static constexpr int NO_CHANNEL = -1;
    static constexpr int BAD_CHANNEL = -2;

    // The descriptor the last "-result_fd N" among args names: NO_CHANNEL when none is given,
    // BAD_CHANNEL when N is no open descriptor above stderr. Read before the options are
    // translated, so that even a refusal of them reaches the channel.
    static int FindDescriptor(const std::vector<std::string>& args);

    // nFd: the channel, or NO_CHANNEL. The descriptor is kept from ffmpeg and its samples.
    explicit CResultChannel(int nFd);

    void Temporary(const std::string& path);
    void QualityChose(int nCrf, const std::string& words);
    void QualityKept(const CRunReason& reason);
    void ShortSource(double dReached, double dExpected);
    void Estimate(const CSizeEstimate& estimate);
    // Under a size limit: 1 when the normal encode runs, 2 when the encode at a bit rate from
    // the limit does; people read it in words.
    void SizePasses(int nPasses, long long llLimit);
    // Says the outcome, last; returns the exit status to end with.
    int End(const CConvertEnd& end);

    // "convert: MESSAGE" on stderr, control characters shown escaped.
    static void Say(const std::string& message);

private:
    void Send(const std::string& record);

    int m_nFd;
};
