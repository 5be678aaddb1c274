/*
 * Runs each estimate on a thread of its own, with one current run and perhaps some stopped ones
 * still finishing. Cancel, which Start calls first, sets the run's flag and moves it to m_stopped,
 * because destroying a future from std::async waits for its thread. ReapStopped later drops the
 * runs that have ended, which takes no waiting.
 */
#include "ui/estimate_probe.h"

#include "engine/size_estimator.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace {

bool HasEnded(const std::future<CSizeEstimate>& result) {
    return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

} // namespace

CEstimateProbe::~CEstimateProbe() {
    Cancel();
    // Each future's end waits for its thread.
    m_stopped.clear();
}

bool CEstimateProbe::Start(const std::string& source, const std::string& profile,
                           const CProfileParams& params) {
    Cancel();
    m_pStop = std::make_shared<std::atomic<bool>>(false);
    try {
        // The thread holds copies of the inputs and a share of its flag, so a later Start can
        // replace m_pStop while this run still reads the old one.
        m_result = std::async(std::launch::async, [source, profile, params, pStop = m_pStop] {
            CSizeEstimator estimator;
            estimator.SetStopFlag(pStop.get());
            return estimator.Estimate(source, profile, params);
        });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

bool CEstimateProbe::TakeResult(CSizeEstimate& estimate) {
    ReapStopped();
    if (!m_result.valid() || !HasEnded(m_result)) {
        return false;
    }
    // get leaves the future invalid, which ends IsRunning and makes the next call return false.
    estimate = m_result.get();
    return true;
}

void CEstimateProbe::Cancel() {
    ReapStopped();
    if (m_result.valid()) {
        m_pStop->store(true);
        m_stopped.push_back(CRun{std::move(m_pStop), std::move(m_result)});
        m_result = {};
    }
}

void CEstimateProbe::ReapStopped() {
    std::erase_if(m_stopped, [](const CRun& run) { return HasEnded(run.m_result); });
}
