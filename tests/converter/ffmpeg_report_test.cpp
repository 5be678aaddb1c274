/*
 * Feeds recorded ffmpeg output line by line to a CFfmpegReport and checks what it gathered: the
 * write error, the time reached, the size reported and the line that explains a stop. Each table
 * row is one run with a report of its own, so rows cannot affect one another, but the order of the
 * lines within a row matters.
 */
#include "converter/ffmpeg_report.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

// What convert makes of ffmpeg's output, line by line, recorded from real runs.
struct ReportCase {
    // Becomes part of the test's name through the lambda at the end, so it must be unique and hold
    // nothing but letters, digits and underscores.
    const char* name;
    std::vector<std::string> lines;
    // An errno value worked out from the message's words: "File too large" gives EFBIG, and 0
    // means no line told of a failed write.
    int nWriteError;
    // In seconds: time=00:00:19.90 in the later status line replaces 9.9 and gives 19.9; -1 when
    // no status line came.
    double dReachedTime;
    // In bytes, with ffmpeg's kB taken as 1024: Lsize= 512kB gives 524288.
    long long llReportedSize;
    // An error line wins over encoder statistics and the bare "Conversion failed!" after it; of
    // two error lines the later one counts. Without one it is the last plain line, even after a
    // successful run.
    const char* failureLine;
};

class FfmpegReportTest : public testing::TestWithParam<ReportCase> {};

TEST_P(FfmpegReportTest, ReadsHowFarItGotAndWhyItStopped) {
    CFfmpegReport report;
    for (const auto& line : GetParam().lines) {
        report.AddLine(line);
    }
    EXPECT_EQ(report.GetWriteError(), GetParam().nWriteError);
    EXPECT_DOUBLE_EQ(report.GetReachedTime(), GetParam().dReachedTime);
    EXPECT_EQ(report.GetReportedSize(), GetParam().llReportedSize);
    EXPECT_EQ(report.GetFailureLine(), GetParam().failureLine);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FfmpegReportTest,
    testing::Values(
        ReportCase{
            "AWholeRun",
            {"Input #0, matroska,webm, from 'file:/v/in.mkv':",
             "  Duration: 00:00:20.01, start: 0.000000, bitrate: 165 kb/s",
             "frame=  100 fps=0.0 q=28.0 size=     256kB time=00:00:09.90 bitrate= 211.8kbits/s",
             "frame=  200 fps=0.0 q=-1.0 Lsize=     512kB time=00:00:19.90 bitrate= 210.7kbits/s",
             "[libx264 @ 0x55f56a615d80] kb/s:566.71", "[aac @ 0x55f56a620080] Qavg: 110.048"},
            0,
            19.9,
            512 * 1024,
            "[aac @ 0x55f56a620080] Qavg: 110.048"},
        ReportCase{
            "AFullDisk",
            {"frame=   50 fps=0.0 q=28.0 size=      48kB time=00:00:01.90 bitrate= 206.9kbits/s",
             "av_interleaved_write_frame(): No space left on device",
             "Error writing trailer of file:/v/out.mp4: No space left on device",
             "[libx264 @ 0x55f56a615d80] kb/s:566.71", "Conversion failed!"},
            ENOSPC,
            1.9,
            48 * 1024,
            "Error writing trailer of file:/v/out.mp4: No space left on device"},
        ReportCase{"ASizeLimit",
                   {"av_interleaved_write_frame(): File too large"},
                   EFBIG,
                   -1.0,
                   -1,
                   "av_interleaved_write_frame(): File too large"},
        // The stream list and metadata after an error are details, never the reason.
        ReportCase{"TheReasonBeforeTheDetails",
                   {"Unknown encoder 'nosuchencoder'", "Output #0, mp4, to 'file:/v/out.mp4':",
                    "  Metadata:", "    encoder         : Lavc59.37.100 aac", "Conversion failed!"},
                   0,
                   -1.0,
                   -1,
                   "Unknown encoder 'nosuchencoder'"},
        ReportCase{
            "NoErrorWordsGiveTheLastPlainLine",
            {"Input #0, avi, from 'file:/v/in.avi':", "Output file #0 does not contain any stream"},
            0,
            -1.0,
            -1,
            "Output file #0 does not contain any stream"},
        ReportCase{"AStatusLineWithoutTimeOrSizeKeepsTheLastOnes",
                   {"size=     100kB time=00:00:03.50 bitrate= 233.8kbits/s",
                    "size=N/A time=N/A bitrate=N/A speed=N/A"},
                   0,
                   3.5,
                   -1,
                   ""}),
    [](const testing::TestParamInfo<ReportCase>& info) { return std::string(info.param.name); });

} // namespace
