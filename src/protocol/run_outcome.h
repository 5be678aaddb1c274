// How one run ended, as the converter decided it: done (the output is in place at
// m_strOutputPath), not done (no output; m_reason says why) or stopped. The engine carries this
// record to the front ends; nobody works it out again from the file system.
#pragma once

#include "protocol/run_reason.h"
#include "protocol/size_estimate.h"

#include <string>
#include <utility>

enum RunEnd { RUN_END_NONE = 0, RUN_END_DONE, RUN_END_NOT_DONE, RUN_END_STOPPED };

struct CRunOutcome {
    RunEnd m_end = RUN_END_NONE;
    std::string m_strOutputPath; // done: where the output went (the name may have changed)
    CRunReason m_reason;         // not done or stopped: why
    // Done, from a source that ended before its stated length: where it ended, and that length.
    double m_dSourceEnd = 0.0;
    double m_dSourceLength = 0.0;
    // Automatic quality: the crf chosen and the converter's words on it (-1 and empty when it
    // did not choose); when it kept the profile's crf, why.
    int m_nChosenCrf = -1;
    std::string m_strQualityChoice;
    CRunReason m_qualityKept;
    // The samples' estimate, when the converter made one (m_bOk); under a size limit, how the
    // output was encoded: 1 the normal single pass, 2 at a bit rate set from the limit, 0 unsaid.
    CSizeEstimate m_estimate;
    int m_nSizePasses = 0;

    bool IsDone() const { return m_end == RUN_END_DONE; }
    // A run that ended not done or stopped, for reason.
    static CRunOutcome Ended(RunEnd end, CRunReason reason) {
        CRunOutcome outcome;
        outcome.m_end = end;
        outcome.m_reason = std::move(reason);
        return outcome;
    }
};
