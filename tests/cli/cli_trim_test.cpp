// --start, --end and --duration of brimvale-cli: read in one way by convert, batch and command,
// a malformed time a usage error, a part outside the source refused before ffmpeg starts.
#include "cli_fixture.h"
#include "support/test_support.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

using testsupport::RunResult;

// Adds nothing to CliWithClipTest but a suite name of its own. Cli(), m_env and the m_media folder
// with ten.mkv are inherited.
class BrimvaleCliTrim : public CliWithClipTest {};

TEST_F(BrimvaleCliTrim, MalformedTimesAndEmptyPartsAreUsageErrors) {
    // The last two rows are well-formed times that leave no part: start 5 with end 0:03 runs
    // backwards, and start 5 with duration 0 gives the end 5 + 0 = 5, which is not after the
    // start. Both are printed back as m:ss.
    const struct {
        std::vector<std::string> trim;
        std::string message;
    } cases[] = {
        {{"--start"}, "--start takes a time in seconds (90, 12.5) or [h:]mm:ss[.ms]"},
        {{"--start", "abc"},
         "--start takes a time in seconds (90, 12.5) or [h:]mm:ss[.ms] (1:30, "
         "0:01:30.250), not 'abc'"},
        {{"--start", "1,5"}, "--start takes a time in seconds (90, 12.5)"},
        {{"--end", "1:60"}, "--end takes a time"},
        {{"--duration", "-1"}, "--duration takes a time"},
        {{"--end", "5", "--duration", "2"}, "--end and --duration cannot be given together"},
        {{"--start", "5", "--end", "0:03"},
         "the part to convert ends at 0:03, not after its start at 0:05"},
        {{"--start", "5", "--duration", "0"},
         "the part to convert ends at 0:05, not after its start at 0:05"},
    };
    // A decimal comma is no decimal point under a German locale either.
    m_env.Set("LC_ALL", "de_DE.UTF-8");
    for (const char* command : {"convert", "batch", "command"}) {
        for (const auto& c : cases) {
            // The source goes last, so in the row with a bare --start the word after that option
            // is the clip's path. The row's message therefore stops before the "not '...'" piece.
            std::vector<std::string> args = {command, "--profile", "MP4 H.264"};
            args.insert(args.end(), c.trim.begin(), c.trim.end());
            args.push_back(m_media.File("ten.mkv"));
            const RunResult result = Cli(args);
            EXPECT_EQ(result.exitCode, 2) << command << " " << c.message << ": " << result.output;
            // With the program's name put in front, the message has to begin right after it.
            // Several rows give only the start of the sentence.
            EXPECT_NE(result.output.find("brimvale-cli: " + c.message), std::string::npos)
                << command << ": " << result.output;
        }
    }
    // Three commands times eight rows make 24 runs, and none may leave a file beside the clip.
    EXPECT_EQ(testsupport::FileNamesIn(m_media.Path()), std::set<std::string>{"ten.mkv"});
}

TEST_F(BrimvaleCliTrim, APartPastTheSourcesEndIsRefusedBeforeFfmpegStarts) {
    for (const char* command : {"convert", "command"}) {
        const RunResult result =
            Cli({command, "--profile", "MP4 H.264", "--start", "0:12", m_media.File("ten.mkv")});
        // The time 0:12 is well formed, so only a look at the source can refuse it, yet the status
        // is 2 as for a usage error. Matching from the first character also proves that no
        // converter output came before the message.
        EXPECT_EQ(result.exitCode, 2) << result.output;
        // The source's length as the probe read it, to the millisecond.
        EXPECT_TRUE(result.output.starts_with(
            "brimvale-cli: the part to convert starts at 0:12, but the source ends at 0:10"))
            << result.output;
    }
    // In a batch it is that file's failure.
    const RunResult batch =
        Cli({"batch", "--profile", "MP4 H.264", "--start", "30", m_media.File("ten.mkv")});
    // Status 1 and not 2 here, since batch reports a failed file and not a wrong call.
    EXPECT_EQ(batch.exitCode, 1) << batch.output;
    EXPECT_NE(batch.output.find("the part to convert starts at 0:30, but the source ends at 0:10"),
              std::string::npos)
        << batch.output;
    EXPECT_EQ(testsupport::FileNamesIn(m_media.Path()), std::set<std::string>{"ten.mkv"});
}

TEST_F(BrimvaleCliTrim, ThePartReachesTheConverterAsASeekAndALength) {
    // The end is turned into a length: 7.5 - 3 = 4.5. As -ss stands before -i, ffmpeg seeks in the
    // input and counts the output from zero, so handing on 7.5 would give a part three seconds too
    // long.
    const RunResult result = Cli({"command", "--args", "--profile", "MP4 H.264", "--start", "0:03",
                                  "--end", "0:07.5", m_media.File("ten.mkv")});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("/convert\n-ss\n3\n-i\n" + m_media.File("ten.mkv") +
                                 "\n-t\n4.5\n-map_metadata\n0\n-map_chapters\n0\n"),
              std::string::npos)
        << result.output;
    // Batch hands the times on as they were typed, 1:00 and not 60. That start lies past the
    // clip's end, but the dry run is still expected to print the line.
    const RunResult dryRun = Cli({"batch", "--dry-run", "--profile", "MP4 H.264", "--start", "1:00",
                                  "--duration", "30", m_media.File("ten.mkv")});
    EXPECT_NE(dryRun.output.find(" convert --profile 'MP4 H.264' --start 1:00 --duration 30 "),
              std::string::npos)
        << dryRun.output;
}

TEST_F(BrimvaleCliTrim, ConvertWritesOnlyThePart) {
    const std::string output = m_media.File("part.mp4");
    const RunResult result = Cli({"convert", "--profile", "MP4 H.264", "--start", "2", "--duration",
                                  "3", m_media.File("ten.mkv"), output});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output.find("warning"), std::string::npos) << result.output;
    const RunResult probe = testsupport::Run(
        {"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", output});
    // A part can only end on a whole frame or audio packet, hence the tolerance. Output that is no
    // number reads as 0 and fails.
    EXPECT_NEAR(std::strtod(probe.output.c_str(), nullptr), 3.0, 0.05) << probe.output;
}

TEST_F(BrimvaleCliTrim, EachCommandsHelpDescribesThePart) {
    for (const char* command : {"convert", "batch", "command"}) {
        const RunResult help = Cli({command, "--help"});
        EXPECT_EQ(help.exitCode, 0);
        // The bar between --end and --duration tells the user that they exclude each other, the
        // rule that the first test checks.
        EXPECT_NE(help.output.find("[--start T] [--end T | --duration T]"), std::string::npos)
            << command;
    }
    EXPECT_NE(Cli({"convert", "--help"}).output.find("T: seconds (90, 12.5) or [h:]mm:ss[.ms]"),
              std::string::npos);
}

} // namespace
