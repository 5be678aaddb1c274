/*
 * Bytes gather in m_strPending until a line end, the length limit or Flush moves them out; the
 * text and the CR flag both outlive a Feed call.
 */
#include "engine/output_line_splitter.h"

void COutputLineSplitter::Feed(std::string_view chunk, std::vector<std::string>& lines) {
    chunk = chunk.substr(0, chunk.find('\0'));
    for (const char c : chunk) {
        // The CR already gave out the line: "a\r\n" yields "a" once, "\n\n" two empty lines.
        if (c == '\n' && m_bAfterCarriageReturn) {
            m_bAfterCarriageReturn = false;
            continue;
        }
        m_bAfterCarriageReturn = (c == '\r');
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(m_strPending));
            m_strPending.clear();
            continue;
        }
        // Tested before appending, so 510 characters and then a line end give one line, without an
        // empty one after it.
        if (m_strPending.size() == MAX_PENDING) {
            lines.push_back(std::move(m_strPending));
            m_strPending.clear();
        }
        m_strPending.push_back(c);
    }
}

void COutputLineSplitter::Flush(std::vector<std::string>& lines) {
    if (!m_strPending.empty()) {
        lines.push_back(std::move(m_strPending));
        m_strPending.clear();
    }
    m_bAfterCarriageReturn = false;
}

void COutputLineSplitter::Reset() {
    m_strPending.clear();
    m_bAfterCarriageReturn = false;
}
