// A file name shown on a terminal can never carry a raw escape sequence.
#include "platform/terminal_text.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace {

TEST(TerminalText, ControlCharactersAreShownEscaped) {
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"/films/plain name.mkv", "/films/plain name.mkv"},
        {"Grüße – ’quoted’ 日本.mkv", "Grüße – ’quoted’ 日本.mkv"}, // UTF-8 stays as it is
        {"\x1b]0;pwned\x07title.mkv", "\\e]0;pwned\\x07title.mkv"},
        {"\x1b[2Jclear.mkv", "\\e[2Jclear.mkv"},
        {"two\nlines\r.mkv", "two\\nlines\\r.mkv"},
        {"tab\there\x7f.mkv", "tab\\there\\x7f.mkv"},
        {"csi\xc2\x9b"
         "31m.mkv",
         "csi\\xc2\\x9b31m.mkv"}, // U+009B, the one-byte CSI
        {"back\\slash", "back\\\\slash"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CTerminalText::Escape(c.name), c.shown) << c.shown;
    }
}

// Scripts reading a pipe get the name as it is.
TEST(TerminalText, ANameGoesToAPipeAsItIs) {
    std::FILE* pipe = tmpfile();
    ASSERT_NE(pipe, nullptr);
    EXPECT_EQ(CTerminalText::For(pipe, "\x1b[2J.mkv"), "\x1b[2J.mkv");
    std::fclose(pipe);
}

} // namespace
