// Enlarges a planar YUV 4:2:0 picture to a bigger frame by linear interpolation, one row or
// column at a time. Used by the RealVideo bridge when the codec delivers a reduced picture.
#pragma once

#include <cstdint>

class CYuvScaler {
public:
    // Scales srcCount samples (srcStep apart) to dstCount samples (dstStep apart) in 16.16 fixed
    // point; equal counts copy. The last output is always the last source sample.
    static void ScaleLine(const uint8_t* src, int srcCount, int srcStep, uint8_t* dst, int dstCount,
                          int dstStep);

    // The picture of srcWidth x srcHeight in a is scaled to dstWidth x dstHeight, using b as the
    // second buffer; both hold dstWidth * dstHeight * 3 / 2 bytes, the source no larger than the
    // destination in either dimension. Returns the buffer that holds the result: b when one
    // dimension was scaled, a when both were (or none).
    static uint8_t* ScalePicture(uint8_t* a, uint8_t* b, int srcWidth, int srcHeight, int dstWidth,
                                 int dstHeight);

private:
    static void ScaleRows(const uint8_t* src, uint8_t* dst, int srcWidth, int dstWidth, int rows);
    static void ScaleColumns(const uint8_t* src, uint8_t* dst, int srcHeight, int dstHeight,
                             int width);
};
