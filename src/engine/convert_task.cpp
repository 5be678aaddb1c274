/*
 * Turns the media time read from progress lines into a percentage of the expected duration.
 */
#include "engine/convert_task.h"

#include "protocol/status_line.h"

void CConvertTask::ParseProgressLine(const std::string& line) {
    if (double dSeconds = 0.0; CStatusLine::ReadTime(line, dSeconds)) {
        m_dTime = dSeconds;
    }
}

int CConvertTask::GetProgressPercent() const {
    // The added second makes a duration of 0 divide by 1; duration 9 at time 5 gives 50.
    const long long total = static_cast<long long>(m_dDuration + 1.0);
    if (total <= 0) {
        return 0;
    }
    const double time = m_dTime;
    int percent = 0;
    if (time > static_cast<double>(total)) {
        percent = 99;
    } else if (time > 0.0) {
        percent = static_cast<int>(time * 100.0 / static_cast<double>(total));
    }
    return m_bFinished && m_outcome.IsDone() ? 100 : percent;
}
