/*
 * Checks for which encoder arguments an automatic search for the crf is possible, and over which
 * scale it runs. FindFor goes through a full argument list and gives a null pointer when no search
 * applies, while Find looks up one encoder by name. The parameterised cases cover the first and a
 * small table the second.
 */
#include "protocol/quality_range.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::Words;

struct RangeCase {
    const char* args;
    const char* encoder; // nullptr: automatic quality does not apply
};

class QualityRangeTest : public testing::TestWithParam<RangeCase> {};

TEST_P(QualityRangeTest, FindsTheEncoderWithACrfToSearch) {
    const CQualityRange* range = CQualityRange::FindFor(Words(GetParam().args));
    if (GetParam().encoder == nullptr) {
        EXPECT_EQ(range, nullptr) << GetParam().args;
    } else {
        // The pointer is read right below, so a null result has to end the test here.
        ASSERT_NE(range, nullptr) << GetParam().args;
        EXPECT_EQ(range->m_strEncoder, GetParam().encoder);
    }
}

// A search needs an encoder with a known range, a quality option such as -crf or -sameq, and a
// picture. A bit rate in place of the quality option or -vn rules it out. -c:v, -codec:v and
// -vcodec all name the encoder.
INSTANTIATE_TEST_SUITE_P(
    DialectAndTranslated, QualityRangeTest,
    testing::Values(RangeCase{"-crf 28 -preset veryfast -vcodec libx264", "libx264"},
                    RangeCase{"-c:v libx265 -crf 28", "libx265"},
                    RangeCase{"-crf 32 -b:v 0 -codec:v libvpx-vp9", "libvpx-vp9"},
                    RangeCase{"-sameq -vcodec libx264", "libx264"},
                    // The last encoder named is the one that runs.
                    RangeCase{"-vcodec mpeg4 -crf 20 -vcodec libx264", "libx264"},
                    RangeCase{"-vcodec libx264 -crf 20 -c:v mpeg4", nullptr},
                    RangeCase{"-vcodec libx264 -b 2000k", nullptr},
                    RangeCase{"-crf 28 -vcodec libx264 -vn", nullptr},
                    RangeCase{"-crf 10 -vcodec libtheora", nullptr}, RangeCase{"-crf 28", nullptr},
                    RangeCase{"", nullptr}));

TEST(QualityRangeTest, EachEncoderSearchesItsOwnScale) {
    const struct {
        const char* encoder;
        int nMax;
    } cases[] = {{"libx264", 51}, {"libx265", 51}, {"libvpx-vp9", 63}};
    for (const auto& c : cases) {
        const CQualityRange* range = CQualityRange::Find(c.encoder);
        ASSERT_NE(range, nullptr) << c.encoder;
        EXPECT_EQ(range->m_nMin, 0) << c.encoder;
        EXPECT_EQ(range->m_nMax, c.nMax) << c.encoder;
        EXPECT_GT(range->m_nStep, 0) << c.encoder;
        // Two steps must stay below half the scale. For a maximum of 51 that half is 25 in whole
        // numbers, so the step may be 12 at most; for 63 it may be 15.
        EXPECT_LT(range->m_nStep * 2, c.nMax / 2) << c.encoder;
    }
    EXPECT_EQ(CQualityRange::Find("mpeg4"), nullptr);
}

} // namespace
