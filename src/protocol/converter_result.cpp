#include "protocol/converter_result.h"

#include "platform/string_util.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view OUTPUT_KEY = "convert-output: ";
constexpr std::string_view SHORT_SOURCE_KEY = "convert-short-source: ";
constexpr std::string_view QUALITY_PREFIX = "convert: ";
constexpr std::string_view QUALITY_KEY = "auto quality chose crf ";
constexpr std::string_view QUALITY_KEPT_KEY = "auto quality keeps the profile's crf: ";

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

} // namespace

std::string CConverterResult::FormatOutputLine(const std::string& path) {
    std::string line(OUTPUT_KEY);
    for (const char c : path) {
        if (c == '%' || c == '\r' || c == '\n') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            line += escaped;
        } else {
            line += c;
        }
    }
    return line;
}

bool CConverterResult::ParseOutputLine(const std::string& line, std::string& path) {
    if (!line.starts_with(OUTPUT_KEY)) {
        return false;
    }
    std::string decoded;
    for (size_t i = OUTPUT_KEY.size(); i < line.size(); ++i) {
        const int nHigh = i + 2 < line.size() ? HexValue(line[i + 1]) : -1;
        const int nLow = i + 2 < line.size() ? HexValue(line[i + 2]) : -1;
        if (line[i] == '%' && nHigh >= 0 && nLow >= 0) {
            decoded += static_cast<char>(nHigh * 16 + nLow);
            i += 2;
        } else {
            decoded += line[i];
        }
    }
    if (decoded.empty()) {
        return false;
    }
    path = decoded;
    return true;
}

std::string CConverterResult::FormatShortSourceLine(double dReached, double dExpected) {
    return std::string(SHORT_SOURCE_KEY) + CStringUtil::FormatFixed(dReached, 3) + " " +
           CStringUtil::FormatFixed(dExpected, 3);
}

bool CConverterResult::ParseShortSourceLine(const std::string& line, double& dReached,
                                            double& dExpected) {
    if (!line.starts_with(SHORT_SOURCE_KEY)) {
        return false;
    }
    const char* p = line.data() + SHORT_SOURCE_KEY.size();
    const char* const end = line.data() + line.size();
    double dFirst = 0.0;
    double dSecond = 0.0;
    const auto first = std::from_chars(p, end, dFirst, std::chars_format::fixed);
    if (first.ec != std::errc() || first.ptr == end || *first.ptr != ' ') {
        return false;
    }
    const auto second = std::from_chars(first.ptr + 1, end, dSecond, std::chars_format::fixed);
    if (second.ec != std::errc() || second.ptr != end) {
        return false;
    }
    dReached = dFirst;
    dExpected = dSecond;
    return true;
}

std::string CConverterResult::FormatQualityLine(int nCrf,
                                                const std::vector<std::pair<int, double>>& probes,
                                                size_t nSamples, double dSampleLength,
                                                double dSamplingSeconds) {
    std::string line =
        std::string(QUALITY_PREFIX) + std::string(QUALITY_KEY) + std::to_string(nCrf) + " (SSIM ";
    for (size_t i = 0; i < probes.size(); ++i) {
        line += (i == 0 ? "" : ", ") + CStringUtil::FormatFixed(probes[i].second, 4) + " at crf " +
                std::to_string(probes[i].first);
    }
    return line + "; " + std::to_string(nSamples) +
           (nSamples == 1 ? " sample of " : " samples of ") +
           CStringUtil::FormatFixed(dSampleLength, 1) + " s, " +
           CStringUtil::FormatFixed(dSamplingSeconds, 1) + " s of sampling)";
}

bool CConverterResult::ParseQualityLine(const std::string& line, int& nCrf, std::string& text) {
    const std::string_view view(line);
    if (!view.starts_with(QUALITY_PREFIX) ||
        !view.substr(QUALITY_PREFIX.size()).starts_with(QUALITY_KEY)) {
        return false;
    }
    const char* p = line.data() + QUALITY_PREFIX.size() + QUALITY_KEY.size();
    int nValue = 0;
    const auto [end, ec] = std::from_chars(p, line.data() + line.size(), nValue);
    if (ec != std::errc() || end == p) {
        return false;
    }
    nCrf = nValue;
    text = line.substr(QUALITY_PREFIX.size());
    return true;
}

std::string CConverterResult::FormatQualityKeptLine(const std::string& reason) {
    return std::string(QUALITY_PREFIX) + std::string(QUALITY_KEPT_KEY) + reason;
}

bool CConverterResult::ParseQualityKeptLine(const std::string& line, std::string& text) {
    const std::string_view view(line);
    if (!view.starts_with(QUALITY_PREFIX) ||
        !view.substr(QUALITY_PREFIX.size()).starts_with(QUALITY_KEPT_KEY)) {
        return false;
    }
    text = line.substr(QUALITY_PREFIX.size());
    return true;
}

std::string CConverterResult::DescribeSignal(int nSignal) {
    const char* abbreviation = sigabbrev_np(nSignal);
    return (abbreviation != nullptr ? std::string("SIG") + abbreviation : std::string("a signal")) +
           " (signal " + std::to_string(nSignal) + ")";
}
