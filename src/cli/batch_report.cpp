#include "cli/batch_report.h"

#include "engine/start_result.h"
#include "engine/time_left_estimator.h"
#include "platform/string_util.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace {

std::string RefusalReason(int nStartResult) {
    switch (nStartResult) {
    case START_NO_AUDIO:
        return "no audio stream that can be decoded";
    case START_NO_VIDEO:
        return "no video stream that can be decoded";
    case START_NO_STREAM_INFO:
        return "its streams cannot be read";
    case START_STOPPED:
        return "stopped";
    case START_NO_AUTO_QUALITY:
        return "the profile cannot use --quality auto";
    default:
        return "it cannot be opened as a media file";
    }
}

} // namespace

CBatchReport::CBatchReport(std::FILE* stream, const std::vector<CBatchJob>& jobs,
                           const std::vector<std::string>& skipped)
    : m_stream(stream), m_nJobs(jobs.size()) {
    for (const auto& job : jobs) {
        m_entries.push_back(Entry{job.m_strSource, job.m_strOutput, "", "", 0.0, 0.0});
    }
    for (const auto& path : skipped) {
        m_entries.push_back(Entry{path, "", "skipped", "not a file Brimvale converts", 0.0, 0.0});
    }
}

void CBatchReport::ListSkipped() {
    for (size_t i = m_nJobs; i < m_entries.size(); ++i) {
        std::fprintf(m_stream, "skipped: %s (%s)\n", m_entries[i].source.c_str(),
                     m_entries[i].reason.c_str());
    }
    std::fflush(m_stream);
}

void CBatchReport::FileStarted(size_t nJob, double dDuration) {
    m_entries[nJob].dDuration = std::max(dDuration, 0.0);
}

void CBatchReport::FileEnded(size_t nJob, const CConvertTask& task, bool bStopped,
                             double dSeconds) {
    Entry& entry = m_entries[nJob];
    entry.dSeconds = dSeconds;
    if (task.IsSucceeded()) {
        entry.status = "done";
        entry.output = task.m_strOutputPath;
        if (task.m_dSourceEnd > 0.0) {
            entry.reason = "the source ended at " + CStringUtil::FormatFixed(task.m_dSourceEnd, 1) +
                           " s of " + CStringUtil::FormatFixed(task.m_dSourceLength, 1) + " s";
        }
        std::fprintf(m_stream, "done: %s -> %s%s%s\n", entry.source.c_str(), entry.output.c_str(),
                     entry.reason.empty() ? "" : "; warning: ", entry.reason.c_str());
    } else {
        entry.status = bStopped ? "stopped" : "failed";
        entry.reason = bStopped ? "stopped" : task.GetLastErrorLine();
        entry.output.clear();
        std::fprintf(m_stream, "%s: %s: %s\n", entry.status.c_str(), entry.source.c_str(),
                     entry.reason.c_str());
    }
    std::fflush(m_stream);
}

void CBatchReport::FileRefused(size_t nJob, int nStartResult) {
    Entry& entry = m_entries[nJob];
    entry.status = nStartResult == START_STOPPED ? "stopped" : "failed";
    entry.reason = RefusalReason(nStartResult);
    entry.output.clear();
    std::fprintf(m_stream, "%s: %s: %s\n", entry.status.c_str(), entry.source.c_str(),
                 entry.reason.c_str());
    std::fflush(m_stream);
}

// A file not started yet weighs as much as the started ones do on average.
double CBatchReport::WeightOf(const Entry& entry) const {
    if (entry.dDuration > 0.0) {
        return entry.dDuration;
    }
    double dKnown = 0.0;
    int nKnown = 0;
    for (size_t i = 0; i < m_nJobs; ++i) {
        if (m_entries[i].dDuration > 0.0) {
            dKnown += m_entries[i].dDuration;
            ++nKnown;
        }
    }
    return nKnown > 0 ? dKnown / nKnown : 1.0;
}

int CBatchReport::GetPercent(const std::vector<const CConvertTask*>& running) const {
    double dTotal = 0.0;
    double dDone = 0.0;
    for (size_t i = 0; i < m_nJobs; ++i) {
        const double dWeight = WeightOf(m_entries[i]);
        dTotal += dWeight;
        if (!m_entries[i].status.empty()) {
            dDone += dWeight;
        }
    }
    for (const CConvertTask* task : running) {
        dDone += std::clamp(task->m_dTime.load(), 0.0, task->m_dDuration);
    }
    if (dTotal <= 0.0) {
        return 0;
    }
    // 100 only once every file has ended.
    return std::min(99, static_cast<int>(dDone * 100.0 / dTotal));
}

std::string CBatchReport::CountLabel() const {
    const size_t nEnded = static_cast<size_t>(
        std::count_if(m_entries.begin(), m_entries.begin() + static_cast<std::ptrdiff_t>(m_nJobs),
                      [](const Entry& entry) { return !entry.status.empty(); }));
    return std::to_string(nEnded) + "/" + std::to_string(m_nJobs);
}

size_t CBatchReport::CountFailed() const {
    return static_cast<size_t>(std::count_if(m_entries.begin(), m_entries.end(),
                                             [](const Entry& e) { return e.status == "failed"; }));
}

void CBatchReport::Summary(double dSeconds, bool bStopped, std::FILE* jsonStream) const {
    const auto count = [this](const char* status) {
        return std::count_if(m_entries.begin(), m_entries.end(),
                             [status](const Entry& e) { return e.status == status; });
    };
    std::fprintf(m_stream, "brimvale-cli: %ld done, %ld failed, %ld skipped%s in %s\n",
                 static_cast<long>(count("done")), static_cast<long>(count("failed")),
                 static_cast<long>(count("skipped")), bStopped ? ", stopped" : "",
                 CTimeLeftEstimator::FormatClock(static_cast<int>(dSeconds)).c_str());
    std::fflush(m_stream);
    if (jsonStream == nullptr) {
        return;
    }
    for (const auto& entry : m_entries) {
        const nlohmann::ordered_json line = {
            {"source", entry.source},
            {"output", entry.output},
            {"status", entry.status.empty() ? "stopped" : entry.status},
            {"reason", entry.reason},
            {"seconds", entry.dSeconds},
        };
        // A name that is no UTF-8 is shown with replacement characters rather than dropped.
        const std::string text =
            line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        std::fprintf(jsonStream, "%s\n", text.c_str());
    }
    std::fflush(jsonStream);
}
