#include "engine/output_path_proposer.h"

#include "engine/output_naming.h"
#include "platform/app_util.h"
#include "platform/file_util.h"
#include "protocol/free_name.h"

std::string COutputPathProposer::Propose(const std::string& source, const std::string& extension,
                                         const std::string& postfix,
                                         const std::string& defaultFolder) {
    // Always the source's own folder, never where an earlier output went: each source's output
    // is found beside it.
    const std::string folder = ChooseFolder(CFileUtil::GetFileDirectory(source), defaultFolder);
    // The same free-name rule as the run's own renaming, so what is proposed is what is written.
    return COutputNaming::MakeUniqueOutputPath(
        folder + "/" + CFreeName::MakeFileName(CFileUtil::GetFileTitle(source), extension),
        postfix);
}

std::string COutputPathProposer::ChooseFolder(const std::string& wanted,
                                              const std::string& defaultFolder) {
    // Never the root of the file system: without a default folder, the user's documents folder.
    const std::string fallback =
        defaultFolder.empty() ? CAppUtil::GetMyDocumentFolder() : defaultFolder;
    return CFileUtil::GetIsDirectoryCanWrite(wanted) ? wanted : fallback;
}
