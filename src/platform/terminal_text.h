// Text for people on a terminal: a file name's control characters (an escape sequence, a carriage
// return) are shown escaped, so a name can never move the cursor, recolour or retitle the
// terminal. brimvale-cli escapes only on a terminal (to a pipe or a file a name goes as it is,
// for scripts); convert escapes its own words and the ffmpeg lines it passes on always.
#pragma once

#include <cstdio>
#include <string>

class CTerminalText {
public:
    // Control characters (C0, DEL and C1 as UTF-8 encodes it) as \e, \r, \n, \t or
    // \xNN, and a backslash as \\; everything else as it is.
    static std::string Escape(const std::string& text);
    // Escape when stream is a terminal, else text unchanged.
    static std::string For(std::FILE* stream, const std::string& text);
};
