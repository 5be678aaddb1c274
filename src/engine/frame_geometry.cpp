#include "engine/frame_geometry.h"

#include "engine/picture_size_rule.h"
#include "platform/string_util.h"

#include <cmath>
#include <limits>

namespace {

constexpr const char* PAD_COLOUR = "000000";

std::string FormatInt(int nValue) {
    return std::to_string(nValue);
}

std::string FormatPair(int a, const char* separator, int b) {
    return FormatInt(a) + separator + FormatInt(b);
}

// Width / height in single precision, as the frame's own shape is compared with the aspect.
float FrameRatio(int nWidth, int nHeight) {
    return static_cast<float>(static_cast<double>(nWidth) / nHeight);
}

// The source's shape in output pixels against the frame, shared by padding and cropping.
struct CShape {
    int m_nSourceWidth = 0;
    int m_nSourceHeight = 0;
    int m_nFrameWidth = 0;
    int m_nFrameHeight = 0;
    bool m_bSameShape = false;
    bool m_bFrameWider = false;
};

// False when no padded or cropped group can be formed. Products that leave the int range count
// as unusable instead of wrapping into a nonsense size.
bool MeasureShape(const CMediaInfo& media, const std::string& sizeText,
                  const std::string& aspectText, CShape& shape) {
    int nSourceWidth = media.m_width;
    int nSourceHeight = media.m_height;
    if (media.m_pixelAspectNum > 0 && media.m_pixelAspectDen > 0) {
        if (__builtin_mul_overflow(media.m_width, media.m_pixelAspectNum, &nSourceWidth) ||
            __builtin_mul_overflow(media.m_height, media.m_pixelAspectDen, &nSourceHeight)) {
            return false;
        }
    }
    if (!CFrameGeometry::IsAspectClose(sizeText, aspectText)) {
        // Output pixels are not square: stretch the source's width by the frame/aspect ratio.
        int nWidth = 0;
        int nHeight = 0;
        CFrameGeometry::ParseFrameSize(sizeText, nWidth, nHeight);
        const double dScale = static_cast<double>(FrameRatio(nWidth, nHeight)) /
                              static_cast<double>(CFrameGeometry::ParseAspectRatio(aspectText));
        const double dWidth = std::trunc(nSourceWidth * dScale);
        const bool bFits = std::isfinite(dWidth) && dWidth <= std::numeric_limits<int>::max() &&
                           dWidth >= std::numeric_limits<int>::min();
        nSourceWidth = bFits ? static_cast<int>(dWidth) : 0;
    }
    int nFrameWidth = 0;
    int nFrameHeight = 0;
    if (!CFrameGeometry::ParseFrameSize(sizeText, nFrameWidth, nFrameHeight) || nFrameWidth <= 0 ||
        nFrameHeight <= 0) {
        return false;
    }
    if (nSourceWidth <= 0 || nSourceHeight <= 0) {
        return false;
    }
    const int nSourceDivisor = CFrameGeometry::GreatestCommonDivisor(nSourceWidth, nSourceHeight);
    const int nFrameDivisor = CFrameGeometry::GreatestCommonDivisor(nFrameWidth, nFrameHeight);
    shape.m_nSourceWidth = nSourceWidth;
    shape.m_nSourceHeight = nSourceHeight;
    shape.m_nFrameWidth = nFrameWidth;
    shape.m_nFrameHeight = nFrameHeight;
    shape.m_bSameShape = nSourceWidth / nSourceDivisor == nFrameWidth / nFrameDivisor &&
                         nSourceHeight / nSourceDivisor == nFrameHeight / nFrameDivisor;
    shape.m_bFrameWider = static_cast<double>(nFrameWidth) / nFrameHeight >
                          static_cast<double>(nSourceWidth) / nSourceHeight;
    return true;
}

// a * b / c in int arithmetic, made even by rounding up; false when it leaves the int range.
bool ScaleToEven(int a, int b, int c, int& nResult) {
    int nProduct = 0;
    if (__builtin_mul_overflow(a, b, &nProduct)) {
        return false;
    }
    nResult = nProduct / c;
    return nResult % 2 == 0 || !__builtin_add_overflow(nResult, 1, &nResult);
}

// Splits an even amount in two; an odd half moves one pixel from the first side to the second.
void SplitAmount(int nAmount, int& nFirst, int& nSecond) {
    const int nHalf = nAmount / 2;
    nFirst = nHalf % 2 != 0 ? nHalf - 1 : nHalf;
    nSecond = nHalf % 2 != 0 ? nHalf + 1 : nHalf;
}

std::string SizeText(int nWidth, int nHeight) {
    return "-s " + FormatPair(nWidth, "*", nHeight);
}

std::string PaddedText(int nWidth, int nHeight, int nTop, int nBottom, int nLeft, int nRight) {
    return SizeText(nWidth, nHeight) + " -padtop " + FormatInt(nTop) + " -padbottom " +
           FormatInt(nBottom) + " -padleft " + FormatInt(nLeft) + " -padright " +
           FormatInt(nRight) + " -padcolor " + PAD_COLOUR;
}

std::string CroppedText(int nWidth, int nHeight, int nTop, int nBottom, int nLeft, int nRight) {
    return SizeText(nWidth, nHeight) + " -croptop " + FormatInt(nTop) + " -cropbottom " +
           FormatInt(nBottom) + " -cropleft " + FormatInt(nLeft) + " -cropright " +
           FormatInt(nRight);
}

bool IsOriginal(const std::string& sizeText) {
    return CStringUtil::EqualsNoCase(sizeText, "original");
}

// The scale filter keeps the picture's shape in its pixel aspect, so a side rounded to even
// for the padding or cropping would leave pixels a hair off square (405:406). Said square
// outright; a profile's own aspect decides the pixels instead.
std::string SquarePixels(const CMediaInfo& media, const std::string& sizeText,
                         const std::string& aspectText, const CProfileParams& params) {
    CShape shape;
    if (!params.m_aspect.empty() || !MeasureShape(media, sizeText, aspectText, shape) ||
        shape.m_bSameShape) {
        return "";
    }
    return " -vf setsar=1";
}

// The source's size as displayed, with the sides the encoder refuses rounded down; false when
// the size is unknown.
bool EncodableSourceSize(const CMediaInfo& media, const CProfileParams& params, int& nWidth,
                         int& nHeight) {
    if (media.m_width <= 0 || media.m_height <= 0) {
        return false;
    }
    nWidth = media.m_width;
    nHeight = media.m_height;
    CPictureSizeRule::For(params.m_videoCompression).RoundDown(nWidth, nHeight);
    return true;
}

// Crops the odd last column and row that the encoder refuses, so that the pixels stay the
// source's own: no scaling for one pixel.
std::string EvenCropText(const CMediaInfo& media, const CProfileParams& params) {
    int nWidth = 0;
    int nHeight = 0;
    if (!EncodableSourceSize(media, params, nWidth, nHeight)) {
        return "";
    }
    std::string text;
    if (nHeight < media.m_height) {
        text = "-cropbottom " + FormatInt(media.m_height - nHeight);
    }
    if (nWidth < media.m_width) {
        text += (text.empty() ? "" : " ") + std::string("-cropright ") +
                FormatInt(media.m_width - nWidth);
    }
    return text;
}

} // namespace

