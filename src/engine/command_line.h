// The converter's command line in its two forms, made by CCommandLineBuilder: the text that the
// log and the window show, and the argument vector that the runner executes without a shell.
#pragma once

#include <string>
#include <vector>

class CCommandLine {
public:
    // Pieces joined by single spaces; the converter, input and output paths in double quotes.
    std::string m_strText;
    // The converter path first; the three paths are one argument each whatever they hold, every
    // other piece is split at spaces as the converter would see it.
    std::vector<std::string> m_args;
};
