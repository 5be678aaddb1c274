// Cuts the converter's output, fed as chunks of bytes, into lines. The runner feeds it every
// read; it knows nothing of what the lines mean.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class COutputLineSplitter {
public:
    // Text without a line end is carried to the next chunk up to this length; a longer run of
    // text is given out in lines of this length.
    static constexpr std::size_t MAX_PENDING = 510;

    // Takes the chunk up to its first NUL byte and appends the lines it completes to lines.
    // A line ends at CR or LF; a CR LF pair ends one line, also when split across two chunks.
    void Feed(std::string_view chunk, std::vector<std::string>& lines);
    // At the end of the output: gives out the carried text, if any, as a last line.
    void Flush(std::vector<std::string>& lines);
    void Reset();

    const std::string& GetPending() const { return m_strPending; }

private:
    std::string m_strPending;
    bool m_bAfterCarriageReturn = false; // an LF right after a CR ends no line of its own
};
