// INI property file access (SimpleIni). Every save rewrites the file atomically.
#pragma once

#include <string>

class CProConfigUtil {
public:
    void SetConfigFile(const std::string& path);
    // The value, or empty text when the file, the section or the key is missing.
    std::string GetPropertyValue(const std::string& section, const std::string& key) const;
    // Writes at once (read, change, atomic rewrite); true on success. A value or name that would
    // not read back exactly (line breaks, blanks around the value, '=' in a key) is refused.
    bool SavePropertyValue(const std::string& section, const std::string& key,
                           const std::string& value);

private:
    std::string m_strPath;
};
