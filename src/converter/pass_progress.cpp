/*
 * Finds the time in a status line, scales it to the pass's share and puts it back in place,
 * leaving the text around it untouched.
 */
#include "converter/pass_progress.h"

#include "platform/string_util.h"
#include "protocol/status_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// ffmpeg's own clock form: "00:01:30.25".
std::string FormatClock(double dSeconds) {
    // Rounding once, before the split, lets 59.999 carry over to "00:01:00.00" instead of showing
    // 60 seconds.
    const auto llCentis = static_cast<long long>(std::llround(std::max(0.0, dSeconds) * 100.0));
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%02lld", llCentis / 360000,
                  llCentis / 6000 % 60, llCentis / 100 % 60, llCentis % 100);
    return text;
}

} // namespace

std::string CPassProgress::Rewrite(const std::string& line) const {
    if (m_dDuration <= 0.0) {
        return line;
    }
    const std::string lowered = CStringUtil::ToLower(line);
    double dTime = 0.0;
    if (!CStatusLine::IsStatusLine(lowered) || !CStatusLine::ReadTime(lowered, dTime)) {
        return line;
    }
    // Positions found in lowered are used to cut line, so lowercasing must keep the length.
    const size_t nStart = lowered.find("time=") + 5;
    const size_t nEnd = std::min(lowered.find(' ', nStart), lowered.size());
    const double dShare = std::min(dTime / m_dDuration, 1.0);
    // With 100 s and a pass from 0.5 to 1, time 50 becomes 75.
    const double dWhole = m_dDuration * (m_dFrom + (m_dTo - m_dFrom) * dShare);
    return line.substr(0, nStart) + FormatClock(dWhole) + line.substr(nEnd);
}
