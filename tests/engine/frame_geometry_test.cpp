/*
 * Runs tables of source pictures and profile settings through CFrameGeometry and compares the
 * ffmpeg options it returns, mostly as whole strings. Small builders fill a CMediaInfo and a
 * CProfileParams; each table row pairs them with the expected text, and a loop calls the function
 * and labels a failure with the row. The later tests take the parts one at a time: size and ratio
 * parsing, the common divisor, and the tolerance between two aspects. The last test checks rules
 * instead of fixed strings, over a grid of sources and frames. No state passes from one test to
 * another.
 */
#include "engine/frame_geometry.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Leaving out the pixel aspect stores 0:0, and the expected results then come out as for square
// pixels: 640x480 fitted into 640*360 becomes 480*360.
CMediaInfo Source(int nWidth, int nHeight, int nAspectNum = 0, int nAspectDen = 0) {
    CMediaInfo media;
    media.m_width = nWidth;
    media.m_height = nHeight;
    media.m_pixelAspectNum = nAspectNum;
    media.m_pixelAspectDen = nAspectDen;
    return media;
}

// The encoder is empty unless a test passes one, so the tables that leave it out expect neither
// the even-side cropping nor the setsar filter.
CProfileParams Geometry(const char* frameSize, const char* aspect, const char* method,
                        const char* encoder = "") {
    CProfileParams params;
    params.m_frameSize = frameSize;
    params.m_aspect = aspect;
    params.m_resizeMethod = method;
    params.m_videoCompression = encoder;
    return params;
}

// An upright phone clip as the probe reports it: the displayed shape, turned from 1280x720.
CMediaInfo Upright(int nWidth, int nHeight) {
    CMediaInfo media = Source(nWidth, nHeight, 1, 1);
    // The stored sides are the displayed ones swapped. This makes a mix-up visible: fitting the
    // stored 1280x720 into a 1280*720 frame would need no bars, while the displayed 720x1280 needs
    // wide ones.
    media.m_storedWidth = nHeight;
    media.m_storedHeight = nWidth;
    media.m_rotation = 90;
    return media;
}

// The source is a plain function pointer, so the lambdas in the tables must not capture anything.
// An empty expected string means that no option at all is produced.
struct SizeCase {
    const char* name;
    CMediaInfo (*source)();
    const char* frameSize;
    const char* aspect;
    const char* method;
    const char* expected;
};

// The worked results: scaling keeps the source's shape and the rest is padded or cropped.
TEST(FrameGeometry, WorkedResults) {
    // 1280x720 into 320*240 scales to 320*180, and the 60 rows left are split 30 and 30. Halves
    // must be even, and the two methods share an odd half differently. Padding 640x480 into
    // 320*200 gives width 266, leaving 54: 26 left and 28 right. Cropping 1280x720 to 320*240
    // gives width 426, which is 106 too wide: 54 left and 52 right. With 64:45 pixels 720x576
    // displays as 1024x576, and since the 4:3 frame of 720*576 has 16:15 pixels, the padded height
    // is 405 * 16 / 15 = 432.
    const SizeCase cases[] = {
        {"pad, same reduced shape", [] { return Source(720, 576, 16, 15); }, "320*240", "4:3", "2",
         "-s 320*240"},
        {"pad, letterbox", [] { return Source(1280, 720, 1, 1); }, "320*240", "4:3", "2",
         "-s 320*180 -padtop 30 -padbottom 30 -padleft 0 -padright 0 -padcolor 000000"},
        {"pad, pillarbox", [] { return Source(640, 480); }, "640*360", "16:9", "2",
         "-s 480*360 -padtop 0 -padbottom 0 -padleft 80 -padright 80 -padcolor 000000"},
        {"pad, odd half", [] { return Source(640, 480); }, "320*200", "320:200", "2",
         "-s 266*200 -padtop 0 -padbottom 0 -padleft 26 -padright 28 -padcolor 000000"},
        {"pad, wide pixels", [] { return Source(720, 576, 64, 45); }, "720*576", "4:3", "2",
         "-s 720*432 -padtop 72 -padbottom 72 -padleft 0 -padright 0 -padcolor 000000"},
        {"pad, single precision", [] { return Source(720, 480, 8, 9); }, "720*480", "4:3", "2",
         "-s 720*480 -padtop 0 -padbottom 0 -padleft 0 -padright 0 -padcolor 000000"},
        {"crop, top and bottom", [] { return Source(640, 480); }, "320*180", "320:180", "3",
         "-s 320*240 -croptop 30 -cropbottom 30 -cropleft 0 -cropright 0"},
        {"crop, larger share left", [] { return Source(1280, 720, 1, 1); }, "320*240", "320:240",
         "3", "-s 426*240 -croptop 0 -cropbottom 0 -cropleft 54 -cropright 52"},
        {"crop, wide pixels", [] { return Source(720, 576, 64, 45); }, "720*576", "4:3", "3",
         "-s 960*576 -croptop 0 -cropbottom 0 -cropleft 120 -cropright 120"},
    };
    for (const auto& c : cases) {
        // The comparison covers the entire string, so the order of the options and the zero
        // amounts are fixed as well. The row's name is the only hint to which case failed.
        EXPECT_EQ(
            CFrameGeometry::BuildSizeOption(c.source(), Geometry(c.frameSize, c.aspect, c.method)),
            c.expected)
            << c.name;
    }
}

