/*
 * Checks the arithmetic that turns a wished file size into bit rates, and the reading and writing
 * of such sizes. ParseSize gives bytes or an error text, and FormatSize writes bytes for people.
 * The remaining calls take a CSizeRequest with limit, length, container and codecs: they give the
 * rate left for the picture or the sound, or the smallest limit that still works. The expected
 * rates are exact numbers, so any change to margin, overhead or rounding shows up here.
 */
#include "protocol/size_budget.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// llBytes counts only where bOk is true; refused texts are checked for their error message
// instead.
struct ParseCase {
    std::string text;
    bool bOk;
    long long llBytes;
};

class SizeParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(SizeParseTest, ReadsTheUnitsAsPeopleWriteThem) {
    long long llBytes = -1;
    std::string error;
    EXPECT_EQ(CSizeBudget::ParseSize(GetParam().text, llBytes, error), GetParam().bOk)
        << GetParam().text;
    if (GetParam().bOk) {
        EXPECT_EQ(llBytes, GetParam().llBytes) << GetParam().text;
        EXPECT_TRUE(error.empty());
    } else {
        // The message has to quote the refused text, so that the user sees which input was meant.
        EXPECT_NE(error.find(GetParam().text), std::string::npos) << error;
    }
}

// Plain prefixes are decimal and those with an i are binary: 25M is 25 * 1000000, but 64MiB is 64
// * 1048576 = 67108864. Case is ignored. One space may stand before the unit, but not two, and
// none without a unit after it. 0.0001k would be a tenth of a byte and is refused just as 0 is.
INSTANTIATE_TEST_SUITE_P(
    Sizes, SizeParseTest,
    testing::Values(ParseCase{"25M", true, 25000000}, ParseCase{"25MB", true, 25000000},
                    ParseCase{"25m", true, 25000000}, ParseCase{"1.5G", true, 1500000000},
                    ParseCase{"500k", true, 500000}, ParseCase{"64MiB", true, 67108864},
                    ParseCase{"700KiB", true, 716800}, ParseCase{"2gib", true, 2147483648LL},
                    ParseCase{"123456", true, 123456}, ParseCase{"", false, 0},
                    ParseCase{"M", false, 0}, ParseCase{"25 M", true, 25000000},
                    ParseCase{"25 MB", true, 25000000}, ParseCase{"700 kB", true, 700000},
                    ParseCase{"1.5 GB", true, 1500000000}, ParseCase{"64 MiB", true, 67108864},
                    ParseCase{"25  MB", false, 0}, ParseCase{"25 ", false, 0},
                    ParseCase{" 25M", false, 0}, ParseCase{"25 X", false, 0},
                    ParseCase{"25X", false, 0}, ParseCase{"1,5M", false, 0},
                    ParseCase{"-5M", false, 0}, ParseCase{"0", false, 0},
                    ParseCase{"0.0001k", false, 0}));

struct FormatCase {
    long long llBytes;
    std::string text;
};

class SizeFormatTest : public testing::TestWithParam<FormatCase> {};

// Rounded up: a size over a limit never reads as the limit.
TEST_P(SizeFormatTest, RoundsUpToWhatPeopleRead) {
    EXPECT_EQ(CSizeBudget::FormatSize(GetParam().llBytes), GetParam().text);
}

// Below a hundred units one decimal is kept, so 26040000 rises to 26.1 MB and a single byte over
// 25 MB already reads 25.1 MB. With three digits before the point the decimal goes, and 409.2 MB
// becomes 410 MB.
INSTANTIATE_TEST_SUITE_P(
    Sizes, SizeFormatTest,
    testing::Values(FormatCase{25000000, "25 MB"}, FormatCase{26100000, "26.1 MB"},
                    FormatCase{26040000, "26.1 MB"}, FormatCase{25000001, "25.1 MB"},
                    FormatCase{409200000, "410 MB"}, FormatCase{700000, "700 kB"},
                    FormatCase{1200000000, "1.2 GB"}, FormatCase{999, "999 bytes"}));

struct BitRateCase {
    const char* what;
    CSizeRequest request;
    long long llVideoBitRate;
};

// Builds a request with a libx264 picture. Picture size and frame rate keep their defaults here; a
// test that depends on them sets them afterwards.
CSizeRequest Request(long long llLimit, double dSeconds, const char* muxer, int nAudioTracks,
                     long long llAudio) {
    CSizeRequest request;
    request.m_llLimit = llLimit;
    request.m_dSeconds = dSeconds;
    request.m_strMuxer = muxer;
    request.m_bVideo = true;
    request.m_strVideoCodec = "libx264";
    request.m_nAudioTracks = nAudioTracks;
    request.m_llAudioBitRate = llAudio;
    return request;
}

