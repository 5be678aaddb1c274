// The picture geometry of a conversion: the profile's frame size and aspect against the
// source's shape as displayed (ffmpeg turns a rotated picture upright before any filter of
// ours), as the "-aspect" and "-s" options with their padding or cropping, in sizes the encoder
// takes. The command-line builder and the conversion start call it; it keeps no state.
#pragma once

#include "configuration/profile_params.h"
#include "media/media_info.h"

#include <string>

class CFrameGeometry {
public:
    // "W*H": false when there is no '*' or it comes first; the numbers default to 0.
    static bool ParseFrameSize(const std::string& text, int& nWidth, int& nHeight);
    // "A:B" as A / B, otherwise a decimal ratio (0 when unreadable), in single precision.
    static float ParseAspectRatio(const std::string& text);
    static int GreatestCommonDivisor(int a, int b);
    // True when the frame's own width/height is within 0.05 of the wanted aspect, or when either
    // text is missing or the size unreadable.
    static bool IsAspectClose(const std::string& sizeText, const std::string& aspectText);

    // "-aspect ..." or empty text when no option is due.
    static std::string BuildAspectOption(const CMediaInfo& media, const CProfileParams& params);
    // "-s ..." alone or followed by padding or cropping, or empty text when no size is due. A
    // padded or cropped frame without an aspect of the profile's keeps square pixels whatever
    // the rounding of the scaled picture. At the source's size, an odd side the encoder refuses
    // loses its last pixel row or column.
    static std::string BuildSizeOption(const CMediaInfo& media, const CProfileParams& params);
    // The size of the pictures the encoder gets; false when it is not known before the run.
    static bool GetOutputSize(const CMediaInfo& media, const CProfileParams& params, int& nWidth,
                              int& nHeight);
    // False when the encoder cannot write a picture of the output size that decodes.
    static bool IsOutputSizeEncodable(const CMediaInfo& media, const CProfileParams& params);
    static std::string BuildPlainSize(const std::string& sizeText);
    static std::string BuildPaddedSize(const CMediaInfo& media, const std::string& sizeText,
                                       const std::string& aspectText);
    static std::string BuildCroppedSize(const CMediaInfo& media, const std::string& sizeText,
                                        const std::string& aspectText);
};
