#include "platform/trim.h"

#include <algorithm>
#include <charconv>

namespace {

// Ten thousand hours: any real source is shorter, and no sum below can overflow.
constexpr int64_t MAX_SECONDS = 36000000;
constexpr size_t MAX_DECIMALS = 6;

bool IsDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool ReadWhole(std::string_view digits, int64_t& llValue) {
    if (!IsDigits(digits)) {
        return false;
    }
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), llValue);
    return error == std::errc() && end == digits.data() + digits.size() && llValue <= MAX_SECONDS;
}

// "5", "5.25": whole seconds and their decimals as microseconds.
bool ReadSeconds(std::string_view text, int64_t& llMicroseconds) {
    const size_t point = text.find('.');
    int64_t llWhole = 0;
    if (!ReadWhole(text.substr(0, point), llWhole)) {
        return false;
    }
    int64_t llFraction = 0;
    if (point != std::string_view::npos) {
        const std::string_view decimals = text.substr(point + 1);
        if (decimals.size() > MAX_DECIMALS || !ReadWhole(decimals, llFraction)) {
            return false;
        }
        for (size_t i = decimals.size(); i < MAX_DECIMALS; ++i) {
            llFraction *= 10;
        }
    }
    llMicroseconds = llWhole * CTrim::MICROSECONDS + llFraction;
    return true;
}

// A field after a colon: two digits below 60.
bool ReadSixty(std::string_view digits, int64_t& llValue) {
    return digits.size() == 2 && ReadWhole(digits, llValue) && llValue < 60;
}

std::string TwoDigits(int64_t llValue) {
    return (llValue < 10 ? "0" : "") + std::to_string(llValue);
}

// ".25" for a quarter second, nothing for whole seconds.
std::string Decimals(int64_t llMicroseconds) {
    std::string digits = std::to_string(llMicroseconds % CTrim::MICROSECONDS);
    if (digits == "0") {
        return "";
    }
    digits.insert(0, MAX_DECIMALS - digits.size(), '0');
    digits.erase(digits.find_last_not_of('0') + 1);
    return "." + digits;
}

} // namespace

CTrim CTrim::FromStartEnd(int64_t llStart, int64_t llEnd) {
    CTrim trim;
    trim.m_llStart = llStart;
    trim.m_llEnd = llEnd;
    return trim;
}

CTrim CTrim::FromStartLength(int64_t llStart, int64_t llLength) {
    return FromStartEnd(llStart, llStart + llLength);
}

double CTrim::PartSeconds(double dSourceSeconds) const {
    const double dStart = static_cast<double>(m_llStart) / MICROSECONDS;
    double dEnd = HasEnd() ? static_cast<double>(m_llEnd) / MICROSECONDS : dSourceSeconds;
    if (dSourceSeconds > 0.0) {
        dEnd = std::min(dEnd, dSourceSeconds);
    }
    return std::max(0.0, dEnd - dStart);
}

bool CTrim::ParseTime(std::string_view text, int64_t& llMicroseconds) {
    const size_t last = text.rfind(':');
    if (last == std::string_view::npos) {
        return ReadSeconds(text, llMicroseconds);
    }
    const std::string_view seconds = text.substr(last + 1);
    const size_t point = seconds.find('.');
    int64_t llSeconds = 0;
    if (!ReadSixty(seconds.substr(0, point), llSeconds) || !ReadSeconds(seconds, llSeconds)) {
        return false;
    }
    const std::string_view head = text.substr(0, last);
    const size_t first = head.find(':');
    int64_t llHours = 0;
    int64_t llMinutes = 0;
    if (first == std::string_view::npos) {
        if (!ReadWhole(head, llMinutes)) {
            return false;
        }
    } else if (!ReadWhole(head.substr(0, first), llHours) ||
               !ReadSixty(head.substr(first + 1), llMinutes)) {
        return false;
    }
    const int64_t llTotal = (llHours * 60 + llMinutes) * 60;
    if (llTotal > MAX_SECONDS) {
        return false;
    }
    llMicroseconds = llTotal * MICROSECONDS + llSeconds;
    return true;
}

std::string CTrim::FormatSeconds(int64_t llMicroseconds) {
    return std::to_string(llMicroseconds / MICROSECONDS) + Decimals(llMicroseconds);
}

std::string CTrim::FormatClock(int64_t llMicroseconds) {
    const int64_t llSeconds = llMicroseconds / MICROSECONDS;
    const int64_t llHours = llSeconds / 3600;
    const std::string minutes = llHours > 0
                                    ? std::to_string(llHours) + ":" + TwoDigits(llSeconds / 60 % 60)
                                    : std::to_string(llSeconds / 60);
    return minutes + ":" + TwoDigits(llSeconds % 60) + Decimals(llMicroseconds);
}
