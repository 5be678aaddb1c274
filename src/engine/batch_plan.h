// The files of a batch and where each one's output goes: sources from files and folders, the
// ones the product does not convert set aside, and an output name for each that no other job
// of the batch claims. brimvale-cli batch and the window's queue plan with it.
#pragma once

#include "platform/trim.h"

#include <string>
#include <vector>

struct CBatchJob {
    std::string m_strSource;
    std::string m_strOutput;
    CTrim m_trim{}; // the part of the source to convert; the whole by default
};

class CBatchPlan {
public:
    // Takes each path: a file as it is, a folder's files (sorted by name, its subfolders too
    // when bRecursive). A file whose extension the catalogue does not permit, or that is no
    // regular file, is skipped.
    void AddSources(const std::vector<std::string>& paths, bool bRecursive);
    // Proposes each job's output as for one conversion (beside its source, or in outputFolder
    // when given), with the profile's extension; no two jobs get the same name.
    void ProposeOutputs(const std::string& outputFolder, const std::string& extension);

    const std::vector<CBatchJob>& GetJobs() const { return m_jobs; }
    const std::vector<std::string>& GetSkipped() const { return m_skipped; }

    // How many conversions to run at once on nCores cores for this video encoder, so the
    // machine is busy without being oversubscribed, and the threads each one's ffmpeg gets.
    static int ChooseJobCount(int nCores, const std::string& videoEncoder, int& nThreadsPerJob);

private:
    void AddFile(const std::string& path);

    std::vector<CBatchJob> m_jobs;
    std::vector<std::string> m_skipped;
};
