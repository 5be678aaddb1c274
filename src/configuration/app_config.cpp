/*
 * Maps each remembered choice to a fixed key in one section of the settings file. The getters and
 * savers go straight to m_config and this class keeps no copy of the values, so a key must be
 * spelled the same in both methods of a pair.
 */
#include "configuration/app_config.h"

#include "platform/app_util.h"

namespace {

const char* const kSection = "convert";

} // namespace

// m_strConfigPath is declared before m_config in the class, so it is ready when the body passes it
// on.
CAppConfig::CAppConfig() : m_strConfigPath(CAppUtil::GetSettingsFilePath()) {
    m_config.SetConfigFile(m_strConfigPath);
}

std::string CAppConfig::GetLastSourceDirectory() const {
    return m_config.GetPropertyValue(kSection, "LastSourceDirectory");
}

void CAppConfig::SaveLastSourceDirectory(const std::string& folder) {
    m_config.SavePropertyValue(kSection, "LastSourceDirectory", folder);
}

std::string CAppConfig::GetLastDestDirectory() const {
    return m_config.GetPropertyValue(kSection, "LastDestDirectory");
}

void CAppConfig::SaveLastDestDirectory(const std::string& folder) {
    m_config.SavePropertyValue(kSection, "LastDestDirectory", folder);
}

std::string CAppConfig::GetLastProfileItem() const {
    return m_config.GetPropertyValue(kSection, "LastProfileItem");
}

void CAppConfig::SaveLastProfileItem(const std::string& profileName) {
    m_config.SavePropertyValue(kSection, "LastProfileItem", profileName);
}

bool CAppConfig::GetAutoQuality() const {
    // Exactly "1" means on; any other text, such as "true" or an empty value, reads as off.
    return m_config.GetPropertyValue(kSection, "AutoQuality") == "1";
}

void CAppConfig::SaveAutoQuality(bool bAuto) {
    m_config.SavePropertyValue(kSection, "AutoQuality", bAuto ? "1" : "0");
}

std::string CAppConfig::GetMaxSize() const {
    return m_config.GetPropertyValue(kSection, "MaxSize");
}

void CAppConfig::SaveMaxSize(const std::string& size) {
    m_config.SavePropertyValue(kSection, "MaxSize", size);
}

std::string CAppConfig::GetRegPath() const {
    return m_config.GetPropertyValue(kSection, "RegPath");
}
