#include "media/audio_encoder_rates.h"

#include <gtest/gtest.h>

namespace {

// libmp3lame lists its rates out of order; a video encoder, libvorbis and a name libavcodec does
// not know all mean any rate.
TEST(AudioEncoderRates, ListsAnEncodersRatesLowestFirst) {
    const struct {
        const char* encoder;
        std::vector<int> rates;
    } cases[] = {
        {"libmp3lame", {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000}},
        {"libopus", {8000, 12000, 16000, 24000, 48000}},
        {"ac3", {32000, 44100, 48000}},
        {"libvorbis", {}},
        {"pcm_s16le", {}},
        {"libx264", {}},
        {"nosuchcodec", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CAudioEncoderRates::GetSupportedRates(c.encoder), c.rates) << c.encoder;
    }
}

} // namespace
