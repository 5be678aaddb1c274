#include "platform/shell_quote.h"

namespace {

// None of these means anything to a POSIX shell anywhere in a word: they are no operator, quote,
// expansion, pattern, comment or tilde character, and bash gives none of them a meaning of its
// own (no brace or history expansion without '{' or '!'). '=' matters in the first word only,
// which QuoteCommand looks after. Bytes above ASCII are quoted rather than trusted to a locale.
bool IsSafe(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        return true;
    }
    switch (c) {
    case '@':
    case '%':
    case '+':
    case '=':
    case ':':
    case ',':
    case '.':
    case '/':
    case '_':
    case '-':
        return true;
    default:
        return false;
    }
}

bool IsAllSafe(const std::string& word) {
    for (const char c : word) {
        if (!IsSafe(c)) {
            return false;
        }
    }
    return !word.empty();
}

// Single quotes keep every byte as it is; only a single quote itself has to leave them.
std::string SingleQuoted(const std::string& word) {
    std::string quoted = "'";
    for (const char c : word) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

} // namespace

std::string CShellQuote::QuoteWord(const std::string& word) {
    return IsAllSafe(word) ? word : SingleQuoted(word);
}

std::string CShellQuote::QuoteCommand(const std::vector<std::string>& words) {
    std::string line;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 0) {
            line += ' ';
        }
        const bool bareProgram = words[i].find('/') != std::string::npos;
        line += i == 0 && !bareProgram ? SingleQuoted(words[i]) : QuoteWord(words[i]);
    }
    return line;
}