// Covers what happens when a part is missing, unreadable or too large. Apart from the fallback to
// a bare -s for an unknown source size, input that can't be used gives an empty string rather than
// a partial option.
TEST(FrameGeometry, SizeOptionEdgeCases) {
    // An unknown source size is settled before the method: method 9 still yields the bare frame
    // size there, whereas methods 0 and 4 with a known source yield nothing. An empty method
    // behaves like 2. In the overflow rows 1920 * 100000000 is far beyond INT_MAX, and covering a
    // frame 2000000000 wide from a 2x1000000000 source needs a height of 10^18, which also exceeds
    // an int.
    const SizeCase cases[] = {
        {"original, scale only", [] { return Source(640, 480); }, "original", "", "1",
         "-s 640*480"},
        {"original in capitals is still original", [] { return Source(640, 480); }, "Original", "",
         "1", "-s 640*480"},
        {"original, size unknown", [] { return Source(0, 0); }, "original", "", "1", ""},
        {"given size, source size unknown, pad", [] { return Source(0, 0); }, "320*240", "4:3", "2",
         "-s 320*240"},
        {"given size, source size unknown, unknown method", [] { return Source(640, 0); },
         "320*240", "", "9", "-s 320*240"},
        {"empty method pads", [] { return Source(1280, 720); }, "320*240", "4:3", "",
         "-s 320*180 -padtop 30 -padbottom 30 -padleft 0 -padright 0 -padcolor 000000"},
        {"method 0", [] { return Source(1280, 720); }, "320*240", "4:3", "0", ""},
        {"method 4", [] { return Source(1280, 720); }, "320*240", "4:3", "4", ""},
        {"no frame size", [] { return Source(1280, 720); }, "", "4:3", "2", ""},
        {"equal shapes, pad", [] { return Source(1280, 720); }, "640*360", "", "2", "-s 640*360"},
        {"equal shapes, crop", [] { return Source(1280, 720); }, "640*360", "", "3", "-s 640*360"},
        {"default aspect is the frame's own", [] { return Source(1280, 720); }, "320*240",
         "default", "2",
         "-s 320*180 -padtop 30 -padbottom 30 -padleft 0 -padright 0 -padcolor 000000"},
        {"unreadable size, scale only", [] { return Source(640, 480); }, "big", "", "1", ""},
        {"zero frame height", [] { return Source(640, 480); }, "320*0", "", "2", ""},
        {"unreadable aspect counts as 0", [] { return Source(640, 480); }, "320*240", "wide", "2",
         ""},
        {"zero after the colon", [] { return Source(640, 480); }, "320*240", "4:0", "3", ""},
        // A hostile pixel aspect would overflow the scaled width; no geometry beats a wrapped one.
        {"overflowing pixel aspect", [] { return Source(1920, 1080, 100000000, 1); }, "320*240", "",
         "2", ""},
        {"overflowing scaled size", [] { return Source(2, 1000000000); }, "2000000000*2000000000",
         "", "3", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            CFrameGeometry::BuildSizeOption(c.source(), Geometry(c.frameSize, c.aspect, c.method)),
            c.expected)
            << c.name;
    }
}

