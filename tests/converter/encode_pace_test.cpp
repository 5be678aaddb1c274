#include "converter/encode_pace.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// ffmpeg 5.1's status line for frames given to the encoder and kB in the file so far.
std::string StatusLine(long long llFrames, const std::string& size) {
    return "frame=" + std::to_string(llFrames) + " fps=0.0 q=0.0 size=" + size +
           " time=00:00:01.00 bitrate=   0.7kbits/s speed=2.06x    ";
}

double PaceOf(const std::vector<std::pair<double, std::string>>& lines) {
    CEncodePace pace;
    for (const auto& [dSeconds, line] : lines) {
        pace.AddLine(dSeconds, line);
    }
    return pace.SecondsPerFrame();
}

// The ways an encoder's run of a window shows its pace, as recorded from x264 at 1080p and 720p
// on five CPUs and from libvpx at 720p on ten.
TEST(EncodePaceTest, ReadsTheSteadyPaceOfEachKindOfRun) {
    const struct {
        const char* name;
        std::vector<std::pair<double, std::string>> lines;
        double dSecondsPerFrame;
    } cases[] = {
        // Heavy grain: frames go in fast until the pipeline is full, then one a frame out.
        {"output came before the end",
         {{1.37, StatusLine(2, "0kB")},
          {1.92, StatusLine(34, "0kB")},
          {2.55, StatusLine(36, "0kB")},
          {2.85, StatusLine(42, "512kB")},
          {3.24, StatusLine(47, "1536kB")},
          {3.64, StatusLine(51, "2816kB")},
          {5.56, "frame=   51 fps= 9 q=-1.0 Lsize=   15081kB time=00:00:02.00 bitrate=6.1kbits/s"}},
         (3.24 - 2.85) / 5},
        // A 10 fps camera: all 25 frames fit in the pipeline and are encoded at the end.
        {"the encoder held every frame",
         {{0.42, StatusLine(2, "0kB")},
          {0.52, StatusLine(15, "0kB")},
          {0.57, StatusLine(23, "0kB")},
          {1.24,
           "frame=   25 fps= 23 q=-1.0 Lsize=     640kB time=00:00:02.38 bitrate=2193.6kbits/s"}},
         (1.24 - 0.57) / 25},
        // libvpx into WebM, a talking head at 720p: the header is in the file at once, and
        // its 25 frames of lag go in within one line before it takes one as one comes out.
        {"the header came before the pipeline was full",
         {{0.30, StatusLine(1, "1kB")},
          {0.35, StatusLine(1, "1kB")},
          {0.40, StatusLine(25, "1kB")},
          {0.45, StatusLine(31, "1kB")},
          {0.50, StatusLine(38, "1kB")},
          {0.55, StatusLine(45, "1kB")},
          {0.60, StatusLine(52, "1kB")},
          {0.65, StatusLine(57, "1kB")},
          {0.70, StatusLine(64, "1kB")},
          {0.75, StatusLine(71, "1kB")},
          {0.80, StatusLine(77, "1kB")},
          {0.85, StatusLine(84, "1kB")},
          {0.90, StatusLine(91, "1kB")},
          {0.95, StatusLine(98, "1kB")},
          {1.12,
           "frame=  100 fps= 89 q=10.0 Lsize=     471kB time=00:00:03.96 bitrate=974.3kbits/s"}},
         (0.95 - 0.40) / 73},
        // A talking head: the pipeline filled early, the file grew under a kB a line.
        {"no output showed before the end",
         {{0.34, StatusLine(2, "0kB")},
          {0.71, StatusLine(36, "0kB")},
          {1.15, StatusLine(46, "0kB")},
          {1.50, StatusLine(66, "0kB")},
          {1.84, StatusLine(90, "0kB")},
          {2.23,
           "frame=   92 fps= 40 q=-1.0 Lsize=     150kB time=00:00:03.60 bitrate=341.3kbits/s"}},
         (1.84 - 1.15) / 44},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(PaceOf(c.lines), c.dSecondsPerFrame, 1e-9) << c.name;
    }
}

// Lines that are no status line are passed over; without a line before the last frame there is
// no pace to read.
TEST(EncodePaceTest, WithoutStatusLinesThereIsNoPace) {
    CEncodePace pace;
    pace.AddLine(0.1, "[libx264 @ 0x55f01d250ac0] frame I:1     Avg QP:16.64  size:186717");
    pace.AddLine(0.2, "Stream mapping:");
    EXPECT_EQ(pace.GetFrames(), 0);
    EXPECT_EQ(pace.SecondsPerFrame(), 0.0);
    pace.AddLine(0.9, "frame=   25 fps= 23 q=-1.0 Lsize=N/A time=00:00:02.38 bitrate=N/A");
    EXPECT_EQ(pace.GetFrames(), 25);
    EXPECT_EQ(pace.SecondsPerFrame(), 0.0);
}

} // namespace
