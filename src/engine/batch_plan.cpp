#include "engine/batch_plan.h"

#include "configuration/product_config.h"
#include "engine/output_path_proposer.h"
#include "platform/file_util.h"
#include "protocol/free_name.h"

#include <algorithm>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

// Threads one encoder of each kind puts to good use at the profiles' sizes: x264 and x265 scale
// to a handful of threads per picture, VP9 to two with row threading; the rest encode on one.
int UsefulThreads(const std::string& videoEncoder) {
    if (videoEncoder == "libx264" || videoEncoder == "libx265") {
        return 4;
    }
    return videoEncoder == "libvpx-vp9" ? 2 : 1;
}

std::vector<std::string> FilesOf(const std::string& folder, bool bRecursive) {
    std::vector<std::string> files;
    std::error_code ec;
    const auto options = fs::directory_options::skip_permission_denied;
    if (bRecursive) {
        for (const auto& entry : fs::recursive_directory_iterator(folder, options, ec)) {
            if (!entry.is_directory(ec)) {
                files.push_back(entry.path().string());
            }
        }
    } else {
        for (const auto& entry : fs::directory_iterator(folder, options, ec)) {
            if (!entry.is_directory(ec)) {
                files.push_back(entry.path().string());
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

void CBatchPlan::AddSources(const std::vector<std::string>& paths, bool bRecursive) {
    for (const auto& path : paths) {
        const std::string absolute = fs::absolute(path).lexically_normal().string();
        if (CFileUtil::GetIsDirectoryExist(absolute)) {
            for (const auto& file : FilesOf(absolute, bRecursive)) {
                AddFile(file);
            }
        } else {
            AddFile(absolute);
        }
    }
}

void CBatchPlan::AddFile(const std::string& path) {
    const bool bPermitted =
        CProductConfig::GetInstance()->IsExtensionPermitted(CFileUtil::GetFileExtension(path));
    if (!bPermitted || !CFileUtil::GetIsFileExist(path)) {
        m_skipped.push_back(path);
        return;
    }
    m_jobs.push_back(CBatchJob{path, ""});
}

void CBatchPlan::ProposeOutputs(const std::string& outputFolder, const std::string& extension) {
    const CProductConfig* config = CProductConfig::GetInstance();
    const std::string postfix = config->GetRenamePostfix();
    std::set<std::string> claimed;
    for (auto& job : m_jobs) {
        // An output folder given stands where the source's own folder would.
        const std::string folder = COutputPathProposer::ChooseFolder(
            outputFolder.empty() ? CFileUtil::GetFileDirectory(job.m_strSource) : outputFolder,
            config->GetDefaultOutputPath());
        // Two sources with one title must not both take the name: a name another job claimed
        // counts as taken, as a file there does.
        const std::string base =
            folder + "/" +
            CFreeName::MakeFileName(CFileUtil::GetFileTitle(job.m_strSource), extension);
        job.m_strOutput = CFreeName::Find(base, postfix, [&claimed](const std::string& name) {
            return claimed.count(name) != 0 || CFileUtil::GetIsFileExist(name);
        });
        claimed.insert(job.m_strOutput);
    }
}

int CBatchPlan::ChooseJobCount(int nCores, const std::string& videoEncoder, int& nThreadsPerJob) {
    const int nCoresKnown = std::max(1, nCores);
    const int nJobs = std::max(1, nCoresKnown / UsefulThreads(videoEncoder));
    nThreadsPerJob = std::max(1, nCoresKnown / nJobs);
    return nJobs;
}
