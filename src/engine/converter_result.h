// The lines by which `convert` tells the runner how a run ended, beside its words for people:
// where the output went (the name may have changed at the last moment) and whether the source
// ended before its stated length. convert writes them, CConvertProcess reads them.
#pragma once

#include <string>

class CConverterResult {
public:
    // "convert-output: PATH", the path with '%', CR and LF written as %25, %0D, %0A.
    static std::string FormatOutputLine(const std::string& path);
    static bool ParseOutputLine(const std::string& line, std::string& path);
    // "convert-short-source: REACHED EXPECTED", seconds, a decimal point whatever the locale.
    static std::string FormatShortSourceLine(double dReached, double dExpected);
    static bool ParseShortSourceLine(const std::string& line, double& dReached, double& dExpected);
    // "SIGKILL (signal 9)": how the converter and its ffmpeg name a signal that ended a run.
    static std::string DescribeSignal(int nSignal);
};