// The displayed shape is fitted, whatever the stored one: an upright clip gets pillarbox bars in
// a landscape frame. A frame of its own shape keeps square pixels however the scaled side was
// rounded; a profile's own aspect decides them instead.
TEST(FrameGeometry, UprightPicturesKeepTheirShape) {
    // For 720p the width is 720 * 720 / 1280 = 405, which becomes the even 406; the 874 columns
    // left have the odd half 437, hence 436 and 438. Cropping goes the other way: width 1280 needs
    // height 2275.6, taken as 2276, and the surplus 1556 is cut as 778 twice. The DVD row has a
    // given 4:3 aspect, so its width is 324 * 15 / 16 = 303.75, taken as 304, and setsar is
    // absent.
    const SizeCase cases[] = {
        {"720p", [] { return Upright(720, 1280); }, "1280*720", "", "2",
         "-s 406*720 -padtop 0 -padbottom 0 -padleft 436 -padright 438 -padcolor 000000 -vf "
         "setsar=1"},
        {"phone 480p", [] { return Upright(720, 1280); }, "854*480", "", "2",
         "-s 270*480 -padtop 0 -padbottom 0 -padleft 292 -padright 292 -padcolor 000000 -vf "
         "setsar=1"},
        {"3GP", [] { return Upright(720, 1280); }, "176*144", "", "2",
         "-s 82*144 -padtop 0 -padbottom 0 -padleft 46 -padright 48 -padcolor 000000 -vf "
         "setsar=1"},
        {"DVD 4:3 keeps its own pixels", [] { return Upright(720, 1280); }, "720*576", "4:3", "2",
         "-s 304*576 -padtop 0 -padbottom 0 -padleft 208 -padright 208 -padcolor 000000"},
        {"cropped into landscape", [] { return Upright(720, 1280); }, "1280*720", "", "3",
         "-s 1280*2276 -croptop 778 -cropbottom 778 -cropleft 0 -cropright 0 -vf setsar=1"},
        {"the same shape needs nothing", [] { return Upright(720, 1280); }, "360*640", "", "2",
         "-s 360*640"},
        {"scaling alone stretches", [] { return Upright(720, 1280); }, "1280*720", "", "1",
         "-s 1280*720"},
        {"source size", [] { return Upright(720, 1280); }, "", "", "2", ""},
        {"original", [] { return Upright(720, 1280); }, "original", "", "1", "-s 720*1280"},
    };
    for (const auto& c : cases) {
        // These rows name an encoder that needs even sides. The sources are even already, so it
        // adds no cropping of its own, and the "source size" row can expect an empty string.
        EXPECT_EQ(CFrameGeometry::BuildSizeOption(
                      c.source(), Geometry(c.frameSize, c.aspect, c.method, "libx264")),
                  c.expected)
            << c.name;
    }
}

