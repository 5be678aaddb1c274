// An application folder of its own for one window test: BRIMVALE_APP_DIR points at a fresh
// temporary folder, and the user's registry store lives beside it. Writes the configuration
// files the window reads.
#pragma once

#include "support/scoped_env.h"
#include "support/test_support.h"

#include <map>
#include <string>

class CAppFolder {
public:
    CAppFolder();

    const std::string& Path() const { return m_dir.Path(); }
    std::string ConfigFile(const std::string& name) const;
    // Where the window keeps its settings here, by the rule the window itself follows.
    static std::string SettingsFile();

    // <config> XML of the product configuration; written encoded as config/pfile.cf.
    void WriteProductConfig(const std::string& xml) const;
    void WriteLayout(const std::string& xml) const;
    // Every text id from 10000 to 10044 as "text <id>", then the given ones.
    void WriteLanguage(const std::map<int, std::string>& texts = {}) const;
    void WriteSettings(const std::string& ini) const;
    void WriteCaptureSettings(const std::string& ini) const;
    // The build's converter program and its shipped profile catalogue, for whole conversions.
    void UseShippedConverter() const;
    // The shipped language packs, and locale (for example "de_DE.UTF-8") to pick one of them.
    void UseShippedLanguages(const char* locale);

    // A configuration with profiles, top buttons, accessory links and an update address.
    static const char* const kProductXml;

private:
    testsupport::TempDir m_dir;
    ScopedEnv m_env;
};
