// What the programs' --version prints: the product's version and the FFmpeg libraries this
// process runs with, which may be newer than those it was built against.
#pragma once

#include <string>

class CVersionReport {
public:
    // "59.27.100" from a number as avformat_version() and its kin give it (AV_VERSION_INT).
    static std::string FormatLibraryVersion(unsigned version);
    // "libavformat 59.27.100, libavcodec 59.37.100, libavutil 57.28.100", as loaded now.
    static std::string DescribeLibraries();
    // "PROGRAM (Brimvale) 1.0" and DescribeLibraries(), each on a line of its own.
    static std::string GetText(const std::string& program);
};
