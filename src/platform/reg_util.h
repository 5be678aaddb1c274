// The user's registry: a per-user INI store (section = key path, key = value name).
// Read-modify-write runs under an advisory flock, so two instances never lose each other's values.
#pragma once

#include <string>

enum class RegRoot { CurrentUser };

class CRegUtil {
public:
    // The store of the current user: $XDG_CONFIG_HOME/brimvale/registry.ini.
    CRegUtil();
    // A store at another place (tests).
    explicit CRegUtil(std::string storePath);

    // The value, or empty text when absent.
    std::string GetCStringRegSZValue(RegRoot root, const std::string& keyPath,
                                     const std::string& name) const;
    // Writes the value, creating the key; true on success.
    bool SaveCStringRegSZValue(RegRoot root, const std::string& keyPath, const std::string& name,
                               const std::string& value) const;

    const std::string& GetStorePath() const { return m_strStorePath; }

private:
    std::string m_strStorePath;
};
