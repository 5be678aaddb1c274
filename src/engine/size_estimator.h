// The size and time a conversion is expected to take, before it runs: starts the converter in
// its estimate-only mode with the very command line the run would get (the same start as a
// conversion, so the two cannot drift apart) and returns what it said. Holds no shared state,
// so a front end may run it on a worker thread beside a conversion; a stop flag ends it.
#pragma once

#include "configuration/profile_params.h"
#include "protocol/size_estimate.h"

#include <atomic>
#include <string>

class CSizeEstimator {
public:
    // Once *pStop reads true the estimate ends, its converter stopped, with REASON_STOPPED.
    void SetStopFlag(const std::atomic<bool>* pStop) { m_pStop = pStop; }

    // The estimate for source converted with params of the profile titled profile (its trim,
    // tracks and m_llMaxSize). Not ok, with the reason, when the start is refused as a
    // conversion's would be, when the samples fail, or on a stop (REASON_STOPPED).
    CSizeEstimate Estimate(const std::string& source, const std::string& profile,
                           const CProfileParams& params);

private:
    const std::atomic<bool>* m_pStop = nullptr;
};
