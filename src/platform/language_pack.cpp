#include "platform/language_pack.h"

#include "platform/app_util.h"
#include "platform/file_util.h"

#include <SimpleIni.h>
#include <charconv>
#include <cstdlib>
#include <mutex>

namespace {

std::mutex g_instanceMutex;
CLanguagePack* g_pInstance = nullptr;

std::string PackPath(const std::string& language) {
    return CAppUtil::GetAppPath() + "/config/lang/" + language + ".ini";
}

std::string LocaleFromEnvironment() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return "";
}

// Adds the [text] entries of one pack; ids already present stay as they are.
void LoadPack(const std::string& path, std::map<int, std::string>& texts) {
    std::string content;
    CSimpleIniA ini(true);
    if (!CFileUtil::ReadWholeFile(path, content) || ini.LoadData(content) < 0) {
        return;
    }
    CSimpleIniA::TNamesDepend keys;
    ini.GetAllKeys("text", keys);
    for (const auto& key : keys) {
        const std::string name = key.pItem;
        int id = 0;
        const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), id);
        if (error == std::errc() && end == name.data() + name.size()) {
            texts.emplace(id, ini.GetValue("text", key.pItem, ""));
        }
    }
}

} // namespace

CLanguagePack::CLanguagePack() : m_strLanguage(LanguageFromLocale(LocaleFromEnvironment())) {
    if (!CFileUtil::GetIsFileExist(PackPath(m_strLanguage))) {
        m_strLanguage = "en";
    }
    LoadPack(PackPath(m_strLanguage), m_texts);
    if (m_strLanguage != "en") {
        LoadPack(PackPath("en"), m_texts);
    }
}

CLanguagePack* CLanguagePack::GetInstance() {
    const std::lock_guard<std::mutex> guard(g_instanceMutex);
    if (g_pInstance == nullptr) {
        g_pInstance = new CLanguagePack();
    }
    return g_pInstance;
}

void CLanguagePack::Release() {
    const std::lock_guard<std::mutex> guard(g_instanceMutex);
    delete g_pInstance;
    g_pInstance = nullptr;
}

std::string CLanguagePack::GetValueString(int nId) const {
    const auto found = m_texts.find(nId);
    return found != m_texts.end() ? found->second : std::string();
}

std::string CLanguagePack::LanguageFromLocale(const std::string& locale) {
    const std::string language = locale.substr(0, locale.find_first_of("_.@"));
    // Only letters name a pack, so a locale value never reaches a file outside config/lang.
    if (language.empty() || language.size() > 8) {
        return "en";
    }
    std::string lower;
    for (const char c : language) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
            return "en";
        }
        lower += static_cast<char>(c | 0x20);
    }
    return lower == "c" || lower == "posix" ? "en" : lower;
}
