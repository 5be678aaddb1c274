/*
 * Compares a size limit with the smallest one the budget allows. Check builds a CSizeRequest
 * through MakeRequest, asks CSizeBudget::MinimumLimit what it needs and, when the limit is lower,
 * returns a reason with the texts its message needs. MakeRequest reads rates with ParseBitRate,
 * where 0 means no usable number. Check does not call CanFit, so a caller has to ask that
 * separately.
 */
#include "engine/size_limit_check.h"

#include "engine/frame_geometry.h"
#include "platform/trim.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace {

// Encoders that write no bit rate a limit could set.
bool IsFixedVideo(const std::string& encoder) {
    return encoder.empty() || encoder == "gif" || encoder == "copy";
}

std::string PictureText(int nWidth, int nHeight) {
    return std::to_string(nWidth) + "\u00d7" + std::to_string(nHeight);
}

} // namespace

long long CSizeLimitCheck::ParseBitRate(const std::string& text) {
    std::string_view digits = text;
    double dFactor = 1.0;
    if (digits.ends_with('k') || digits.ends_with('K')) {
        dFactor = 1e3;
    } else if (digits.ends_with('M')) {
        dFactor = 1e6;
    }
    // A factor above 1 means that a suffix was found, and only then is the last character cut off.
    if (dFactor > 1.0) {
        digits.remove_suffix(1);
    }
    double dValue = 0.0;
    // What is left must be one plain decimal number to its very end: "1.5M" leaves 1.5 and gives
    // 1500000, while "1e5", "2m" or an empty text gives 0.
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), dValue,
                                           std::chars_format::fixed);
    if (ec != std::errc() || end != digits.data() + digits.size() || dValue <= 0.0) {
        return 0;
    }
    return static_cast<long long>(std::llround(dValue * dFactor));
}

bool CSizeLimitCheck::CanFit(const CProfileParams& params) {
    switch (params.m_typeCode) {
    case PROFILE_TYPE_VIDEO:
    case PROFILE_TYPE_VIDEOONLY:
        return params.m_disableVideo == 0 && !IsFixedVideo(params.m_videoCompression);
    case PROFILE_TYPE_AUDIO:
        return CSizeBudget::FindAudioFloor(params.m_audioFormat) > 0;
    default:
        return false;
    }
}

CSizeRequest CSizeLimitCheck::MakeRequest(const CMediaInfo& media, const CProfileParams& params,
                                          int nAudioTracks) {
    CSizeRequest request;
    request.m_llLimit = params.m_llMaxSize;
    request.m_dSeconds = params.m_trim.PartSeconds(media.m_duration);
    request.m_strMuxer = params.m_format;
    request.m_bVideo = params.m_typeCode != PROFILE_TYPE_AUDIO;
    request.m_strVideoCodec = params.m_videoCompression;
    request.m_strAudioCodec = params.m_audioFormat;
    request.m_nAudioTracks = params.m_disableAudio ? 0 : nAudioTracks;
    // The source's first track stands for all the kept ones when the rate is "original". The
    // request holds the sum: "160k" with two tracks makes 320000, and disabled sound makes 0.
    const long long llTrackRate = params.m_audioBitrate == "original"
                                      ? ParseBitRate(media.GetAudioBitrate(0))
                                      : ParseBitRate(params.m_audioBitrate);
    request.m_llAudioBitRate = llTrackRate * request.m_nAudioTracks;
    if (request.m_bVideo) {
        CFrameGeometry::GetOutputSize(media, params, request.m_nWidth, request.m_nHeight);
        // ParseBitRate serves as a plain number reader here and rounds to a whole rate; 0, for a
        // text it cannot read, falls back to the source's own rate.
        const long long llProfileRate = ParseBitRate(params.m_frameRate);
        request.m_dFrameRate =
            llProfileRate > 0 ? static_cast<double>(llProfileRate) : media.GetVideoFrameRate(0);
    }
    return request;
}

CRunReason CSizeLimitCheck::Check(const CMediaInfo& media, const CProfileParams& params,
                                  int nAudioTracks) {
    if (params.m_llMaxSize <= 0) {
        return {};
    }
    const CSizeRequest request = MakeRequest(media, params, nAudioTracks);
    const long long llNeeded = CSizeBudget::MinimumLimit(request);
    // A limit exactly equal to the minimum passes.
    if (request.m_llLimit >= llNeeded) {
        return {};
    }
    const std::string limit = CSizeBudget::FormatSize(request.m_llLimit);
    // Whole seconds: the milliseconds of a length change nothing of a size people choose.
    const std::string length =
        CTrim::FormatClock(std::llround(request.m_dSeconds) * CTrim::MICROSECONDS);
    const std::string needed = CSizeBudget::FormatSize(llNeeded);
    // MakeRequest fills in no picture size for sound alone, so this reason leaves it out.
    if (!request.m_bVideo) {
        return {REASON_SOUND_LIMIT_TOO_SMALL, {limit, length, needed}};
    }
    return {REASON_SIZE_LIMIT_TOO_SMALL,
            {limit, length, PictureText(request.m_nWidth, request.m_nHeight), needed}};
}
