// The one table of convert's option dialect: which options take a value, which convert takes
// for itself, and what --help says of each, as ffmpeg's fftools/ffmpeg_opt.c keeps one table
// for its parser and its help. COptionTranslator parses by it; convert's main prints its help.
#pragma once

#include <string>

struct COptionEntry {
    const char* m_szName;
    bool m_bValue;    // takes the next argument as its value
    bool m_bConsumed; // convert's own, or carried by the filter chains: never given to ffmpeg
    // The option's line in --help ("-s W*H") and what it says; an option without one is shown
    // with the one before it, or, with neither, is known only to the parser.
    const char* m_szShown;
    const char* m_szHelp;
};

class CConvertOptions {
public:
    // The option named so, or nullptr for one the table does not know (passed on to ffmpeg).
    static const COptionEntry* Find(const std::string& name);
    // The whole of "convert --help".
    static std::string HelpText();
};