bool CFrameGeometry::ParseFrameSize(const std::string& text, int& nWidth, int& nHeight) {
    const size_t star = text.find('*');
    if (star == std::string::npos || star == 0) {
        return false;
    }
    nWidth = CStringUtil::ToInt(text.substr(0, star), 0);
    nHeight = CStringUtil::ToInt(text.substr(star + 1), 0);
    return true;
}

float CFrameGeometry::ParseAspectRatio(const std::string& text) {
    const size_t colon = text.find(':');
    if (colon != std::string::npos && colon != 0) {
        const int a = CStringUtil::ToInt(text.substr(0, colon), 0);
        const int b = CStringUtil::ToInt(text.substr(colon + 1), 0);
        return static_cast<float>(static_cast<double>(a) / b);
    }
    return static_cast<float>(CStringUtil::ToDouble(text, 0.0));
}

int CFrameGeometry::GreatestCommonDivisor(int a, int b) {
    while (a != 0) {
        // Any number modulo -1 is 0; asking the processor would trap on INT_MIN % -1.
        const int nRemainder = a == -1 ? 0 : b % a;
        b = a;
        a = nRemainder;
    }
    return b;
}

bool CFrameGeometry::IsAspectClose(const std::string& sizeText, const std::string& aspectText) {
    int nWidth = 0;
    int nHeight = 0;
    if (sizeText.empty() || aspectText.empty() || !ParseFrameSize(sizeText, nWidth, nHeight)) {
        return true;
    }
    const float r1 = FrameRatio(nWidth, nHeight);
    const float r2 = ParseAspectRatio(aspectText);
    // Not-a-number fails the comparison and so counts as not close.
    return std::fabs(r2 - r1) < 0.05;
}

std::string CFrameGeometry::BuildAspectOption(const CMediaInfo& media,
                                              const CProfileParams& params) {
    if (params.m_aspect.empty()) {
        return "";
    }
    if (!CStringUtil::EqualsNoCase(params.m_aspect, "default")) {
        return "-aspect " + params.m_aspect;
    }
    int nWidth = media.m_width;
    int nHeight = media.m_height;
    if (params.m_frameSize != "original" && !ParseFrameSize(params.m_frameSize, nWidth, nHeight)) {
        return "";
    }
    if (nWidth <= 0 || nHeight <= 0) {
        return "";
    }
    return "-aspect " + FormatPair(nWidth, ":", nHeight);
}

