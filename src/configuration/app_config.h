// The user's remembered choices in the settings file (CAppUtil::GetSettingsFilePath), section
// [convert]: the last source and destination folders, the last profile, the size limit, and the
// registry key path. The main window owns the one instance; the CLI reads the registry path.
#pragma once

#include "platform/pro_config_util.h"

#include <string>

class CAppConfig {
public:
    CAppConfig();

    std::string GetLastSourceDirectory() const;
    void SaveLastSourceDirectory(const std::string& folder);
    std::string GetLastDestDirectory() const;
    void SaveLastDestDirectory(const std::string& folder);
    std::string GetLastProfileItem() const;
    void SaveLastProfileItem(const std::string& profileName);
    // Whether the window's automatic quality was last on.
    bool GetAutoQuality() const;
    void SaveAutoQuality(bool bAuto);
    // The window's size limit in its locale-free form ("25 MB", "1.5 GB"); empty for none.
    std::string GetMaxSize() const;
    void SaveMaxSize(const std::string& size);
    // Where the registry marks live; never written by the program.
    std::string GetRegPath() const;

    const std::string& GetConfigPath() const { return m_strConfigPath; }

private:
    std::string m_strConfigPath;
    CProConfigUtil m_config;
};
