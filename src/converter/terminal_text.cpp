/*
 * Copies text byte by byte, so ESC comes out as \x1b and a line feed as \x0a, while bytes from
 * 0x80 up pass unchanged.
 */
#include "converter/terminal_text.h"

#include <cstdio>

std::string CTerminalText::Escape(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t') || byte == 0x7f) {
            // Room for the backslash, the x, two digits and the closing zero.
            char code[5];
            std::snprintf(code, sizeof code, "\\x%02x", byte);
            shown += code;
        } else {
            shown += c;
        }
    }
    return shown;
}
