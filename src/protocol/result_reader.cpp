/*
 * Cuts a byte stream into line records and folds them, in order of arrival, into one run outcome.
 * Feed hands each complete line to Read and keeps the rest; Finish hands over that rest once the
 * stream has ended. Read chooses a branch by key and by the shape of the fields, and a record that
 * fits none raises no error. A later outcome record replaces an earlier one.
 */
#include "protocol/result_reader.h"

#include "protocol/converter_result.h"

#include <charconv>
#include <vector>

namespace {

// The whole text must be the number: "23" passes, while "23x" leaves from_chars short of the end
// and " 23" fails at once, as it skips no spaces.
bool ReadNumber(const std::string& text, int& nValue) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), nValue);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// With fixed notation the parse of "1e3" stops at the "e", so exponents are refused.
bool ReadSeconds(const std::string& text, double& dValue) {
    const auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), dValue, std::chars_format::fixed);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// "CODE VALUE..." from fields[nFirst] on.
bool ReadReason(const std::vector<std::string>& fields, size_t nFirst, CRunReason& reason) {
    int nCode = 0;
    // The size check must come first, as it guards fields[nFirst]. Refusing 0 and below means that
    // a reason read here always answers true to IsSet.
    if (fields.size() <= nFirst || !ReadNumber(fields[nFirst], nCode) || nCode <= REASON_NONE) {
        return false;
    }
    reason.m_code = static_cast<ReasonCode>(nCode);
    reason.m_values.assign(fields.begin() + static_cast<std::ptrdiff_t>(nFirst) + 1, fields.end());
    return true;
}

} // namespace

void CResultReader::Feed(std::string_view chunk) {
    m_strPending.append(chunk);
    size_t start = 0;
    for (size_t end = m_strPending.find('\n'); end != std::string::npos;
         end = m_strPending.find('\n', start)) {
        Read(m_strPending.substr(start, end - start));
        start = end + 1;
    }
    // The unfinished tail waits for the next chunk: after "a\nbc" Read has had "a", start is 2 and
    // "bc" stays.
    m_strPending.erase(0, start);
}

void CResultReader::Finish() {
    if (!m_strPending.empty()) {
        Read(m_strPending);
        // Cleared so that a second Finish does not read the same record again.
        m_strPending.clear();
    }
}

void CResultReader::Reset() {
    *this = CResultReader();
}

void CResultReader::Read(const std::string& record) {
    std::string key;
    std::vector<std::string> fields;
    if (!CConverterResult::SplitRecord(record, key, fields)) {
        return;
    }
    CRunOutcome& outcome = m_outcome;
    if (key == "temporary" && fields.size() == 1) {
        m_strTemporaryPath = fields[0];
    } else if (key == "quality-chose" && fields.size() == 2 &&
               ReadNumber(fields[0], outcome.m_nChosenCrf)) {
        outcome.m_strQualityChoice = fields[1];
    } else if (key == "quality-kept" && ReadReason(fields, 0, outcome.m_qualityKept)) {
        outcome.m_strQualityChoice = CConverterResult::DescribeQualityKept(outcome.m_qualityKept);
    } else if (key == "short-source" && fields.size() == 2) {
        double dReached = 0.0;
        double dExpected = 0.0;
        if (ReadSeconds(fields[0], dReached) && ReadSeconds(fields[1], dExpected)) {
            // Stored only once both numbers parse, so the end and the length stay a pair.
            outcome.m_dSourceEnd = dReached;
            outcome.m_dSourceLength = dExpected;
        }
    } else if (key == "estimate") {
        CConverterResult::ReadEstimate(fields, outcome.m_estimate);
    } else if (int nPasses = 0; key == "size-passes" && fields.size() == 1 &&
                                ReadNumber(fields[0], nPasses) && (nPasses == 1 || nPasses == 2)) {
        outcome.m_nSizePasses = nPasses;
    } else if (key == "estimated" && fields.empty() && outcome.m_estimate.m_bOk) {
        // An estimate-only run: done, with nothing written.
        outcome.m_end = RUN_END_DONE;
        // Needs an earlier estimate record that left m_bOk set; without one, "estimated" does not
        // end the run as done.
        outcome.m_strOutputPath.clear();
        outcome.m_reason = {};
    } else if (key == "done" && fields.size() == 1 && !fields[0].empty()) {
        outcome.m_end = RUN_END_DONE;
        outcome.m_strOutputPath = fields[0];
        outcome.m_reason = {};
    } else if (key == "not-done" && ReadReason(fields, 0, outcome.m_reason)) {
        outcome.m_end = RUN_END_NOT_DONE;
        outcome.m_strOutputPath.clear();
    } else if (int nSignal = 0;
               key == "stopped" && fields.size() == 1 && ReadNumber(fields[0], nSignal)) {
        outcome.m_end = RUN_END_STOPPED;
        outcome.m_strOutputPath.clear();
        // The signal's description becomes Value(0), which ToEnglish puts after "stopped by".
        outcome.m_reason = {REASON_STOPPED, {CConverterResult::DescribeSignal(nSignal)}};
    }
}
