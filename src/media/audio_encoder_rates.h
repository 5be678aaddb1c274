// The sample rates a libavcodec audio encoder accepts. The command-line builder asks here so that
// a profile that keeps the source's rate never hands the encoder one it refuses.
#pragma once

#include <string>
#include <vector>

class CAudioEncoderRates {
public:
    // The rates of the encoder named encoder (as -acodec names it), lowest first. Empty when it
    // takes any rate, and when libavcodec has no encoder of that name.
    static std::vector<int> GetSupportedRates(const std::string& encoder);
};
