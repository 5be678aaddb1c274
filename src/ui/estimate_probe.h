// Works out the size and time of a conversion off the window's thread, as the converter's
// estimate does for a run. Start hands the estimate to a thread of its own, and the window's
// timer asks TakeResult until it has one. A new start or Cancel stops the estimate under way
// without waiting for it: its converter ends at its next check of the stop flag, and its result
// is never taken. The end of the object waits for every estimate it stopped.
#pragma once

#include "configuration/profile_params.h"
#include "protocol/size_estimate.h"

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <vector>

class CEstimateProbe {
public:
    CEstimateProbe() = default;
    ~CEstimateProbe();
    CEstimateProbe(const CEstimateProbe&) = delete;
    CEstimateProbe& operator=(const CEstimateProbe&) = delete;

    // False when no thread could be started; nothing is estimated then.
    bool Start(const std::string& source, const std::string& profile, const CProfileParams& params);
    // True once, when the estimate has ended: estimate holds it.
    bool TakeResult(CSizeEstimate& estimate);
    // Stops the estimate under way; its result is never taken.
    void Cancel();
    // An estimate is under way, not yet taken.
    bool IsRunning() const { return m_result.valid(); }

private:
    struct CRun {
        std::shared_ptr<std::atomic<bool>> m_pStop;
        std::future<CSizeEstimate> m_result;
    };
    // Forgets the stopped estimates that have ended.
    void ReapStopped();

    // The window's thread owns them all; an estimate's thread reads its *m_pStop.
    std::shared_ptr<std::atomic<bool>> m_pStop;
    std::future<CSizeEstimate> m_result;
    std::vector<CRun> m_stopped;
};