// At the source's size an encoder that refuses odd sides gets the picture without its odd last
// row or column; a fixed frame is even already.
TEST(FrameGeometry, OddSidesAreEvenForTheEncodersThatNeedIt) {
    // With no frame size the odd last column or row is cropped, so 641x480 gets "-cropright 1".
    // With "original" the picture is scaled to the even size instead, 641x481 to 640*480. The rows
    // also show that the rule depends on the encoder: libx264 and libx265 need both sides even,
    // wmv2 only the width (101x37 keeps its height), and mpeg4, libvpx-vp9 and libtheora take odd
    // sides. Upper case in the encoder's name makes no difference.
    const struct {
        int width;
        int height;
        const char* encoder;
        const char* frameSize;
        const char* method;
        const char* expected;
    } cases[] = {
        {641, 480, "libx264", "", "", "-cropright 1"},
        {640, 481, "libx265", "", "", "-cropbottom 1"},
        {1365, 767, "libx264", "", "", "-cropbottom 1 -cropright 1"},
        {101, 37, "LIBX264", "", "", "-cropbottom 1 -cropright 1"},
        {101, 37, "wmv2", "", "", "-cropright 1"},
        {640, 480, "libx264", "", "", ""},
        {641, 480, "mpeg4", "", "", ""},
        {641, 480, "libvpx-vp9", "", "", ""},
        {641, 480, "libtheora", "", "", ""},
        {641, 481, "libx264", "original", "1", "-s 640*480"},
        // The even frame differs from the source's shape by less than a pixel: nothing to pad.
        {641, 481, "libx264", "original", "2",
         "-s 640*480 -padtop 0 -padbottom 0 -padleft 0 -padright 0 -padcolor 000000 -vf "
         "setsar=1"},
        {1365, 767, "libx264", "1280*720", "2",
         "-s 1280*720 -padtop 0 -padbottom 0 -padleft 0 -padright 0 -padcolor 000000 -vf "
         "setsar=1"},
        {101, 37, "libx264", "1280*720", "2",
         "-s 1280*468 -padtop 126 -padbottom 126 -padleft 0 -padright 0 -padcolor 000000 -vf "
         "setsar=1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CFrameGeometry::BuildSizeOption(Source(c.width, c.height),
                                                  Geometry(c.frameSize, "", c.method, c.encoder)),
                  c.expected)
            << c.width << "x" << c.height << " " << c.encoder << " " << c.frameSize;
    }
}

// The size the encoder gets, and whether it can write a picture of it that decodes.
TEST(FrameGeometry, OutputSizeAgainstTheEncoder) {
    // The size is judged after it has been made even: 15x15 for libx265 becomes 14x14 and is
    // refused, while 16x16 passes. A 1x1 source shrinks to 0x0 for libx264 but to 0x1 for wmv2.
    // For libtheora the width decides in these rows, as 17x100 fails and 18x1 passes. An unknown
    // source size gives no output size, yet counts as encodable, so a failed probe alone does not
    // rule out a conversion.
    const struct {
        int width;
        int height;
        const char* encoder;
        const char* frameSize;
        bool known;
        int outWidth;
        int outHeight;
        bool encodable;
    } cases[] = {
        {641, 481, "libx264", "", true, 640, 480, true},
        {720, 1280, "libx264", "original", true, 720, 1280, true},
        {2, 2, "libx264", "", true, 2, 2, true},
        {1, 1, "libx264", "", true, 0, 0, false},
        {3, 3, "libx264", "", true, 2, 2, true},
        {15, 15, "libx265", "", true, 14, 14, false},
        {16, 16, "libx265", "", true, 16, 16, true},
        {2, 2, "libtheora", "", true, 2, 2, false},
        {17, 100, "libtheora", "", true, 17, 100, false},
        {18, 1, "libtheora", "", true, 18, 1, true},
        {2, 2, "mpeg4", "", true, 2, 2, true},
        {1, 1, "wmv2", "", true, 0, 1, false},
        // A fixed frame is what the encoder gets, whatever the source.
        {2, 2, "libtheora", "320*240", true, 320, 240, true},
        {0, 0, "libtheora", "", false, 0, 0, true},
    };
    for (const auto& c : cases) {
        const CMediaInfo media = Source(c.width, c.height);
        const CProfileParams params = Geometry(c.frameSize, "", "", c.encoder);
        int nWidth = 0;
        int nHeight = 0;
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + " " +
                                 c.encoder + " " + c.frameSize;
        // A wrong answer here ends the whole test, because the sizes that follow would mean
        // nothing. The checks below only record a failure and go on.
        ASSERT_EQ(CFrameGeometry::GetOutputSize(media, params, nWidth, nHeight), c.known) << name;
        // When the size is unknown the two outputs are left unchecked, so the test promises
        // nothing about their values.
        if (c.known) {
            EXPECT_EQ(nWidth, c.outWidth) << name;
            EXPECT_EQ(nHeight, c.outHeight) << name;
        }
        EXPECT_EQ(CFrameGeometry::IsOutputSizeEncodable(media, params), c.encodable) << name;
    }
}

