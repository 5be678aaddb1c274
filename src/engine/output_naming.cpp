/*
 * Picks the output path by looking at which files exist now; nothing reserves the name, so a file
 * may still appear there later.
 */
#include "engine/output_naming.h"

#include "platform/file_util.h"
#include "protocol/free_name.h"

std::string COutputNaming::MakeUniqueOutputPath(const std::string& path,
                                                const std::string& postfix) {
    const std::string free = CFreeName::Find(path, postfix, CFileUtil::GetIsFileExist);
    return free.empty() ? path : free;
}

std::string COutputNaming::ChooseOutputPath(const std::string& destination,
                                            const CProfileParams& params) {
    // The flag is tested first, so a profile that overwrites never looks at the disk here.
    if (params.m_renameIfExists && CFileUtil::GetIsFileExist(destination)) {
        return MakeUniqueOutputPath(destination, params.m_renamePostfix);
    }
    return destination;
}
