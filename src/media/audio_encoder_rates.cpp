/*
 * Looks an encoder up by name in libavcodec and copies its table of sample rates into a sorted
 * vector.
 */
#include "media/audio_encoder_rates.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>

std::vector<int> CAudioEncoderRates::GetSupportedRates(const std::string& encoder) {
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder.c_str());
    std::vector<int> rates;
    if (codec == nullptr || codec->supported_samplerates == nullptr) {
        return rates;
    }
    // The table ends with a 0 entry, which stays out of the result.
    for (const int* rate = codec->supported_samplerates; *rate != 0; ++rate) {
        rates.push_back(*rate);
    }
    // Encoders list their rates in no particular order (libmp3lame starts with 44100).
    std::sort(rates.begin(), rates.end());
    return rates;
}
