// What brimvale-cli batch tells as it goes: a line as each file ends (done with its output, or
// failed with its reason), the share of the whole batch done, weighted by the files' playing
// times, and the summary at the end, also as JSON lines for scripts.
#pragma once

#include "engine/batch_plan.h"
#include "engine/convert_task.h"

#include <cstdio>
#include <string>
#include <vector>

class CBatchReport {
public:
    CBatchReport(std::FILE* stream, const std::vector<CBatchJob>& jobs,
                 const std::vector<std::string>& skipped);

    void ListSkipped();
    void FileStarted(size_t nJob, double dDuration);
    // bStopped: the batch was stopped, so a run without an output was stopped, not failed.
    void FileEnded(size_t nJob, const CConvertTask& task, bool bStopped, double dSeconds);
    void FileRefused(size_t nJob, int nStartResult);

    // The batch's percentage: ended files in full, running ones by their media time.
    int GetPercent(const std::vector<const CConvertTask*>& running) const;
    // "files ended/files", for the progress line.
    std::string CountLabel() const;
    size_t CountFailed() const;
    // The closing line on the stream; one JSON object per file on jsonStream when given.
    void Summary(double dSeconds, bool bStopped, std::FILE* jsonStream) const;

private:
    struct Entry {
        std::string source;
        std::string output;
        std::string status; // "done", "failed", "stopped", "skipped"; empty while pending
        std::string reason;
        double dSeconds = 0.0;
        double dDuration = 0.0; // 0 until the file's run has started
    };
    double WeightOf(const Entry& entry) const;

    std::FILE* m_stream;
    std::vector<Entry> m_entries; // the jobs in order, then the skipped files
    size_t m_nJobs;
};
