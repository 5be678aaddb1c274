/*
 * Predicts a conversion's size and time by preparing the run as a conversion would, launching the
 * converter with an extra estimate-only option, and polling the task until it finishes or the stop
 * flag reads true. Process, task and command are local to one call, so calls on one object share
 * only the stop flag. Failures come back as an estimate that carries a reason.
 */
#include "engine/size_estimator.h"

#include "engine/command_line.h"
#include "engine/convert_process.h"
#include "engine/convert_task.h"
#include "engine/start_result.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

// How often the stop flag is looked at while the converter samples.
constexpr std::chrono::milliseconds STOP_POLL{50};

CSizeEstimate NotMade(CRunReason reason) {
    CSizeEstimate estimate;
    estimate.m_reason = std::move(reason);
    return estimate;
}

} // namespace

CSizeEstimate CSizeEstimator::Estimate(const std::string& source, const std::string& profile,
                                       const CProfileParams& params) {
    // The converter writes nothing in this mode; the name only gives the output's container.
    std::string destination =
        (std::filesystem::temp_directory_path() / ("brimvale-estimate." + params.m_extension))
            .string();
    CConvertProcess process;
    CConvertTask task;
    CCommandLine command;
    const int nPrepared = process.Prepare(source, destination, params, &task, command, m_pStop);
    if (nPrepared != START_OK) {
        return NotMade(IsRefusalInTask(nPrepared)
                           ? task.m_outcome.m_reason
                           : DescribeStartResult(nPrepared, source, profile, params.m_tracks));
    }
    // Becomes the second argument, ahead of the rest; begin() + 1 needs the vector that Prepare
    // filled to hold at least one entry.
    command.m_args.insert(command.m_args.begin() + 1, "-estimate_only");
    if (process.Launch(&task, command.m_args, "") != 0) {
        return NotMade(task.m_outcome.m_reason);
    }
    while (!task.m_bFinished.load(std::memory_order_acquire)) {
        if (m_pStop != nullptr && m_pStop->load()) {
            process.Stop();
            break;
        }
        std::this_thread::sleep_for(STOP_POLL);
    }
    // Reached after a normal finish as well as after a stop; the outcome is read only once this
    // call has returned.
    process.Stop();
    const CRunOutcome& outcome = task.m_outcome;
    if (outcome.IsDone() && outcome.m_estimate.m_bOk) {
        return outcome.m_estimate;
    }
    return NotMade(outcome.m_reason.IsSet()
                       ? outcome.m_reason
                       : CRunReason{REASON_ESTIMATE_FAILED, {"the converter gave no estimate"}});
}
