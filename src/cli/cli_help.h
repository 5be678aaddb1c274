// The help texts of brimvale-cli.
#pragma once

#include <string>

class CCliHelp {
public:
    static const char* Overview();
    static std::string ForCommand(const std::string& command);
};
