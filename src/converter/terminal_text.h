// Text that convert writes for people: a file name may hold control characters (an escape
// sequence that would move the cursor or retitle the terminal), which are shown as \xNN instead.
// Used for convert's own words and for the ffmpeg lines it passes on.
#pragma once

#include <string>
#include <string_view>

class CTerminalText {
public:
    // text with every control character but the tab, and DEL, written as \xNN.
    static std::string Escape(std::string_view text);
};
