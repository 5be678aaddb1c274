/*
 * Enlarges pictures by resampling each plane's rows first and its columns second, both through
 * ScaleLine. Each pass reads one buffer and writes the other, so no line is scaled in place.
 * Planes lie back to back without padding, and their offsets follow from the picture size alone.
 */
#include "media/yuv_scaler.h"

#include <cstddef>

namespace {

// Offsets of the Y, U and V planes of a w x h picture stored one after another.
struct PlaneOffsets {
    size_t y, u, v;
};

PlaneOffsets OffsetsOf(int width, int height) {
    const size_t area = static_cast<size_t>(width) * static_cast<size_t>(height);
    // For 320 x 240, U starts at 76800 and V at 96000, a quarter of the area later.
    return {0, area, area * 5 / 4};
}

} // namespace

void CYuvScaler::ScaleLine(const uint8_t* src, int srcCount, int srcStep, uint8_t* dst,
                           int dstCount, int dstStep) {
    if (srcCount <= 0 || dstCount <= 0) {
        return;
    }
    if (srcCount == dstCount) {
        for (int k = 0; k < dstCount; ++k) {
            dst[k * dstStep] = src[k * srcStep];
        }
        return;
    }
    if (dstCount > 1) {
        // The product fits 32 bits for srcCount up to 65535. Scaling the samples 100, 200 to four
        // gives step 32768 and the output 100, 150, 200, 200.
        const uint32_t step =
            static_cast<uint32_t>(srcCount) * 65536u / static_cast<uint32_t>(dstCount);
        uint32_t position = 0;
        for (int k = 0; k < dstCount - 1; ++k) {
            const int i = static_cast<int>(position / 65536u);
            const uint32_t f = position % 65536u;
            const uint32_t left = src[i * srcStep];
            const uint32_t right = i + 1 < srcCount ? src[(i + 1) * srcStep] : left;
            // The weights add up to 65535, and the rounding term makes up for the missing part:
            // two equal neighbours give back exactly their own value.
            dst[k * dstStep] =
                static_cast<uint8_t>(((65535u - f) * left + f * right + 32767u) / 65536u);
            position += step;
        }
    }
    dst[(dstCount - 1) * dstStep] = src[(srcCount - 1) * srcStep];
}

void CYuvScaler::ScaleRows(const uint8_t* src, uint8_t* dst, int srcWidth, int dstWidth, int rows) {
    for (int r = 0; r < rows; ++r) {
        ScaleLine(src + static_cast<size_t>(r) * srcWidth, srcWidth, 1,
                  dst + static_cast<size_t>(r) * dstWidth, dstWidth, 1);
    }
}

void CYuvScaler::ScaleColumns(const uint8_t* src, uint8_t* dst, int srcHeight, int dstHeight,
                              int width) {
    for (int c = 0; c < width; ++c) {
        // Samples of a column lie one row apart, so the width serves as the step on both sides.
        ScaleLine(src + c, srcHeight, width, dst + c, dstHeight, width);
    }
}

uint8_t* CYuvScaler::ScalePicture(uint8_t* a, uint8_t* b, int srcWidth, int srcHeight, int dstWidth,
                                  int dstHeight) {
    const PlaneOffsets source = OffsetsOf(srcWidth, srcHeight);
    const PlaneOffsets target = OffsetsOf(dstWidth, dstHeight);
    if (srcWidth < dstWidth) {
        ScaleRows(a + source.y, b + target.y, srcWidth, dstWidth, srcHeight);
        ScaleRows(a + source.u, b + target.u, srcWidth / 2, dstWidth / 2, srcHeight / 2);
        ScaleRows(a + source.v, b + target.v, srcWidth / 2, dstWidth / 2, srcHeight / 2);
        if (srcHeight == dstHeight) {
            return b;
        }
        // The rows in b already sit at the target offsets, so the source in a is no longer needed
        // and can be overwritten.
        ScaleColumns(b + target.y, a + target.y, srcHeight, dstHeight, dstWidth);
        ScaleColumns(b + target.u, a + target.u, srcHeight / 2, dstHeight / 2, dstWidth / 2);
        ScaleColumns(b + target.v, a + target.v, srcHeight / 2, dstHeight / 2, dstWidth / 2);
        return a;
    }
    if (srcHeight < dstHeight) {
        ScaleColumns(a + source.y, b + target.y, srcHeight, dstHeight, srcWidth);
        ScaleColumns(a + source.u, b + target.u, srcHeight / 2, dstHeight / 2, srcWidth / 2);
        ScaleColumns(a + source.v, b + target.v, srcHeight / 2, dstHeight / 2, srcWidth / 2);
        return b;
    }
    return a;
}
