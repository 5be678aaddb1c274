#include "engine/convert_task.h"

#include "platform/file_util.h"

#include <cctype>
#include <charconv>
#include <optional>

namespace {

bool IsTimeCharacter(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) || c == '.';
}

// "12.34" -> 12.34, "00:01:30.25" -> 90.25, "-00:00:01.00" -> -1; nothing for "n/a" or "".
// from_chars, not strtod: the window's locale may use a decimal comma.
std::optional<double> ParseMediaTime(const std::string& text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end && (*p == ' ' || *p == '\t')) {
        ++p;
    }
    double sign = 1.0;
    if (p < end && (*p == '-' || *p == '+')) {
        sign = (*p == '-') ? -1.0 : 1.0;
        ++p;
    }
    std::optional<double> seconds;
    while (p < end && IsTimeCharacter(*p)) {
        double part = 0.0;
        const auto [next, error] = std::from_chars(p, end, part, std::chars_format::fixed);
        if (error != std::errc()) {
            break;
        }
        seconds = seconds.value_or(0.0) * 60.0 + part;
        p = next;
        if (p == end || *p != ':') {
            break;
        }
        ++p;
    }
    if (!seconds) {
        return std::nullopt;
    }
    return sign * *seconds;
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
