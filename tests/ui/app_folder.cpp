/*
 * Builds a throwaway application folder and points the environment at it, so that the code under
 * test finds its configuration there. The constructor makes the folders and sets the variables, so
 * the object has to exist before that code looks anything up. The write methods then fill in
 * single files, and the two methods for shipped files bring in the build's own converter,
 * catalogue and language packs.
 */
#include "app_folder.h"

#include "platform/app_util.h"
#include "platform/encode_proxy.h"

#include <gtest/gtest.h>

#include <filesystem>

// The profile titles are deliberately out of alphabetical order (Zeta, Alpha, Mid), so file order
// and sorted order can be told apart. The button names 10040 to 10044 lie within the ids that
// WriteLanguage fills.
const char* const CAppFolder::kProductXml = R"(<config>
  <product>
    <parameter name="CFG_HOME_ARCHOR" value="Brimvale home"/>
    <parameter name="CFG_HOME_URL" value="https://example.com/home"/>
    <parameter name="CFG_SEARCH_EDIT_EXAMPLE" value="find a codec"/>
    <parameter name="CFG_UPDATE_URL" value="https://example.com/update"/>
  </product>
  <pfile>
    <item title="Zeta" type="video"><parameter name="extension" value="mp4"/></item>
    <item title="Alpha" type="video"><parameter name="extension" value="avi"/></item>
    <item title="Mid" type="audio"><parameter name="extension" value="mp3"/></item>
  </pfile>
  <top-button>
    <item index="1" name="10040" url="https://example.com/1"/>
    <item index="2" name="10041" url="https://example.com/2"/>
    <item index="3" name="10042" url="https://example.com/3"/>
    <item index="4" name="10043" url="https://example.com/4"/>
    <item index="5" name="10044" url="https://example.com/5"/>
  </top-button>
  <accessories>
    <item archor="First link" url="https://example.com/a"/>
    <item archor="Second link" url="https://example.com/b"/>
  </accessories>
</config>)";

CAppFolder::CAppFolder() {
    // Creates config on the way to config/lang, so the methods that write into either need not
    // make a folder first.
    std::filesystem::create_directories(ConfigFile("lang"));
    m_env.Set("BRIMVALE_APP_DIR", Path().c_str());
    m_env.Set("XDG_CONFIG_HOME", m_dir.File("user").c_str());
    m_env.Set("LC_ALL", "en_US.UTF-8");
}

std::string CAppFolder::ConfigFile(const std::string& name) const {
    return Path() + "/config/" + name;
}

std::string CAppFolder::SettingsFile() {
    return CAppUtil::GetSettingsFilePath();
}

void CAppFolder::WriteProductConfig(const std::string& xml) const {
    // A failed encode is reported against the running test but does not stop it, so later failures
    // may only follow from this one.
    EXPECT_EQ(CEncodeProxy().Encode(xml, ConfigFile("pfile.cf")), 0);
}

void CAppFolder::WriteLayout(const std::string& xml) const {
    testsupport::WriteTextFile(ConfigFile("ui.xml"), xml);
}

void CAppFolder::WriteLanguage(const std::map<int, std::string>& texts) const {
    std::map<int, std::string> all;
    for (int nId = 10000; nId <= 10099; ++nId) {
        all[nId] = "text " + std::to_string(nId);
    }
    // Given texts are laid over the defaults: {10005, "Open"} replaces "text 10005", and an id
    // outside 10000 to 10099 is added. The map keeps one line per id, in ascending order.
    for (const auto& [nId, text] : texts) {
        all[nId] = text;
    }
    std::string ini = "[text]\n";
    for (const auto& [nId, text] : all) {
        ini += std::to_string(nId) + "=" + text + "\n";
    }
    testsupport::WriteTextFile(ConfigFile("lang/en.ini"), ini);
}

void CAppFolder::WriteSettings(const std::string& ini) const {
    testsupport::WriteTextFile(SettingsFile(), ini);
}

// Replaces a catalogue that WriteProductConfig wrote earlier. The symlink has no such overwrite
// option and throws when the name exists, so this can be called only once per folder.
void CAppFolder::UseShippedConverter() const {
    const std::string shipped = BRIMVALE_BUILD_APP_DIR;
    std::filesystem::create_symlink(shipped + "/convert", Path() + "/convert");
    std::filesystem::copy_file(shipped + "/config/pfile.cf", ConfigFile("pfile.cf"),
                               std::filesystem::copy_options::overwrite_existing);
}

// Shipped packs overwrite files of the same name, including an en.ini from WriteLanguage. The
// locale replaces the en_US.UTF-8 that the constructor set.
void CAppFolder::UseShippedLanguages(const char* locale) {
    std::filesystem::copy(std::string(BRIMVALE_BUILD_APP_DIR) + "/config/lang", ConfigFile("lang"),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    m_env.Set("LC_ALL", locale);
}

void CAppFolder::WriteCaptureSettings(const std::string& ini) const {
    testsupport::WriteTextFile(ConfigFile("before-handle.ini"), ini);
}
