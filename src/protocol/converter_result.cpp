#include "protocol/converter_result.h"

#include "platform/string_util.h"
#include "protocol/size_budget.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* OUTPUT_KEY = "convert-output: ";
constexpr const char* SHORT_SOURCE_KEY = "convert-short-source: ";

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

std::string Escape(const std::string& text, const char* special) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::strchr(special, c) != nullptr || byte < 0x20 || byte == 0x7f) {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", byte);
            escaped += code;
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string Unescape(std::string_view text) {
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        const int nHigh = i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
        const int nLow = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
        if (text[i] == '%' && nHigh >= 0 && nLow >= 0) {
            decoded += static_cast<char>(nHigh * 16 + nLow);
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

std::string Record(const char* key, const std::vector<std::string>& fields) {
    std::string record = key;
    for (const auto& field : fields) {
        record += ' ' + Escape(field, "% ");
    }
    return record + '\n';
}

std::vector<std::string> ReasonFields(const CRunReason& reason) {
    std::vector<std::string> fields = {std::to_string(reason.m_code)};
    fields.insert(fields.end(), reason.m_values.begin(), reason.m_values.end());
    return fields;
}

} // namespace

std::string CConverterResult::TemporaryRecord(const std::string& path) {
    return Record("temporary", {path});
}

std::string CConverterResult::QualityChoseRecord(int nCrf, const std::string& words) {
    return Record("quality-chose", {std::to_string(nCrf), words});
}

std::string CConverterResult::QualityKeptRecord(const CRunReason& reason) {
    return Record("quality-kept", ReasonFields(reason));
}

std::string CConverterResult::ShortSourceRecord(double dReached, double dExpected) {
    return Record("short-source",
                  {CStringUtil::FormatFixed(dReached, 3), CStringUtil::FormatFixed(dExpected, 3)});
}

std::string CConverterResult::EstimateRecord(const CSizeEstimate& estimate) {
    const char* fit = !estimate.m_bHasLimit             ? "none"
                      : estimate.m_bFitsAtNormalQuality ? "fits"
                                                        : "over";
    return Record("estimate",
                  {std::to_string(estimate.m_llBytes), std::to_string(estimate.m_llBytesLow),
                   std::to_string(estimate.m_llBytesHigh),
                   CStringUtil::FormatFixed(estimate.m_dSeconds, 3),
                   CStringUtil::FormatFixed(estimate.m_dSecondsLow, 3),
                   CStringUtil::FormatFixed(estimate.m_dSecondsHigh, 3), fit});
}

std::string CConverterResult::SizePassesRecord(int nPasses) {
    return Record("size-passes", {std::to_string(nPasses)});
}

std::string CConverterResult::EstimatedRecord() {
    return Record("estimated", {});
}

bool CConverterResult::ReadEstimate(const std::vector<std::string>& fields,
                                    CSizeEstimate& estimate) {
    if (fields.size() != 7) {
        return false;
    }
    CSizeEstimate read;
    long long* sizes[] = {&read.m_llBytes, &read.m_llBytesLow, &read.m_llBytesHigh};
    double* times[] = {&read.m_dSeconds, &read.m_dSecondsLow, &read.m_dSecondsHigh};
    for (size_t i = 0; i < 3; ++i) {
        const std::string& size = fields[i];
        const std::string& time = fields[i + 3];
        const auto [sizeEnd, sizeError] =
            std::from_chars(size.data(), size.data() + size.size(), *sizes[i]);
        const auto [timeEnd, timeError] = std::from_chars(time.data(), time.data() + time.size(),
                                                          *times[i], std::chars_format::fixed);
        if (sizeError != std::errc() || sizeEnd != size.data() + size.size() ||
            timeError != std::errc() || timeEnd != time.data() + time.size()) {
            return false;
        }
    }
    if (fields[6] != "none" && fields[6] != "fits" && fields[6] != "over") {
        return false;
    }
    read.m_bHasLimit = fields[6] != "none";
    read.m_bFitsAtNormalQuality = fields[6] == "fits";
    read.m_bOk = true;
    estimate = read;
    return true;
}

std::string CConverterResult::DescribeEstimate(const CSizeEstimate& estimate) {
    const auto clock = [](double dSeconds) {
        const auto llSeconds = static_cast<long long>(std::llround(std::max(1.0, dSeconds)));
        const std::string seconds = std::to_string(llSeconds % 60);
        const std::string minutes = std::to_string(llSeconds / 60 % 60);
        const std::string head = llSeconds >= 3600
                                     ? std::to_string(llSeconds / 3600) + ":" +
                                           (llSeconds / 60 % 60 < 10 ? "0" : "") + minutes
                                     : minutes;
        return head + (llSeconds % 60 < 10 ? ":0" : ":") + seconds;
    };
    constexpr const char* DASH = "\u2013";
    return "about " + CSizeBudget::FormatSize(estimate.m_llBytes) + " (" +
           CSizeBudget::FormatSize(estimate.m_llBytesLow) + DASH +
           CSizeBudget::FormatSize(estimate.m_llBytesHigh) + "), about " +
           clock(estimate.m_dSeconds) + " (" + clock(estimate.m_dSecondsLow) + DASH +
           clock(estimate.m_dSecondsHigh) + ") to convert";
}

std::string CConverterResult::DescribeFit(bool bFits, long long llLimit) {
    const std::string limit = CSizeBudget::FormatSize(llLimit);
    return bFits ? "fits in " + limit + " at the profile's normal quality"
                 : "needs two passes to fit in " + limit;
}

std::string CConverterResult::DoneRecord(const std::string& path) {
    return Record("done", {path});
}

std::string CConverterResult::NotDoneRecord(const CRunReason& reason) {
    return Record("not-done", ReasonFields(reason));
}

std::string CConverterResult::StoppedRecord(int nSignal) {
    return Record("stopped", {std::to_string(nSignal)});
}

bool CConverterResult::SplitRecord(const std::string& record, std::string& key,
                                   std::vector<std::string>& fields) {
    const std::string_view view(record);
    const size_t keyEnd = view.find(' ');
    key = std::string(view.substr(0, keyEnd));
    if (key.empty()) {
        return false;
    }
    fields.clear();
    for (size_t start = keyEnd; start != std::string_view::npos;) {
        const size_t end = view.find(' ', start + 1);
        fields.push_back(Unescape(view.substr(
            start + 1, end == std::string_view::npos ? std::string_view::npos : end - start - 1)));
        start = end;
    }
    return true;
}

std::string CConverterResult::FormatOutputLine(const std::string& path) {
    std::string line = OUTPUT_KEY;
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

std::string CConverterResult::FormatShortSourceLine(double dReached, double dExpected) {
    return std::string(SHORT_SOURCE_KEY) + CStringUtil::FormatFixed(dReached, 3) + " " +
           CStringUtil::FormatFixed(dExpected, 3);
}

std::string
CConverterResult::DescribeQualityChoice(int nCrf, const std::vector<std::pair<int, double>>& probes,
                                        size_t nSamples, double dSampleLength,
                                        double dSamplingSeconds) {
    std::string line = "auto quality chose crf " + std::to_string(nCrf) + " (SSIM ";
    for (size_t i = 0; i < probes.size(); ++i) {
        line += (i == 0 ? "" : ", ") + CStringUtil::FormatFixed(probes[i].second, 4) + " at crf " +
                std::to_string(probes[i].first);
    }
    return line + "; " + std::to_string(nSamples) +
           (nSamples == 1 ? " sample of " : " samples of ") +
           CStringUtil::FormatFixed(dSampleLength, 1) + " s, " +
           CStringUtil::FormatFixed(dSamplingSeconds, 1) + " s of sampling)";
}

std::string CConverterResult::DescribeQualityKept(const CRunReason& reason) {
    return "auto quality keeps the profile's crf: " + reason.ToEnglish();
}

std::string CConverterResult::DescribeSignal(int nSignal) {
    const char* abbreviation = sigabbrev_np(nSignal);
    return (abbreviation != nullptr ? std::string("SIG") + abbreviation : std::string("a signal")) +
           " (signal " + std::to_string(nSignal) + ")";
}
