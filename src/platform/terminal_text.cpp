#include "platform/terminal_text.h"

#include <unistd.h>

namespace {

void AppendHex(std::string& out, unsigned char c) {
    static const char digits[] = "0123456789abcdef";
    out += "\\x";
    out += digits[c >> 4];
    out += digits[c & 0xf];
}

} // namespace

std::string CTerminalText::Escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (c == 0x1b) {
            out += "\\e";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c == 0x7f) {
            AppendHex(out, c);
        } else if (c == 0xc2 && next >= 0x80 && next <= 0x9f) {
            // U+0080..U+009F in UTF-8: a terminal takes U+009B for the escape sequence's start.
            AppendHex(out, c);
            AppendHex(out, next);
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string CTerminalText::For(std::FILE* stream, const std::string& text) {
    return isatty(fileno(stream)) != 0 ? Escape(text) : text;
}