// A given aspect is passed on as it stands. "default" is built from the two sides without reducing
// them, so 320*240 gives 320:240 and not 4:3, and a side of zero or an unknown size gives no
// option.
TEST(FrameGeometry, AspectOption) {
    const struct {
        const char* name;
        CMediaInfo media;
        const char* frameSize;
        const char* aspect;
        const char* expected;
    } cases[] = {
        {"given aspect unchanged", Source(720, 576), "320*240", "16:9", "-aspect 16:9"},
        {"no aspect", Source(720, 576), "320*240", "", ""},
        {"default from the frame size", Source(720, 576), "320*240", "default", "-aspect 320:240"},
        {"default in capitals", Source(720, 576), "320*240", "DEFAULT", "-aspect 320:240"},
        {"default from the source", Source(720, 576), "original", "default", "-aspect 720:576"},
        // Only the exact "original" means the source here; anything else is read as a size.
        {"default with Original", Source(720, 576), "Original", "default", ""},
        {"default without a frame size", Source(720, 576), "", "default", ""},
        {"default, source size unknown", Source(0, 0), "original", "default", ""},
        {"default, zero frame width", Source(720, 576), "0*240", "default", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CFrameGeometry::BuildAspectOption(c.media, Geometry(c.frameSize, c.aspect, "2")),
                  c.expected)
            << c.name;
    }
}

TEST(FrameGeometry, ParsesSizesAndRatios) {
    // Starting from -1 shows that the parser really writes both values, as neither a parsed size
    // nor the 0 for unreadable text can be mistaken for it.
    int nWidth = -1;
    int nHeight = -1;
    EXPECT_TRUE(CFrameGeometry::ParseFrameSize("320*240", nWidth, nHeight));
    EXPECT_EQ(nWidth, 320);
    EXPECT_EQ(nHeight, 240);
    // Success only means that a star was found with text before it. Sides that aren't numbers read
    // as 0, so a caller must still check for zero before dividing.
    EXPECT_TRUE(CFrameGeometry::ParseFrameSize("wide*", nWidth, nHeight));
    EXPECT_EQ(nWidth, 0);
    EXPECT_EQ(nHeight, 0);
    EXPECT_FALSE(CFrameGeometry::ParseFrameSize("*240", nWidth, nHeight));
    EXPECT_FALSE(CFrameGeometry::ParseFrameSize("320x240", nWidth, nHeight));

    // Exact equality holds only if the quotient is rounded to float in the same way as here; the
    // size calculations build on that value.
    EXPECT_EQ(CFrameGeometry::ParseAspectRatio("4:3"), static_cast<float>(4.0 / 3.0));
    EXPECT_EQ(CFrameGeometry::ParseAspectRatio("1.7778"), 1.7778f);
    EXPECT_EQ(CFrameGeometry::ParseAspectRatio(":3"), 0.0f);
    EXPECT_EQ(CFrameGeometry::ParseAspectRatio("wide"), 0.0f);
    // A zero after the colon is not turned into 0 but gives infinity, and 0:0 gives NaN. Code that
    // uses the ratio has to cope with both; NaN also fails every ordinary equality check, hence
    // isnan.
    EXPECT_TRUE(std::isinf(CFrameGeometry::ParseAspectRatio("4:0")));
    EXPECT_TRUE(std::isnan(CFrameGeometry::ParseAspectRatio("0:0")));
}

