// A private folder for sample files and pass logs, made under $TMPDIR (else /tmp) and removed
// with everything in it when the object goes. It is locked while it lives: one left by a
// converter that was killed is unlocked, and the next folder made removes it. Used by the
// samplers and the passes under a size limit.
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
    // Removes the folders of this kind under parent that no living converter holds.
    static void RemoveAbandoned(const std::string& parent);

    std::string m_strPath;
    int m_nLockFd = -1; // the folder, opened and locked while it lives
    std::string m_strError;
};
