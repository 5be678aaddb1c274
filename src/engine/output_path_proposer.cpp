#include "engine/output_path_proposer.h"

#include "engine/output_naming.h"
#include "platform/app_util.h"
#include "platform/file_util.h"
#include "protocol/free_name.h"

std::string COutputPathProposer::Propose(const std::string& source,
                                         const std::string& currentDestination,
                                         const std::string& extension, const std::string& postfix,
                                         const std::string& defaultFolder) {
    const std::string folder = ChooseFolder(source, currentDestination, defaultFolder);
    // The same free-name rule as the run's own renaming, so what is proposed is what is written.
    return COutputNaming::MakeUniqueOutputPath(
        folder + "/" + CFreeName::MakeFileName(CFileUtil::GetFileTitle(source), extension),
        postfix);
}

std::string COutputPathProposer::ChooseFolder(const std::string& source,
                                              const std::string& currentDestination,
                                              const std::string& defaultFolder) {
    const std::string wanted = currentDestination.empty()
                                   ? CFileUtil::GetFileDirectory(source)
                                   : CFileUtil::GetFileDirectory(currentDestination);
    // Never the root of the file system: without a default folder, the user's documents folder.
    const std::string fallback =
        defaultFolder.empty() ? CAppUtil::GetMyDocumentFolder() : defaultFolder;
    return CFileUtil::GetIsDirectoryCanWrite(wanted) ? wanted : fallback;
}