TEST(FrameGeometry, GreatestCommonDivisor) {
    // With a zero the other number is the answer, and the order of the two doesn't matter. The
    // last row guards against a plain Euclid loop reaching INT_MIN % -1, whose quotient does not
    // fit an int and which can stop the program.
    const struct {
        int a;
        int b;
        int expected;
    } cases[] = {{12, 18, 6}, {18, 12, 6}, {0, 5, 5}, {5, 0, 5}, {7, 13, 1}, {-1, INT_MIN, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(CFrameGeometry::GreatestCommonDivisor(c.a, c.b), c.expected)
            << c.a << ", " << c.b;
    }
}

TEST(FrameGeometry, AspectCloseness) {
    // Nothing to compare counts as close: an empty size or aspect, or a size without a star. A
    // size or aspect that is present but gives no usable ratio does not. 320*240 is 1.333, so 1.36
    // is accepted at a distance of 0.027 and 1.39 refused at 0.057.
    const struct {
        const char* size;
        const char* aspect;
        bool close;
    } cases[] = {
        {"", "4:3", true},          {"320*240", "", true},     {"320x240", "16:9", true},
        {"320*240", "4:3", true},   {"320*240", "1.36", true}, {"320*240", "1.39", false},
        {"320*240", "16:9", false}, {"320*0", "4:3", false},   {"320*240", "wide", false},
        {"0*0", "4:3", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CFrameGeometry::IsAspectClose(c.size, c.aspect), c.close)
            << c.size << " / " << c.aspect;
    }
}

// Reads back the numbers of a padded or cropped group.
bool ReadGroup(const std::string& text, const char* format, int values[6]) {
    // Only a full group converts six numbers. A bare "-s 640*360" stops after two and an empty
    // string gives none, so both return false with the array not fully set. Text after the sixth
    // number is ignored.
    return std::sscanf(text.c_str(), format, &values[0], &values[1], &values[2], &values[3],
                       &values[4], &values[5]) == 6;
}

TEST(FrameGeometry, AmountsAreEvenAndPaddingFillsAnEvenFrame) {
    const CMediaInfo sources[] = {Source(640, 480),         Source(1280, 720),
                                  Source(720, 576, 16, 15), Source(720, 480, 8, 9),
                                  Source(352, 288, 12, 11), Source(1920, 816)};
    const char* frames[] = {"320*240", "640*360", "320*200", "176*144", "720*576", "400*300"};
    // Counts the groups that were really examined, since pairs answered with a bare size skip the
    // checks below.
    int nChecked = 0;
    for (const auto& media : sources) {
        for (const char* frame : frames) {
            // Left unset on purpose of speed or not, it may be read only after ReadGroup has
            // returned true. The order is width, height, top, bottom, left, right.
            int pad[6];
            const std::string padded = CFrameGeometry::BuildPaddedSize(media, frame, "");
            if (ReadGroup(padded, "-s %d*%d -padtop %d -padbottom %d -padleft %d -padright %d",
                          pad)) {
                ++nChecked;
                for (int i = 2; i < 6; ++i) {
                    EXPECT_EQ(pad[i] % 2, 0) << padded;
                }
                // stoi stops at the star, so "320*240" reads as 320 here, and the height is read
                // from just behind the star. Picture and bars together must fill the frame
                // exactly, or ffmpeg would write another size than the profile asks for.
                EXPECT_EQ(pad[0] + pad[4] + pad[5], std::stoi(frame)) << padded;
                EXPECT_EQ(pad[1] + pad[2] + pad[3], std::stoi(std::strchr(frame, '*') + 1))
                    << padded;
            }
            int crop[6];
            const std::string cropped = CFrameGeometry::BuildCroppedSize(media, frame, "");
            if (ReadGroup(cropped, "-s %d*%d -croptop %d -cropbottom %d -cropleft %d -cropright %d",
                          crop)) {
                // For cropping only the evenness of the four amounts is checked, not that the
                // remaining picture equals the frame.
                ++nChecked;
                for (int i = 2; i < 6; ++i) {
                    EXPECT_EQ(crop[i] % 2, 0) << cropped;
                }
            }
        }
    }
    // Most pairs differ in shape, so most answers must be full groups.
    EXPECT_GT(nChecked, 50);
}

} // namespace
