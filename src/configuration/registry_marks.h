// The three marks kept in the user's registry store under the key path the settings name:
// "OptCode" (last conversion action), "FirstRun" and "LastUpdateDate" (the daily update offer).
// Owned by the conversion controller; the window runs the start-up check through it.
#pragma once

#include <string>

class CRegistryMarks {
public:
    void SetRegPath(const std::string& regPath) { m_strRegPath = regPath; }
    const std::string& GetRegPath() const { return m_strRegPath; }

    // "c" when a conversion starts, "q" when it is stopped or the program ends. 0 when written,
    // -1 when the store could not be written.
    int SaveOptCode(const std::string& code);
    // Records today as the day the update offer was taken up.
    void SaveLastUpdateDate();
    // 1 and the update address in updateUrl when the offer is due today; 0 otherwise
    // (updateUrl is then left alone). A first run records today and is never due.
    int CheckUpdateDue(std::string& updateUrl);

private:
    std::string m_strRegPath;
};
