#include "protocol/size_budget.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string_view>

// Measured by bench/muxer_overhead.sh (docs/fit_size.md): the file's size less the sum of its
// packets, on a 10 s and a 120 s clip of 640x360 at 25 fps with 48 kHz sound. The fixed part is
// what the 10 s clip has beyond its per-second share; the per-second parts are the growth from
// 10 to 120 s, the sound's from the sound-only files, the picture's the rest.
constexpr auto OVERHEADS = std::to_array<CMuxerOverhead>({
    {"mp4", 1424, 376, 187},
    {"mov", 1475, 376, 187},
    {"ipod", 837, 376, 187},
    {"matroska", 762, 322, 187},
    {"webm", 670, 348, 187},
    {"mp3", 237, 0, 0},
    {"ogg", 3170, 0, 74},
    {"opus", 167, 0, 77},
    {"asf", 1284, 1375, 1375},
    {"ac3", 0, 0, 0},
    // Any other muxer: the dearest row above.
    {"", 4096, 1375, 1375},
});

const double CSizeBudget::SAFETY_MARGIN = 0.02;

namespace {

struct CFloor {
    const char* m_szEncoder;
    double m_dValue;
};

// The bits per pixel of a frame below which a limit is refused. Measured by bench/fit_size.sh
// (docs/fit_size.md) on the light-grain zoom and the fast motion: below 0.04 x264 loses more
// than 0.1 of the SSIM it has at 0.16, and libvpx no longer holds its rate (1.3 to 10 times
// it). x265 and the older encoders are not measured: x265 as libvpx, the older ones at 1.5
// times x264's.
constexpr auto BITS_PER_PIXEL_FLOORS = std::to_array<CFloor>({
    {"libx264", 0.04},
    {"libx265", 0.04},
    {"libvpx-vp9", 0.04},
    {"", 0.06},
});

struct CAudioFloor {
    const char* m_szEncoder;
    long long m_llBitsPerSecond;
};

// The lowest bit rate each sound encoder is lowered to for a stereo track: the lowest its
// encoder takes at 44.1/48 kHz stereo without falling back to mono or a lower rate.
constexpr auto AUDIO_FLOORS = std::to_array<CAudioFloor>({
    {"aac", 24000},
    {"libmp3lame", 32000},
    {"libopus", 12000},
    {"libvorbis", 48000},
    {"wmav2", 32000},
    {"ac3", 64000},
    {"mp2", 32000},
    {"", 0},
});

struct CUnit {
    std::string_view m_name;
    long long m_llFactor;
};

constexpr auto UNITS = std::to_array<CUnit>({
    {"", 1},
    {"b", 1},
    {"k", 1000},
    {"kb", 1000},
    {"m", 1000000},
    {"mb", 1000000},
    {"g", 1000000000},
    {"gb", 1000000000},
    {"kib", 1024},
    {"mib", 1024 * 1024},
    {"gib", 1024 * 1024 * 1024},
});

template <typename Row, size_t N>
const Row& FindRow(const std::array<Row, N>& rows, const std::string& name,
                   const char* Row::*field) {
    const auto it = std::find_if(rows.begin(), rows.end() - 1,
                                 [&](const Row& row) { return name == row.*field; });
    return *it;
}

double PayloadBytes(double dBitsPerSecond, double dSeconds) {
    return dBitsPerSecond * dSeconds / 8.0;
}

} // namespace

bool CSizeBudget::ParseSize(const std::string& text, long long& llBytes, std::string& error) {
    error = "a size is a number with k, M, G (powers of 1000) or KiB, MiB, GiB (powers of "
            "1024), such as 25M, not '" +
            text + "'";
    double dValue = 0.0;
    const char* end = text.data() + text.size();
    const auto [unit, ec] = std::from_chars(text.data(), end, dValue, std::chars_format::fixed);
    if (ec != std::errc() || unit == text.data()) {
        return false;
    }
    // "25 MB" as a list shows it: one space may stand before the unit, never without one.
    const bool bSpace = unit != end && *unit == ' ';
    std::string name(bSpace ? unit + 1 : unit, end);
    if (bSpace && name.empty()) {
        return false;
    }
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto it = std::find_if(UNITS.begin(), UNITS.end(),
                                 [&](const CUnit& row) { return row.m_name == name; });
    if (it == UNITS.end()) {
        return false;
    }
    const double dBytes = std::floor(dValue * static_cast<double>(it->m_llFactor));
    if (!(dBytes >= 1.0) || dBytes > 1e18) {
        error = "a size limit must be at least one byte, not '" + text + "'";
        return false;
    }
    llBytes = static_cast<long long>(dBytes);
    error.clear();
    return true;
}

