// brimvale-cli's --audio-track and --subtitles: read for convert, batch and command, and written
// again into the convert commands batch --dry-run prints.
#pragma once

#include "configuration/track_request.h"

#include <string>
#include <vector>

class CTrackOptions {
public:
    static bool IsTrackOption(const std::string& name);
    // Reads the value of option name into tracks; empty text when it is good, else the usage
    // line that says why not.
    static std::string Read(const std::string& name, const std::string& value,
                            CTrackRequest& tracks);
    // The options that ask for the same tracks; none for the defaults.
    static std::vector<std::string> ToArguments(const CTrackRequest& tracks);
};
