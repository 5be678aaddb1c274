/*
 * Feeds text in chunks to COutputLineSplitter, as reads from a pipe would deliver it, and checks
 * which lines come out and what stays behind. Feed appends finished lines to the caller's vector
 * and carries an unfinished tail over to the next call. Flush hands that tail out as a last line,
 * and Reset drops it. A recorded ffmpeg log is cut at several read sizes, and a table of small
 * cases covers line ends, the length limit and NUL bytes.
 */
#include "engine/output_line_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// The tail of what ffmpeg 5.1 writes while encoding: status lines ended by CR, the last one by LF.
const std::string kRecordedStatus =
    "Press [q] to stop, [?] for help\n"
    "[libx264 @ 0x55f29a7f4cc0] using SAR=1/1\n"
    "Output #0, mp4, to '/tmp/rec.mp4':\n"
    "  Stream #0:1: Audio: aac (LC) (mp4a / 0x6134706D), 44100 Hz, mono, fltp, 69 kb/s\n"
    "frame=    1 fps=0.0 q=0.0 size=       0kB time=00:00:00.00 bitrate=N/A speed=   0x    \r"
    "frame=   26 fps= 25 q=0.0 size=       0kB time=00:00:00.00 bitrate=N/A speed=   0x    \r"
    "frame=   50 fps= 25 q=28.0 size=       0kB time=00:00:00.53 bitrate=   0.7kbits/s "
    "speed=0.263x    \r"
    "frame=   50 fps= 23 q=-1.0 Lsize=      29kB time=00:00:02.02 bitrate= 116.2kbits/s "
    "speed=0.939x    \n"
    "video:9kB audio:17kB subtitle:0kB other streams:0kB global headers:0kB muxing overhead: "
    "10.537019%\n"
    "[aac @ 0x55f29a7f60c0] Qavg: 850.860\n";

// The line ends are gone, but the spaces that ffmpeg puts before a CR stay part of the line. The
// final LF must not add an empty line.
const std::vector<std::string> kRecordedLines = {
    "Press [q] to stop, [?] for help",
    "[libx264 @ 0x55f29a7f4cc0] using SAR=1/1",
    "Output #0, mp4, to '/tmp/rec.mp4':",
    "  Stream #0:1: Audio: aac (LC) (mp4a / 0x6134706D), 44100 Hz, mono, fltp, 69 kb/s",
    "frame=    1 fps=0.0 q=0.0 size=       0kB time=00:00:00.00 bitrate=N/A speed=   0x    ",
    "frame=   26 fps= 25 q=0.0 size=       0kB time=00:00:00.00 bitrate=N/A speed=   0x    ",
    "frame=   50 fps= 25 q=28.0 size=       0kB time=00:00:00.53 bitrate=   0.7kbits/s "
    "speed=0.263x    ",
    "frame=   50 fps= 23 q=-1.0 Lsize=      29kB time=00:00:02.02 bitrate= 116.2kbits/s "
    "speed=0.939x    ",
    "video:9kB audio:17kB subtitle:0kB other streams:0kB global headers:0kB muxing overhead: "
    "10.537019%",
    "[aac @ 0x55f29a7f60c0] Qavg: 850.860",
};

// The lines of all chunks collect in one vector, and the splitter belongs to the caller, who can
// still ask it for the pending text afterwards.
std::vector<std::string> FeedAll(COutputLineSplitter& splitter,
                                 const std::vector<std::string>& chunks) {
    std::vector<std::string> lines;
    for (const auto& chunk : chunks) {
        splitter.Feed(chunk, lines);
    }
    return lines;
}

// The recording read in reads of every size from one byte to a whole pipe read: line ends, CR LF
// pairs and lines split across reads all give the same lines.
TEST(OutputLineSplitter, RecordedStatusGivesTheSameLinesWhateverTheReadSize) {
    // Size 1 puts each line end in a chunk of its own; 4096 is longer than the recording, so
    // everything arrives at once.
    for (const size_t size : {1, 2, 3, 7, 64, 100, 511, 4096}) {
        SCOPED_TRACE("read size " + std::to_string(size));
        COutputLineSplitter splitter;
        std::vector<std::string> chunks;
        for (size_t at = 0; at < kRecordedStatus.size(); at += size) {
            // substr stops at the end of the text, so the last chunk may be shorter than the rest.
            chunks.push_back(kRecordedStatus.substr(at, size));
        }
        EXPECT_EQ(FeedAll(splitter, chunks), kRecordedLines);
        EXPECT_EQ(splitter.GetPending(), "");
    }
}

