#include "converter/sample_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

CSampleFolder::~CSampleFolder() {
    if (!m_strPath.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_strPath, ec);
    }
}

bool CSampleFolder::Create() {
    const char* configured = getenv("TMPDIR");
    const std::string parent = configured != nullptr && *configured != '\0' ? configured : "/tmp";
    std::string pattern = parent + "/brimvale-quality-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        m_strError = "cannot make a folder for the samples in " + parent + ": " + strerror(errno);
        return false;
    }
    m_strPath = name.data();
    return true;
}
