#include "engine/output_path_proposer.h"

#include "platform/file_util.h"

std::string COutputPathProposer::Propose(const std::string& source,
                                         const std::string& currentDestination,
                                         const std::string& extension, const std::string& postfix,
                                         const std::string& defaultFolder) {
    const std::string title = CFileUtil::GetFileTitle(source);
    const std::string wanted = currentDestination.empty()
                                   ? CFileUtil::GetFileDirectory(source)
                                   : CFileUtil::GetFileDirectory(currentDestination);
    const std::string folder = CFileUtil::GetIsDirectoryCanWrite(wanted) ? wanted : defaultFolder;

    std::string name = title;
    for (int counter = 0;; ++counter) {
        const std::string candidate = folder + "/" + name + "." + extension;
        if (!CFileUtil::GetIsFileExist(candidate)) {
            return candidate;
        }
        // Each new name comes from the source's title, never from the previous attempt.
        name =
            counter == 0 ? title + postfix : title + postfix + "(" + std::to_string(counter) + ")";
    }
}