class VideoBitRateTest : public testing::TestWithParam<BitRateCase> {};

// The limit less the margin, the container's overhead (fixed and per second of each stream)
// and the sound, spread over the playing time.
TEST_P(VideoBitRateTest, FillsTheLimitLessSoundOverheadAndMargin) {
    EXPECT_EQ(CSizeBudget::VideoBitRate(GetParam().request), GetParam().llVideoBitRate)
        << GetParam().what;
}

// In the first row 24500000 - 339224 - 12000000 leaves 12160776 bytes, or 162143.68 bit/s, rounded
// down so that the limit holds. If the sound alone is too large the rate is negative, and also
// rounded down: -151456.32 becomes -151457. A length of zero gives 0 instead of a division by
// zero.
INSTANTIATE_TEST_SUITE_P(
    Requests, VideoBitRateTest,
    testing::Values(
        // 25e6 * 0.98 - (1424 + 563 * 600) - 160000 * 600 / 8, in bits over 600 s.
        BitRateCase{"10 min MP4, AAC 160k", Request(25000000, 600.0, "mp4", 1, 160000), 162143},
        BitRateCase{"1 min WebM, Opus 128k", Request(10000000, 60.0, "webm", 1, 128000), 1174297},
        // A trimmed part: only its 30 s count; no sound, no sound overhead.
        BitRateCase{"30 s part, no sound", Request(25000000, 30.0, "mp4", 0, 0), 6529945},
        BitRateCase{"two sound tracks", Request(50000000, 600.0, "mp4", 2, 320000), 327314},
        // A muxer without a row of its own gets the dearest.
        BitRateCase{"AVI", Request(25000000, 100.0, "avi", 1, 128000), 1809672},
        BitRateCase{"sound alone overfills", Request(1000000, 600.0, "mp4", 1, 160000), -151457},
        BitRateCase{"no length", Request(25000000, 0.0, "mp4", 1, 160000), 0}));

TEST(SizeBudgetTest, MinimumLimitHoldsThePictureAtItsFloor) {
    // The picture's floor is 921600 bit/s, with sound 1081600. Over 6720 s that makes 908544000
    // bytes, and 912328784 with the overhead. Divided by 0.98 this is 930947738.8, rounded up
    // because a smaller limit would not suffice.
    CSizeRequest request = Request(25000000, 6720.0, "mp4", 1, 160000);
    request.m_nWidth = 1280;
    request.m_nHeight = 720;
    request.m_dFrameRate = 25.0;
    // (0.04 bpp * 1280 * 720 * 25 + 160000) * 6720 / 8 + 1424 + 563 * 6720, over 0.98.
    EXPECT_EQ(CSizeBudget::MinimumLimit(request), 930947739);
    // The older encoders need more bits for the same picture.
    request.m_strVideoCodec = "mpeg4";
    EXPECT_GT(CSizeBudget::MinimumLimit(request), 930947739);
}

TEST(SizeBudgetTest, SoundAloneIsLoweredToItsFloorAndNoFurther) {
    // Filled in by hand, because Request would switch the picture on.
    CSizeRequest request;
    request.m_llLimit = 10000000;
    request.m_dSeconds = 3600.0;
    request.m_strMuxer = "mp3";
    request.m_strAudioCodec = "libmp3lame";
    request.m_nAudioTracks = 1;
    // 32 kbit/s for an hour, the ID3 and Xing headers, the margin.
    EXPECT_EQ(CSizeBudget::MinimumLimit(request), 14694120);
    // 100 MB over an hour allow more than 217000 bit/s, so the wished 192000 is returned
    // unchanged: the limit lowers the rate but never raises it.
    request.m_llLimit = 100000000;
    EXPECT_EQ(CSizeBudget::AudioBitRate(request, 192000), 192000);
    // The margin leaves 19600000 bytes, and less the headers that is 43555 bit/s over 3600 s. This
    // is still above the floor of 32000, so the sound is lowered just as far as the limit demands.
    request.m_llLimit = 20000000;
    EXPECT_EQ(CSizeBudget::AudioBitRate(request, 192000), 43555);
    // A floor of 0 stands for a codec without a lowest bit rate to go down to.
    EXPECT_EQ(CSizeBudget::FindAudioFloor("flac"), 0);
}

} // namespace
