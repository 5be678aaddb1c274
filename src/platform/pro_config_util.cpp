#include "platform/pro_config_util.h"

#include "platform/file_util.h"

#include <SimpleIni.h>

namespace {

// A missing file is an empty one; false only when an existing file cannot be read.
bool LoadIni(const std::string& path, CSimpleIniA& ini) {
    std::string content;
    if (!CFileUtil::ReadWholeFile(path, content)) {
        return !CFileUtil::GetIsFileExist(path) && !CFileUtil::GetIsDirectoryExist(path);
    }
    return ini.LoadData(content) >= 0;
}

// A line break in a value, or a '=' or ']' in a name, would write other entries than the
// caller asked for, and blanks around a value would be lost; such a save is refused by reading
// the new text back before it is written.
bool ReadsBackAs(const std::string& text, const std::string& section, const std::string& key,
                 const std::string& value) {
    CSimpleIniA check(true);
    if (check.LoadData(text) < 0) {
        return false;
    }
    const char* stored = check.GetValue(section.c_str(), key.c_str(), nullptr);
    return stored != nullptr && value == stored;
}

} // namespace

void CProConfigUtil::SetConfigFile(const std::string& path) {
    m_strPath = path;
}

std::string CProConfigUtil::GetPropertyValue(const std::string& section,
                                             const std::string& key) const {
    CSimpleIniA ini(true);
    if (!LoadIni(m_strPath, ini)) {
        return "";
    }
    return ini.GetValue(section.c_str(), key.c_str(), "");
}

bool CProConfigUtil::SavePropertyValue(const std::string& section, const std::string& key,
                                       const std::string& value) {
    CSimpleIniA ini(true);
    if (m_strPath.empty() || !LoadIni(m_strPath, ini)) {
        return false;
    }
    if (ini.SetValue(section.c_str(), key.c_str(), value.c_str()) < 0) {
        return false;
    }
    ini.SetSpaces(false);
    std::string text;
    if (ini.Save(text) < 0 || !ReadsBackAs(text, section, key, value)) {
        return false;
    }
    return CFileUtil::WriteFileAtomic(m_strPath, text);
}
