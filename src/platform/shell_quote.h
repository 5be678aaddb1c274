// Words quoted for a POSIX shell, for the command lines a user may copy into a terminal
// (brimvale-cli command, batch --dry-run). The runner never needs it: it starts an argument vector.
#pragma once

#include <string>
#include <vector>

class CShellQuote {
public:
    // The word as it stands when it holds only ASCII letters, digits and @%+=:,./_- ; otherwise
    // (the empty word too) in single quotes, each ' written as '\''. The shell then reads back
    // exactly the word's bytes, whatever it holds.
    static std::string QuoteWord(const std::string& word);

    // The words quoted and joined by single spaces. The first word, the program, also goes in
    // quotes when it holds no '/', so that no shell can take it for an alias, a reserved word
    // or a variable assignment.
    static std::string QuoteCommand(const std::vector<std::string>& words);
};
