/*
 * Checks that CShellQuote turns words and whole commands into text a shell reads back unchanged.
 * One table of words drives two tests: the first compares the quoted form with the expected one,
 * the second hands it to a real sh and compares what comes out. Commands are checked apart,
 * because their first word follows a stricter rule than the others.
 */
#include "platform/shell_quote.h"

#include "support/test_support.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using testsupport::TempDir;

struct WordCase {
    const char* name;
    std::string word;
    std::string quoted;
};

// Words made only of the characters in EverySafeCharacter stay bare; others, the empty word
// included, are put in single quotes. A single quote inside closes the quoted part, adds \' and
// opens a new one, so Ann's becomes 'Ann'\''s'.
const WordCase WORDS[] = {
    {"Plain", "mpeg4", "mpeg4"},
    {"EverySafeCharacter", "aZ09@%+=:,./_-", "aZ09@%+=:,./_-"},
    {"AbsolutePath", "/home/ann/clip_1.mkv", "/home/ann/clip_1.mkv"},
    {"FilterWithEquals", "scale=320:240,setsar=1", "scale=320:240,setsar=1"},
    {"Empty", "", "''"},
    {"Space", "my clip.mkv", "'my clip.mkv'"},
    {"SingleQuote", "Ann's clip", "'Ann'\\''s clip'"},
    {"OnlySingleQuotes", "''", "''\\'''\\'''"},
    {"CommandSubstitution", "$(touch pwned).mp4", "'$(touch pwned).mp4'"},
    {"Backquotes", "`touch pwned`", "'`touch pwned`'"},
    {"Variable", "${HOME}$1", "'${HOME}$1'"},
    {"DoubleQuoteAndBackslash", "a\"b\\c", "'a\"b\\c'"},
    {"Operators", "a;b|c&d<e>f(g)", "'a;b|c&d<e>f(g)'"},
    {"Patterns", "320*240?[ab]", "'320*240?[ab]'"},
    {"TildeAndComment", "~/x #y", "'~/x #y'"},
    {"BashExpansions", "{a,b}!x^y", "'{a,b}!x^y'"},
    {"TabAndNewline", "a\tb\nc", "'a\tb\nc'"},
    {"Utf8", "Größe.mkv", "'Größe.mkv'"},
};

class ShellQuoteWord : public testing::TestWithParam<WordCase> {};

TEST_P(ShellQuoteWord, QuotesOnlyWhatTheShellWouldRead) {
    EXPECT_EQ(CShellQuote::QuoteWord(GetParam().word), GetParam().quoted);
}

// The shell itself must read the quoted word back byte for byte, and run nothing in it.
TEST_P(ShellQuoteWord, ShellReadsBackTheWord) {
    TempDir dir;
    const testsupport::RunResult run = testsupport::Run(
        {"sh", "-c", "printf %s " + CShellQuote::QuoteWord(GetParam().word)}, dir.Path());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, GetParam().word);
    // The shell runs in dir, so a substitution that was carried out would have left the file
    // "pwned" there.
    EXPECT_FALSE(std::filesystem::exists(dir.File("pwned")));
}

INSTANTIATE_TEST_SUITE_P(Words, ShellQuoteWord, testing::ValuesIn(WORDS),
                         [](const testing::TestParamInfo<WordCase>& info) {
                             // gtest makes this part of the test's name, so each name in WORDS
                             // must be unique and hold only letters, digits or underscores.
                             return info.param.name;
                         });

// The first word is quoted even if plain, unless it has a slash: "convert" becomes 'convert' but
// "./convert" stays bare. Later words follow QuoteWord, which is why the second A=1 has no quotes.
TEST(ShellQuote, CommandQuotesEachWordAndAProgramWithoutASlash) {
    const struct {
        std::vector<std::string> words;
        std::string line;
    } cases[] = {
        {{}, ""},
        {{"/opt/brimvale/convert", "-i", "/v/a b.mkv", "-s", "320*240", "-y", "/v/a b.mp4"},
         "/opt/brimvale/convert -i '/v/a b.mkv' -s '320*240' -y '/v/a b.mp4'"},
        {{"/opt/it's/convert", ""}, "'/opt/it'\\''s/convert' ''"},
        // Bare, these would be an alias, a reserved word or an assignment to the shell.
        {{"convert", "-i", "x"}, "'convert' -i x"},
        {{"if", "x"}, "'if' x"},
        {{"A=1", "A=1"}, "'A=1' A=1"},
        {{"./convert"}, "./convert"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CShellQuote::QuoteCommand(c.words), c.line) << c.line;
    }
}

} // namespace
