/*
 * Pulls the media time, the frame count and the output size out of one lower-cased progress line.
 * Each public reader checks the line or finds its key, then leaves the number itself to
 * ParseMediaTime or ReadCount. Nothing is kept between calls, and an out parameter is written only
 * after its number has been read.
 */
#include "protocol/status_line.h"

#include <cctype>
#include <charconv>
#include <optional>
#include <string_view>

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
    // from_chars would take a minus sign by itself, so this test for a digit or dot keeps one out
    // of the parts.
    while (p < end && IsTimeCharacter(*p)) {
        double part = 0.0;
        const auto [next, error] = std::from_chars(p, end, part, std::chars_format::fixed);
        if (error != std::errc()) {
            break;
        }
        // Every further part lifts what came before by a factor of 60: 00:01:30.25 gives 0, then
        // 1, then 1 * 60 + 30.25 = 90.25.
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
    // The sign goes on the total, because the leading 00 of "-00:00:01.00" could not carry it.
    return sign * *seconds;
}

// The whole number after key and any spaces.
bool ReadCount(const std::string& lowered, std::string_view key, long long& llValue) {
    size_t at = lowered.find(key);
    if (at == std::string::npos) {
        return false;
    }
    at = lowered.find_first_not_of(' ', at + key.size());
    if (at == std::string::npos) {
        return false;
    }
    const char* const begin = lowered.data() + at;
    long long llRead = 0;
    const auto [next, error] = std::from_chars(begin, lowered.data() + lowered.size(), llRead);
    // Reading stops at the first character that is no digit, so "1024kb" gives 1024. Text such as
    // "n/a" and numbers too large for long long both fail here.
    if (error != std::errc() || next == begin) {
        return false;
    }
    llValue = llRead;
    return true;
}

} // namespace

bool CStatusLine::IsStatusLine(const std::string& lowered) {
    return lowered.starts_with("frame=") || lowered.starts_with("size=");
}

bool CStatusLine::ReadTime(const std::string& lowered, double& dSeconds) {
    if (lowered.empty()) {
        return false;
    }
    const auto bitratePos = lowered.find("bitrate=", 1);
    const auto timePos = lowered.find("time=", 1);
    if (bitratePos == std::string::npos || timePos == std::string::npos) {
        return false;
    }
    const auto valueStart = timePos + 5;
    // When "bitrate=" comes before the time, the value is empty and the line counts as having no
    // time.
    const std::string value =
        bitratePos > valueStart ? lowered.substr(valueStart, bitratePos - valueStart) : "";
    const std::optional<double> seconds = ParseMediaTime(value);
    if (!seconds) {
        return false;
    }
    dSeconds = *seconds;
    return true;
}

bool CStatusLine::ReadFrames(const std::string& lowered, long long& llFrames) {
    return lowered.starts_with("frame=") && ReadCount(lowered, "frame=", llFrames);
}

bool CStatusLine::ReadKilobytes(const std::string& lowered, long long& llKilobytes) {
    // The key may stand anywhere in the line and also matches the end of "lsize=", so a line that
    // begins with "frame=" gives its size too.
    return IsStatusLine(lowered) && ReadCount(lowered, "size=", llKilobytes);
}
