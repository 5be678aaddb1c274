/*
 * Checks CYuvScaler at two levels: a single line of samples through ScaleLine, and a picture of Y,
 * U and V planes through ScalePicture. The line cases fix the interpolation and the spacing
 * between samples. The picture cases fix the plane layout after scaling and which buffer holds the
 * result: ScalePicture works back and forth between a and b and returns the one it ended in.
 */
#include "media/yuv_scaler.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

struct LineCase {
    std::vector<uint8_t> source;
    std::vector<uint8_t> expected;
};

class YuvScalerLine : public testing::TestWithParam<LineCase> {};

TEST_P(YuvScalerLine, InterpolatesAndEndsOnTheLastSample) {
    const LineCase& line = GetParam();
    // No expected line contains 0xEE, so a sample that ScaleLine leaves unwritten fails the
    // comparison.
    std::vector<uint8_t> output(line.expected.size(), 0xEE);
    CYuvScaler::ScaleLine(line.source.data(), static_cast<int>(line.source.size()), 1,
                          output.data(), static_cast<int>(output.size()), 1);
    EXPECT_EQ(output, line.expected);
}

// Output i lies at i * sourceCount / outputCount, and the last output takes the last sample. From
// {0, 255} to three samples, output 1 lies at 2/3 and gives 170. With a single output the
// last-sample rule decides, so {10, 20} gives 20.
INSTANTIATE_TEST_SUITE_P(Lines, YuvScalerLine,
                         testing::Values(LineCase{{10, 20}, {10, 15, 20, 20}},
                                         LineCase{{0, 255}, {0, 170, 255}},
                                         LineCase{{10, 20}, {20}}, LineCase{{7, 8, 9}, {7, 8, 9}},
                                         LineCase{{42}, {42, 42, 42}}));

TEST(YuvScalerLine, ColumnsUseTheirSampleSpacing) {
    // Two columns of a plane two samples wide; only column 1 is scaled.
    const uint8_t source[] = {1, 10, 2, 20};
    // Column 0 starts at zero and must stay so, which shows that the output step of 2 skips it.
    uint8_t output[8] = {};
    CYuvScaler::ScaleLine(source + 1, 2, 2, output + 1, 4, 2);
    EXPECT_EQ(std::vector<uint8_t>(output, output + 8),
              (std::vector<uint8_t>{0, 10, 0, 15, 0, 20, 0, 20}));
}

// A 2x2 picture enlarged to 4x4: rows first from a into b, then columns back into a.
TEST(YuvScalerPicture, ScalesRowsThenColumns) {
    // Both buffers need room for the enlarged picture: 16 luma samples and two chroma planes of 4,
    // so 24 bytes.
    std::vector<uint8_t> a(4 * 4 * 3 / 2, 0);
    std::vector<uint8_t> b(a.size(), 0);
    const uint8_t source[] = {10, 20, 30, 40, /* U */ 100, /* V */ 200};
    std::copy(std::begin(source), std::end(source), a.begin());

    EXPECT_EQ(CYuvScaler::ScalePicture(a.data(), b.data(), 2, 2, 4, 4), a.data());

    const std::vector<uint8_t> expected{10, 15, 20, 20, 20,  25,  30,  30,  30,  35,  40,  40,
                                        30, 35, 40, 40, 100, 100, 100, 100, 200, 200, 200, 200};
    EXPECT_EQ(a, expected);
}

struct PictureCase {
    int srcWidth, srcHeight;
    // Each scaled dimension costs one pass and swaps the buffers: two passes end in a, one ends in
    // b.
    bool inA;
};

class YuvScalerPictureBuffer : public testing::TestWithParam<PictureCase> {};

TEST_P(YuvScalerPictureBuffer, ResultLiesInBWhenOneDimensionWasScaled) {
    const int dstWidth = 8;
    const int dstHeight = 6;
    const PictureCase& picture = GetParam();
    std::vector<uint8_t> a(dstWidth * dstHeight * 3 / 2, 0);
    std::vector<uint8_t> b(a.size(), 0);
    // U and V each hold a quarter of the luma count. For 4x2 that is 8 + 2 + 2, so U starts at 8
    // and V at 10.
    const size_t luma = static_cast<size_t>(picture.srcWidth) * picture.srcHeight;
    std::fill(a.begin(), a.begin() + luma, 50);
    std::fill(a.begin() + luma, a.begin() + luma * 5 / 4, 100);
    std::fill(a.begin() + luma * 5 / 4, a.begin() + luma * 3 / 2, 200);

    uint8_t* result = CYuvScaler::ScalePicture(a.data(), b.data(), picture.srcWidth,
                                               picture.srcHeight, dstWidth, dstHeight);

    EXPECT_EQ(result, picture.inA ? a.data() : b.data());
    const std::vector<uint8_t> planes(result, result + a.size());
    const size_t area = dstWidth * dstHeight;
    EXPECT_EQ(std::vector<uint8_t>(planes.begin(), planes.begin() + area),
              std::vector<uint8_t>(area, 50));
    EXPECT_EQ(std::vector<uint8_t>(planes.begin() + area, planes.begin() + area * 5 / 4),
              std::vector<uint8_t>(area / 4, 100));
    EXPECT_EQ(std::vector<uint8_t>(planes.begin() + area * 5 / 4, planes.end()),
              std::vector<uint8_t>(area / 4, 200));
}

INSTANTIATE_TEST_SUITE_P(Sizes, YuvScalerPictureBuffer,
                         testing::Values(PictureCase{4, 2, true}, PictureCase{4, 6, false},
                                         PictureCase{8, 2, false}));

} // namespace