std::string CFrameGeometry::BuildSizeOption(const CMediaInfo& media, const CProfileParams& params) {
    if (params.m_frameSize.empty()) {
        return EvenCropText(media, params);
    }
    const bool bOriginal = IsOriginal(params.m_frameSize);
    int nSourceWidth = 0;
    int nSourceHeight = 0;
    if (!EncodableSourceSize(media, params, nSourceWidth, nSourceHeight)) {
        return bOriginal ? "" : BuildPlainSize(params.m_frameSize);
    }
    const std::string sizeText =
        bOriginal ? FormatPair(nSourceWidth, "*", nSourceHeight) : params.m_frameSize;
    std::string aspectText = params.m_aspect;
    if (CStringUtil::EqualsNoCase(params.m_aspect, "default")) {
        int nWidth = 0;
        int nHeight = 0;
        aspectText =
            ParseFrameSize(sizeText, nWidth, nHeight) ? FormatPair(nWidth, ":", nHeight) : "";
    }
    const std::string& method = params.m_resizeMethod;
    if (method.empty() || method == "2" || method == "3") {
        const std::string size = method == "3" ? BuildCroppedSize(media, sizeText, aspectText)
                                               : BuildPaddedSize(media, sizeText, aspectText);
        return size.empty() ? "" : size + SquarePixels(media, sizeText, aspectText, params);
    }
    if (method == "1") {
        return BuildPlainSize(sizeText);
    }
    return "";
}

bool CFrameGeometry::GetOutputSize(const CMediaInfo& media, const CProfileParams& params,
                                   int& nWidth, int& nHeight) {
    if (params.m_frameSize.empty() || IsOriginal(params.m_frameSize)) {
        return EncodableSourceSize(media, params, nWidth, nHeight);
    }
    return ParseFrameSize(params.m_frameSize, nWidth, nHeight) && nWidth > 0 && nHeight > 0;
}

bool CFrameGeometry::IsOutputSizeEncodable(const CMediaInfo& media, const CProfileParams& params) {
    int nWidth = 0;
    int nHeight = 0;
    return !GetOutputSize(media, params, nWidth, nHeight) ||
           CPictureSizeRule::For(params.m_videoCompression).IsLargeEnough(nWidth, nHeight);
}

std::string CFrameGeometry::BuildPlainSize(const std::string& sizeText) {
    int nWidth = 0;
    int nHeight = 0;
    return ParseFrameSize(sizeText, nWidth, nHeight) ? SizeText(nWidth, nHeight) : "";
}

std::string CFrameGeometry::BuildPaddedSize(const CMediaInfo& media, const std::string& sizeText,
                                            const std::string& aspectText) {
    CShape shape;
    if (!MeasureShape(media, sizeText, aspectText, shape)) {
        return "";
    }
    if (shape.m_bSameShape) {
        return SizeText(shape.m_nFrameWidth, shape.m_nFrameHeight);
    }
    int nFirst = 0;
    int nSecond = 0;
    if (shape.m_bFrameWider) {
        // Pillarbox. The padding is measured before the width is made even, so an odd scaled
        // width loses that pixel from the padding's share.
        int nWidth = 0;
        if (__builtin_mul_overflow(shape.m_nFrameHeight, shape.m_nSourceWidth, &nWidth)) {
            return "";
        }
        nWidth /= shape.m_nSourceHeight;
        const int nPadding = shape.m_nFrameWidth - nWidth;
        if (nWidth % 2 != 0 && __builtin_add_overflow(nWidth, 1, &nWidth)) {
            return "";
        }
        SplitAmount(nPadding, nFirst, nSecond);
        return PaddedText(nWidth, shape.m_nFrameHeight, 0, 0, nFirst, nSecond);
    }
    int nHeight = 0;
    if (!ScaleToEven(shape.m_nFrameWidth, shape.m_nSourceHeight, shape.m_nSourceWidth, nHeight)) {
        return "";
    }
    SplitAmount(shape.m_nFrameHeight - nHeight, nFirst, nSecond);
    return PaddedText(shape.m_nFrameWidth, nHeight, nFirst, nSecond, 0, 0);
}

std::string CFrameGeometry::BuildCroppedSize(const CMediaInfo& media, const std::string& sizeText,
                                             const std::string& aspectText) {
    CShape shape;
    if (!MeasureShape(media, sizeText, aspectText, shape)) {
        return "";
    }
    if (shape.m_bSameShape) {
        return SizeText(shape.m_nFrameWidth, shape.m_nFrameHeight);
    }
    int nFirst = 0;
    int nSecond = 0;
    if (shape.m_bFrameWider) {
        int nHeight = 0;
        if (!ScaleToEven(shape.m_nFrameWidth, shape.m_nSourceHeight, shape.m_nSourceWidth,
                         nHeight)) {
            return "";
        }
        SplitAmount(nHeight - shape.m_nFrameHeight, nFirst, nSecond);
        return CroppedText(shape.m_nFrameWidth, nHeight, nFirst, nSecond, 0, 0);
    }
    int nWidth = 0;
    if (!ScaleToEven(shape.m_nFrameHeight, shape.m_nSourceWidth, shape.m_nSourceHeight, nWidth)) {
        return "";
    }
    // Here the larger share of an odd half goes to the left.
    SplitAmount(nWidth - shape.m_nFrameWidth, nSecond, nFirst);
    return CroppedText(nWidth, shape.m_nFrameHeight, 0, 0, nFirst, nSecond);
}
