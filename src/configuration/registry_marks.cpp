/*
 * Keeps small text marks for the current user under one key path and decides from them whether the
 * daily update offer is due. SetRegPath has to come first, since each read and write here goes to
 * that path. CheckUpdateDue compares the stored day with today's, and SaveLastUpdateDate ends the
 * offer for the rest of the day.
 */
#include "configuration/registry_marks.h"

#include "configuration/product_config.h"
#include "platform/reg_util.h"
#include "platform/simple_logger.h"
#include "platform/string_util.h"
#include "platform/time_bean.h"

namespace {

void LogCheck(const std::string& text) {
    CSimpleLogger::GetInstance()->Logger("Update check: " + text, LOG_LEVEL_INFO, false, false);
}

} // namespace

int CRegistryMarks::SaveOptCode(const std::string& code) {
    return CRegUtil().SaveCStringRegSZValue(RegRoot::CurrentUser, m_strRegPath, "OptCode", code)
               ? 0
               : -1;
}

void CRegistryMarks::SaveLastUpdateDate() {
    const std::string today = TimeBean().GetDateString();
    CRegUtil().SaveCStringRegSZValue(RegRoot::CurrentUser, m_strRegPath, "LastUpdateDate", today);
}

int CRegistryMarks::CheckUpdateDue(std::string& updateUrl) {
    // The key path goes to the log, never to a message box: this runs at every start-up.
    LogCheck("registry key " + m_strRegPath);
    CRegUtil reg;
    const bool bFirstRun = CStringUtil::ToBOOL(
        reg.GetCStringRegSZValue(RegRoot::CurrentUser, m_strRegPath, "FirstRun"), false);
    if (bFirstRun) {
        LogCheck("first");
        reg.SaveCStringRegSZValue(RegRoot::CurrentUser, m_strRegPath, "FirstRun", "false");
        // Counts the first run's day as done, so later starts on the same day are not due either.
        SaveLastUpdateDate();
        return 0;
    }
    LogCheck("not first");
    const std::string lastDate =
        reg.GetCStringRegSZValue(RegRoot::CurrentUser, m_strRegPath, "LastUpdateDate");
    // Compared for equality, not order: a stored date later than today also makes the offer due.
    if (lastDate == TimeBean().GetDateString()) {
        return 0;
    }
    // Nothing is recorded here, so the offer stays due at each start until SaveLastUpdateDate
    // runs.
    updateUrl = CProductConfig::GetInstance()->GetUpdateUrl();
    return 1;
}
