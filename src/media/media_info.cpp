/*
 * Turns the numbers of a probed source into the texts that profiles and the converter's options
 * use. The per-stream accessors find a record by its ordinal through FindStream, then format one
 * of its fields. A missing stream gives an empty text, or 0 from the accessors that return
 * numbers, so an ordinal need not be checked first.
 */
#include "media/media_info.h"

#include "platform/string_util.h"

#include <cmath>
#include <limits>

namespace {

std::string FormatInt(int nValue) {
    return std::to_string(nValue);
}

// The probe's bit rates are reals; the converter wants whole bits per second, fraction dropped.
// A rate outside the int range (or not a number) is clamped rather than left to an undefined cast.
std::string FormatBitrate(double dBitrate) {
    // This test has to come before the clamp: fmax and fmin drop a NaN in favour of the other
    // operand, so it would come out as the lowest int.
    if (std::isnan(dBitrate)) {
        return FormatInt(0);
    }
    const double dMax = std::numeric_limits<int>::max();
    const double dMin = std::numeric_limits<int>::min();
    // The clamp is done in double, which holds both int limits exactly, so the cast stays in
    // range: 127999.8 gives "127999" and 3000000000 gives "2147483647".
    return FormatInt(static_cast<int>(std::fmin(std::fmax(std::trunc(dBitrate), dMin), dMax)));
}

// The map keeps ownership, so the pointer holds only while the record stays in it.
template <typename T>
const T* FindStream(const std::map<int, std::unique_ptr<T>>& streams, int nOrdinal) {
    const auto found = streams.find(nOrdinal);
    return found == streams.end() ? nullptr : found->second.get();
}

double FrameRateOf(const CVideoStreamInfo& stream) {
    // A fresh record has 0 over 0, so this also keeps an unset rate from being divided.
    if (stream.m_frameRateDen <= 0 || stream.m_frameRateNum <= 0) {
        return 0.0;
    }
    // The cast makes the division real: 30000 over 1001 gives about 29.97, not 29.
    return static_cast<double>(stream.m_frameRateNum) / stream.m_frameRateDen;
}

// The profile's "width*height" form; empty unless both are known.
std::string FormatSize(int nWidth, int nHeight) {
    if (nWidth <= 0 || nHeight <= 0) {
        return "";
    }
    return FormatInt(nWidth) + "*" + FormatInt(nHeight);
}

} // namespace

std::string CMediaInfo::GetFrameSize() const {
    return FormatSize(m_width, m_height);
}

std::string CMediaInfo::GetStoredFrameSize() const {
    return FormatSize(m_storedWidth, m_storedHeight);
}

std::string CMediaInfo::GetVideoBitrate(int nOrdinal) const {
    const CVideoStreamInfo* stream = FindStream(m_videoStreams, nOrdinal);
    return stream == nullptr ? "" : FormatBitrate(stream->m_bitrate);
}

double CMediaInfo::GetVideoFrameRate(int nOrdinal) const {
    const CVideoStreamInfo* stream = FindStream(m_videoStreams, nOrdinal);
    return stream == nullptr ? 0.0 : FrameRateOf(*stream);
}

std::string CMediaInfo::GetVideoFrameRateText(int nOrdinal) const {
    const double dRate = GetVideoFrameRate(nOrdinal);
    // An unknown rate arrives as 0.0 and becomes an empty text instead of "0.000".
    if (!(dRate > 0.0)) {
        return "";
    }
    // The converter's -r value: "%.3f" would write "25,000" under the window's German locale.
    return CStringUtil::FormatFixed(dRate, 3);
}

std::string CMediaInfo::GetAudioBitrate(int nOrdinal) const {
    const CAudioStreamInfo* stream = FindStream(m_audioStreams, nOrdinal);
    // Empty means there is no such stream; a stream with a bit rate of 0 gives "0".
    return stream == nullptr ? "" : FormatBitrate(stream->m_bitrate);
}

std::string CMediaInfo::GetAudioChannels(int nOrdinal) const {
    const CAudioStreamInfo* stream = FindStream(m_audioStreams, nOrdinal);
    return stream == nullptr ? "" : FormatInt(stream->m_channels);
}

std::string CMediaInfo::GetAudioSampleRate(int nOrdinal) const {
    const CAudioStreamInfo* stream = FindStream(m_audioStreams, nOrdinal);
    return stream == nullptr ? "" : FormatInt(stream->m_sampleRate);
}

int CMediaInfo::IsVideoDecodable(int nOrdinal) const {
    const CVideoStreamInfo* stream = FindStream(m_videoStreams, nOrdinal);
    // A result of 0 covers both a missing stream and one without a decoder.
    return stream == nullptr ? 0 : stream->m_decodable;
}

int CMediaInfo::IsAudioDecodable(int nOrdinal) const {
    const CAudioStreamInfo* stream = FindStream(m_audioStreams, nOrdinal);
    return stream == nullptr ? 0 : stream->m_decodable;
}
