// --start, --end and --duration of convert, batch and command: one table reads them and
// describes them in each command's --help, so the two never disagree.
#pragma once

#include "platform/trim.h"

#include <string>
#include <vector>

class CTrimArguments {
public:
    enum Taken { TAKEN_NONE, TAKEN_OK, TAKEN_BAD };

    // Reads args[i] when it is one of the options (i then stands on its value): TAKEN_NONE for
    // any other argument, TAKEN_BAD with the usage message for a missing or malformed time.
    Taken Take(const std::vector<std::string>& args, size_t& i, std::string& error);
    // The part asked for, once every argument is read; false with the usage message when
    // --end and --duration are both given, or the part ends at or before its start.
    bool Finish(CTrim& trim, std::string& error) const;
    // The options as given, for a command line that runs brimvale-cli again.
    const std::vector<std::string>& GetGiven() const { return m_given; }

    // The options' lines for --help, two spaces in.
    static std::string HelpLines();

private:
    int64_t m_llStart = 0;
    int64_t m_llEnd = -1;
    int64_t m_llDuration = -1;
    std::vector<std::string> m_given;
};
