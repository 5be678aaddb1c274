#include "converter/ffmpeg_report.h"

#include "platform/string_util.h"
#include "protocol/status_line.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <utility>

namespace {

// ffmpeg prints the C library's texts for these, also when it goes on to exit 0.
const std::array<std::pair<const char*, int>, 4> WRITE_ERRORS = {{
    {"No space left on device", ENOSPC},
    {"Disk quota exceeded", EDQUOT},
    {"File too large", EFBIG},
    {"Input/output error", EIO},
}};

// Words of ffmpeg's error messages ("Error while opening encoder", "Unknown encoder", "Invalid
// argument", "No such filter", ...), against its informational lines.
const std::array<const char*, 10> ERROR_WORDS = {"rror",    "fail",      "nvalid", "annot",
                                                 "No such", "not found", "nknown", "nsupported",
                                                 "denied",  "Unable"};

// ffmpeg's closing words after any failure say nothing about the reason.
constexpr const char* CLOSING_LINE = "Conversion failed!";

// "size=    1024kB" or "Lsize=    1024kB" in a status line, in bytes; -1 for "N/A" or none.
long long ReadReportedSize(const std::string& lowered) {
    const size_t key = lowered.find("size=");
    if (key == std::string::npos) {
        return -1;
    }
    size_t start = key + 5;
    while (start < lowered.size() && lowered[start] == ' ') {
        ++start;
    }
    long long kibibytes = 0;
    const char* end = lowered.data() + lowered.size();
    const auto [next, error] = std::from_chars(lowered.data() + start, end, kibibytes);
    if (error != std::errc() || !std::string_view(next, end - next).starts_with("kb")) {
        return -1;
    }
    return kibibytes * 1024;
}

} // namespace

void CFfmpegReport::AddLine(const std::string& line) {
    for (const auto& [text, nError] : WRITE_ERRORS) {
        if (line.find(text) != std::string::npos) {
            m_nWriteError = nError;
        }
    }
    if (const std::string lowered = CStringUtil::ToLower(line);
        CStatusLine::IsStatusLine(lowered)) {
        CStatusLine::ReadTime(lowered, m_dReachedTime);
        m_llReportedSize = ReadReportedSize(lowered);
        return;
    }
    const std::string text = CStringUtil::Trim(line);
    // Indented lines are details: stream lists, metadata, encoder settings.
    if (text.empty() || line.front() == ' ' || line.front() == '\t' || text == CLOSING_LINE) {
        return;
    }
    m_strLastLine = text;
    for (const char* word : ERROR_WORDS) {
        if (text.find(word) != std::string::npos) {
            m_strErrorLine = text;
            return;
        }
    }
}

const std::string& CFfmpegReport::GetFailureLine() const {
    return m_strErrorLine.empty() ? m_strLastLine : m_strErrorLine;
}
