#include "engine/convert_task.h"

#include "platform/file_util.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

// "12.34" -> 12.34, "00:01:30.25" -> 90.25, "-00:00:01.00" -> -1; nothing for "n/a" or "".
std::optional<double> ParseMediaTime(const std::string& text) {
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    double sign = 1.0;
    if (*p == '-' || *p == '+') {
        sign = (*p == '-') ? -1.0 : 1.0;
        ++p;
    }
    if (!std::isdigit(static_cast<unsigned char>(*p)) && *p != '.') {
        return std::nullopt;
    }
    double seconds = 0.0;
    for (;;) {
        char* end = nullptr;
        const double part = std::strtod(p, &end);
        if (end == p) {
            break;
        }
        seconds = seconds * 60.0 + part;
        if (*end != ':') {
            break;
        }
        p = end + 1;
    }
    return sign * seconds;
}

} // namespace

void CConvertTask::ParseProgressLine(const std::string& line) {
    if (line.empty()) {
        return;
    }
    const auto bitratePos = line.find("bitrate=", 1);
    if (bitratePos == std::string::npos) {
        return;
    }
    const auto timePos = line.find("time=", 1);
    if (timePos == std::string::npos) {
        return;
    }
    const auto valueStart = timePos + 5;
    const std::string value =
        bitratePos > valueStart ? line.substr(valueStart, bitratePos - valueStart) : "";
    if (const auto seconds = ParseMediaTime(value)) {
        m_dTime = *seconds;
    }
}

int CConvertTask::GetProgressPercent() const {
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
    if (!m_bFinished) {
        return percent;
    }
    return CFileUtil::GetIsFileCanRead(m_strOutputPath) ? 100 : percent;
}

bool CConvertTask::IsSucceeded() const {
    return m_bFinished && m_nExitCode == 0 && CFileUtil::GetIsFileCanRead(m_strOutputPath);
}
