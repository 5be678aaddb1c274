// The lines by which `convert` tells the runner how a run ended, beside its words for people:
// where the output went (the name may have changed at the last moment) and whether the source
// ended before its stated length. convert writes them, CConvertProcess reads them.
#pragma once

#include <string>
#include <utility>
#include <vector>

class CConverterResult {
public:
    // "convert-output: PATH", the path with '%', CR and LF written as %25, %0D, %0A.
    static std::string FormatOutputLine(const std::string& path);
    static bool ParseOutputLine(const std::string& line, std::string& path);
    // "convert-short-source: REACHED EXPECTED", seconds, a decimal point whatever the locale.
    static std::string FormatShortSourceLine(double dReached, double dExpected);
    static bool ParseShortSourceLine(const std::string& line, double& dReached, double& dExpected);
    // "convert: auto quality chose crf 24 (SSIM 0.9712 at crf 28, 0.9866 at crf 22; 3 samples
    // of 2.0 s, 4.1 s of sampling)": words for people, from the probes (crf, SSIM) in the order
    // they ran, that the runner keeps apart from a failure's reason.
    static std::string FormatQualityLine(int nCrf,
                                         const std::vector<std::pair<int, double>>& probes,
                                         size_t nSamples, double dSampleLength,
                                         double dSamplingSeconds);
    // The crf chosen and the line's words after "convert: ".
    static bool ParseQualityLine(const std::string& line, int& nCrf, std::string& text);
    // "convert: auto quality keeps the profile's crf: REASON": the samples could not be made, so
    // the run goes on at the profile's own quality, and people are told why.
    static std::string FormatQualityKeptLine(const std::string& reason);
    // The line's words after "convert: ".
    static bool ParseQualityKeptLine(const std::string& line, std::string& text);
    // "SIGKILL (signal 9)": how the converter and its ffmpeg name a signal that ended a run.
    static std::string DescribeSignal(int nSignal);
};