// The name becomes part of the test's name, so it must be unique and consist of letters and
// digits. An empty pending string means that the last chunk ended with a finished line.
struct SplitCase {
    const char* name;
    std::vector<std::string> chunks;
    std::vector<std::string> lines;
    std::string pending;
};

class OutputLineSplitterCases : public testing::TestWithParam<SplitCase> {};

TEST_P(OutputLineSplitterCases, CutsChunksIntoLines) {
    COutputLineSplitter splitter;
    EXPECT_EQ(FeedAll(splitter, GetParam().chunks), GetParam().lines);
    EXPECT_EQ(splitter.GetPending(), GetParam().pending);
}

// The limit for one line is 510 characters, so 600 without a line end come out as 510 with 90
// carried over. Exactly 510 followed by CR LF must give one line and no empty one after it.
const std::string k600(600, 'x');
const std::string k510(510, 'y');

// An LF right after a CR belongs to the same line end, even when the chunk ends between them or an
// empty chunk comes in between; two CRs or two LFs do enclose an empty line. In the NUL case the s
// suffix keeps the bytes behind the NUL in the string. The splitter drops them, CR included, so
// the carried "ab" joins the next chunk's "e" to give "abe".
INSTANTIATE_TEST_SUITE_P(
    Table, OutputLineSplitterCases,
    testing::Values(SplitCase{"CarriageReturns", {"a\rb\r"}, {"a", "b"}, ""},
                    SplitCase{"CrLfPairs", {"a\r\nb\r\n"}, {"a", "b"}, ""},
                    SplitCase{"LineFeedsOnly", {"a\nb\n"}, {"a", "b"}, ""},
                    SplitCase{"CrLfPairSplitAcrossChunks", {"a\r", "\nb\r"}, {"a", "b"}, ""},
                    SplitCase{"PairSplitByAnEmptyChunk", {"a\r", "", "\nb\n"}, {"a", "b"}, ""},
                    SplitCase{"EmptyLineBetweenCarriageReturns", {"a\r\rb\r"}, {"a", "", "b"}, ""},
                    SplitCase{"EmptyLineBetweenLineFeeds", {"a\n\nb\n"}, {"a", "", "b"}, ""},
                    SplitCase{"EmptyLineAfterCrLf", {"a\r\n\r\n"}, {"a", ""}, ""},
                    SplitCase{"LineSplitAcrossReads",
                              {"frame=  100 fps= 25 time=", "4.00 bitrate=1.0kbits/s\r"},
                              {"frame=  100 fps= 25 time=4.00 bitrate=1.0kbits/s"},
                              ""},
                    SplitCase{"TwoProgressLinesInOneRead",
                              {"frame=1 time=1.00 bitrate=1\rframe=2 time=2.00 bitrate=1\rframe=3"},
                              {"frame=1 time=1.00 bitrate=1", "frame=2 time=2.00 bitrate=1"},
                              "frame=3"},
                    SplitCase{"TextWithoutEndIsCarried", {"abc"}, {}, "abc"},
                    SplitCase{"LongTextWithoutEndIsGivenOutAtTheLimit",
                              {k600},
                              {k600.substr(0, 510)},
                              k600.substr(510)},
                    SplitCase{"LongTextOverTwoReads",
                              {k600.substr(0, 511), k600.substr(511) + "\r"},
                              {k600.substr(0, 510), k600.substr(510)},
                              ""},
                    SplitCase{"LineOfExactlyTheLimitIsOneLine", {k510 + "\r\n"}, {k510}, ""},
                    SplitCase{"ChunkEndsAtItsFirstNul", {"ab\0cd\r"s, "e\r"}, {"abe"}, ""}),
    [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

TEST(OutputLineSplitter, FlushGivesOutTheCarriedTextOnce) {
    COutputLineSplitter splitter;
    std::vector<std::string> lines;
    splitter.Feed("done\rfatal: no line end", lines);
    splitter.Flush(lines);
    // The second Flush finds nothing carried and must not add an empty line.
    splitter.Flush(lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"done", "fatal: no line end"}));
    EXPECT_EQ(splitter.GetPending(), "");
}

TEST(OutputLineSplitter, ResetForgetsCarriedTextAndAPendingPair) {
    COutputLineSplitter splitter;
    std::vector<std::string> lines;
    splitter.Feed("a\rleft over", lines);
    splitter.Reset();
    // After the Reset this LF ends an empty line of its own. Were the old text still carried,
    // "left over" would come out here instead.
    splitter.Feed("\nb\r", lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "", "b"}));
}

} // namespace
