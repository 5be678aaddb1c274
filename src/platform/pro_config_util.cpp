#include "platform/pro_config_util.h"

#include "platform/file_util.h"
#include "platform/simple_logger.h"

#include <SimpleIni.h>
#include <cerrno>
#include <cstring>

namespace {

// A missing file is an empty one; false when something else is there that cannot be read (a
// folder, a FIFO, a device, a huge file), which is then never written over.
bool LoadIni(const std::string& path, CSimpleIniA& ini) {
    std::string content;
    if (!CFileUtil::ReadWholeFile(path, content)) {
        return errno == ENOENT || errno == ENOTDIR;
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

// A line SimpleIni does not take as written leaves a name it cannot write back: a section header
// without its ']' swallows the next key's name, line break and all, and every save would then add
// a line. Entries that do not read back as they stand after a save are dropped, so a damaged file
// is rewritten cleanly with everything else it held. The number dropped.
int DropUnreadableEntries(CSimpleIniA& ini) {
    std::string text;
    CSimpleIniA check(true);
    if (ini.Save(text) < 0 || check.LoadData(text) < 0) {
        return 0;
    }
    int dropped = 0;
    CSimpleIniA::TNamesDepend sections;
    ini.GetAllSections(sections);
    for (const auto& section : sections) {
        CSimpleIniA::TNamesDepend keys;
        ini.GetAllKeys(section.pItem, keys);
        if (check.GetSection(section.pItem) == nullptr) {
            dropped += 1 + static_cast<int>(keys.size());
            ini.Delete(section.pItem, nullptr);
            continue;
        }
        for (const auto& key : keys) {
            const char* value = ini.GetValue(section.pItem, key.pItem, "");
            const char* stored = check.GetValue(section.pItem, key.pItem, nullptr);
            if (stored == nullptr || std::strcmp(stored, value) != 0) {
                ++dropped;
                ini.Delete(section.pItem, key.pItem);
            }
        }
    }
    return dropped;
}

// Written out at once, as rare as it is: a window ended by a signal loses buffered lines.
void LogSaveFailure(const std::string& path, const std::string& section, const std::string& key,
                    const std::string& reason) {
    CSimpleLogger::GetInstance()->Logger("Cannot save [" + section + "] " + key + " to " + path +
                                             ": " + reason,
                                         LOG_LEVEL_INFO, true, false);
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
    // A failed save is not the user's business, but it must show in the log.
    if (m_strPath.empty()) {
        LogSaveFailure("no file", section, key, "no settings file is set");
        return false;
    }
    CSimpleIniA ini(true);
    if (!LoadIni(m_strPath, ini)) {
        LogSaveFailure(m_strPath, section, key, "the file cannot be read, so it is left as it is");
        return false;
    }
    ini.SetSpaces(false);
    if (const int dropped = DropUnreadableEntries(ini); dropped > 0) {
        CSimpleLogger::GetInstance()->Logger(
            m_strPath + " did not read cleanly: " + std::to_string(dropped) +
                " damaged entries are left out when it is written again",
            LOG_LEVEL_INFO, true, false);
    }
    std::string text;
    if (ini.SetValue(section.c_str(), key.c_str(), value.c_str()) < 0 || ini.Save(text) < 0 ||
        !ReadsBackAs(text, section, key, value)) {
        LogSaveFailure(m_strPath, section, key, "the name or value would not read back as given");
        return false;
    }
    if (!CFileUtil::WriteFileAtomic(m_strPath, text)) {
        LogSaveFailure(m_strPath, section, key, std::strerror(errno));
        return false;
    }
    return true;
}
