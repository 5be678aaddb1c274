// A part of a source to convert: where it starts and, unless it runs to the source's end, where
// it ends. Times are whole microseconds, as ffmpeg counts them, read and written without the
// locale. The run request carries one from the front ends to the command line, and convert reads
// one back from its own arguments.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class CTrim {
public:
    static constexpr int64_t NO_END = -1;
    static constexpr int64_t MICROSECONDS = 1000000;

    // The whole source.
    CTrim() = default;
    // end NO_END: to the source's end.
    static CTrim FromStartEnd(int64_t llStart, int64_t llEnd);
    static CTrim FromStartLength(int64_t llStart, int64_t llLength);

    bool IsWhole() const { return m_llStart == 0 && m_llEnd == NO_END; }
    bool HasEnd() const { return m_llEnd != NO_END; }
    int64_t GetStart() const { return m_llStart; }
    int64_t GetEnd() const { return m_llEnd; }
    // From the start to the end; 0 without an end.
    int64_t GetLength() const { return HasEnd() ? m_llEnd - m_llStart : 0; }
    // The part's playing time in a source of dSourceSeconds (0: unknown, then the part's own
    // length, or 0 without an end); never below 0.
    double PartSeconds(double dSourceSeconds) const;

    // Seconds ("90", "12.5") or a clock time ("1:30", "0:01:30.250": [h:]mm:ss with two-digit
    // minutes after hours and two-digit seconds below 60), at most six decimals after a point.
    // No sign, no spaces, no decimal comma whatever the locale. False for anything else.
    static bool ParseTime(std::string_view text, int64_t& llMicroseconds);
    // Plain seconds with the decimals it needs, as ffmpeg reads them: "90", "12.5".
    static std::string FormatSeconds(int64_t llMicroseconds);
    // A clock time for people: "1:30", "0:07.25", "1:02:03".
    static std::string FormatClock(int64_t llMicroseconds);

    bool operator==(const CTrim&) const = default;

private:
    int64_t m_llStart = 0;
    int64_t m_llEnd = NO_END;
};
