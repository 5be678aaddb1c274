// A private folder for automatic quality's sample files, made under $TMPDIR (else /tmp) and
// removed with everything in it when the object goes, whatever ended the run. Used by
// CQualitySampler.
#pragma once

#include <string>

class CSampleFolder {
public:
    CSampleFolder() = default;
    ~CSampleFolder();
    CSampleFolder(const CSampleFolder&) = delete;
    CSampleFolder& operator=(const CSampleFolder&) = delete;

    // False, with GetError() saying why, when the folder cannot be made.
    bool Create();
    // name inside the folder.
    std::string File(const std::string& name) const { return m_strPath + "/" + name; }
    const std::string& GetError() const { return m_strError; }

private:
    std::string m_strPath;
    std::string m_strError;
};
