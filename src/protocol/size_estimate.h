// What a conversion is expected to write and take, found by encoding a few short samples of the
// source with the run's own command line: the predicted size and conversion time with their
// ranges and, under a size limit, whether the profile's normal quality already fits. convert
// works it out and sends it on its result channel; the engine's CSizeEstimator hands it on.
#pragma once

#include "protocol/run_reason.h"

struct CSizeEstimate {
    bool m_bOk = false;  // the estimate was made; else m_reason says why not
    CRunReason m_reason; // not ok: the refusal or failure, as a run's
    long long m_llBytes = 0;
    long long m_llBytesLow = 0;
    long long m_llBytesHigh = 0;
    double m_dSeconds = 0.0; // wall time of the whole conversion
    double m_dSecondsLow = 0.0;
    double m_dSecondsHigh = 0.0;
    // With a size limit: whether the high end of the size, with the safety margin, fits in it,
    // so the normal single-pass encode runs; otherwise the run needs two passes.
    bool m_bHasLimit = false;
    bool m_bFitsAtNormalQuality = false;
};