std::string CSizeBudget::FormatSize(long long llBytes) {
    if (llBytes < 1000) {
        return std::to_string(llBytes) + " bytes";
    }
    const double dBytes = static_cast<double>(llBytes);
    const char* unit = llBytes < 1000000 ? " kB" : llBytes < 1000000000 ? " MB" : " GB";
    const double dScale = llBytes < 1000000 ? 1e3 : llBytes < 1000000000 ? 1e6 : 1e9;
    // Rounded up, so that a size over a limit never reads as the limit itself.
    const double dValue = dBytes / dScale;
    const double dTenths = std::ceil(dValue * 10.0 - 1e-9);
    if (dValue >= 100.0 || static_cast<long long>(dTenths) % 10 == 0) {
        return std::to_string(static_cast<long long>(std::ceil(dValue - 1e-9))) + unit;
    }
    const long long llTenths = static_cast<long long>(dTenths);
    return std::to_string(llTenths / 10) + "." + std::to_string(llTenths % 10) + unit;
}

const CMuxerOverhead& CSizeBudget::FindOverhead(const std::string& muxer) {
    return FindRow(OVERHEADS, muxer, &CMuxerOverhead::m_szMuxer);
}

double CSizeBudget::FindBitsPerPixelFloor(const std::string& encoder) {
    return FindRow(BITS_PER_PIXEL_FLOORS, encoder, &CFloor::m_szEncoder).m_dValue;
}

long long CSizeBudget::FindAudioFloor(const std::string& encoder) {
    return FindRow(AUDIO_FLOORS, encoder, &CAudioFloor::m_szEncoder).m_llBitsPerSecond;
}

long long CSizeBudget::Overhead(const CSizeRequest& request) {
    const CMuxerOverhead& row = FindOverhead(request.m_strMuxer);
    const double dPerSecond =
        (request.m_bVideo ? static_cast<double>(row.m_llVideoBytesPerSecond) : 0.0) +
        static_cast<double>(row.m_llAudioBytesPerSecond) * request.m_nAudioTracks;
    return row.m_llFixedBytes + static_cast<long long>(std::ceil(dPerSecond * request.m_dSeconds));
}

long long CSizeBudget::VideoBitRate(const CSizeRequest& request) {
    if (request.m_dSeconds <= 0.0) {
        return 0;
    }
    const double dUsable =
        static_cast<double>(request.m_llLimit) * (1.0 - SAFETY_MARGIN) -
        static_cast<double>(Overhead(request)) -
        PayloadBytes(static_cast<double>(request.m_llAudioBitRate), request.m_dSeconds);
    return static_cast<long long>(std::floor(dUsable * 8.0 / request.m_dSeconds));
}

long long CSizeBudget::AudioBitRate(const CSizeRequest& request, long long llProfileRate) {
    if (request.m_dSeconds <= 0.0) {
        return 0;
    }
    const double dUsable = static_cast<double>(request.m_llLimit) * (1.0 - SAFETY_MARGIN) -
                           static_cast<double>(Overhead(request));
    const auto llRate = static_cast<long long>(std::floor(dUsable * 8.0 / request.m_dSeconds));
    return llProfileRate > 0 ? std::min(llRate, llProfileRate) : llRate;
}

long long CSizeBudget::MinimumLimit(const CSizeRequest& request) {
    double dPayload = 0.0;
    if (request.m_bVideo) {
        const double dPixelsPerSecond =
            static_cast<double>(request.m_nWidth) * request.m_nHeight * request.m_dFrameRate;
        dPayload = PayloadBytes(FindBitsPerPixelFloor(request.m_strVideoCodec) * dPixelsPerSecond +
                                    static_cast<double>(request.m_llAudioBitRate),
                                request.m_dSeconds);
    } else {
        dPayload = PayloadBytes(static_cast<double>(FindAudioFloor(request.m_strAudioCodec)) *
                                    std::max(1, request.m_nAudioTracks),
                                request.m_dSeconds);
    }
    const double dBytes =
        (dPayload + static_cast<double>(Overhead(request))) / (1.0 - SAFETY_MARGIN);
    return static_cast<long long>(std::ceil(dBytes));
}
