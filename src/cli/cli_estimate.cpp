// brimvale-cli estimate: the output's size and the conversion's time, from samples of the
// source, as lines or as one JSON object.
#include "cli/cli_app.h"
#include "cli/stop_signals.h"
#include "engine/size_estimator.h"
#include "protocol/converter_result.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

// The two keys about the limit are written when it is above 0, so a reader must take their absence
// as "no limit given". ordered_json keeps the keys in the order used here.
std::string ToJson(const CSizeEstimate& estimate, long long llLimit) {
    nlohmann::ordered_json json = {
        {"bytes", estimate.m_llBytes},           {"bytes_low", estimate.m_llBytesLow},
        {"bytes_high", estimate.m_llBytesHigh},  {"seconds", estimate.m_dSeconds},
        {"seconds_low", estimate.m_dSecondsLow}, {"seconds_high", estimate.m_dSecondsHigh}};
    if (llLimit > 0) {
        json["max_size"] = llLimit;
        json["fits_at_normal_quality"] = estimate.m_bFitsAtNormalQuality;
    }
    return json.dump(2) + "\n";
}

} // namespace

int CCliApp::RunEstimate(const std::vector<std::string>& args) {
    Request request;
    if (const int status = ReadRequest(args, "estimate", request); status != CLI_OK) {
        return status;
    }
    const CProfileParams params = ParamsOf(request);

    CStopSignals::Install();
    // Both flags cross threads and so are atomic: bStop goes to the worker, bDone comes back. The
    // estimate itself is a plain object, written by the worker and read here after the join.
    std::atomic<bool> bStop{false};
    std::atomic<bool> bDone{false};
    CSizeEstimate estimate;
    // The estimate runs aside, so that Ctrl-C reaches it through its stop flag.
    std::thread worker([&] {
        CSizeEstimator estimator;
        estimator.SetStopFlag(&bStop);
        estimate = estimator.Estimate(request.source, request.profile, params);
        // Set last, when the estimate is filled in, because it ends the waiting loop below.
        bDone = true;
    });
    // A stop request does not end this loop: it raises bStop, and the wait goes on, in steps of 50
    // ms, until the estimator has returned.
    while (!bDone) {
        if (CStopSignals::IsRequested()) {
            bStop = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    worker.join();
    // A failure that carries no reason is reported as REASON_STOPPED; a reason from the estimator
    // takes precedence.
    if (!estimate.m_bOk) {
        return ReportNotDone(estimate.m_reason.IsSet() ? estimate.m_reason
                                                       : CRunReason{REASON_STOPPED, {}});
    }
    // Returns before the text lines, so that stdout holds one JSON object and nothing after it.
    if (request.json) {
        std::fputs(ToJson(estimate, request.llMaxSize).c_str(), stdout);
        return CLI_OK;
    }
    std::printf("%s\n", CConverterResult::DescribeEstimate(estimate).c_str());
    if (request.llMaxSize > 0) {
        std::printf("%s\n", CConverterResult::DescribeFit(estimate.m_bFitsAtNormalQuality,
                                                          request.llMaxSize)
                                .c_str());
    }
    return CLI_OK;
}
