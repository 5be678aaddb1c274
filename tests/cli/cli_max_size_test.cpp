// --max-size of brimvale-cli: read alike by convert, batch and command, a malformed size a usage
// error, a limit that cannot be met refused before ffmpeg starts, one that can be met met.
#include "cli_fixture.h"
#include "support/test_support.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using testsupport::RunResult;

class BrimvaleCliMaxSize : public CliWithClipTest {};

TEST_F(BrimvaleCliMaxSize, RefusalsComeBeforeAnythingRuns) {
    // Status 2 is for a size that cannot be read, 12 for one that is read but cannot be met. 20k
    // over the ten-second clip is 16 kbit/s for picture and sound, and 10k is 8 kbit/s for sound
    // alone. The FLAC and PNG profiles are refused even at 25M, so there the profile is the reason
    // and not the number.
    const struct {
        const char* command;
        const char* profile;
        const char* size;
        int nExit;
        const char* line;
    } cases[] = {
        {"convert", "MP4 H.264", "25 Mo", 2, "--max-size: a size is a number"},
        {"batch", "MP4 H.264", "1,5M", 2, "--max-size: a size is a number"},
        {"convert", "MP4 H.264", "20k", 12, "20 kB is too small for 0:10 of "},
        {"command", "MP4 H.264", "20k", 12, ", or choose a smaller picture profile"},
        {"convert", "MP3 audio 192 kbit/s", "10k", 12, "10 kB is too small for 0:10 of sound"},
        {"convert", "FLAC audio (lossless)", "25M", 12, "cannot be fitted in a size"},
        {"batch", "PNG picture (first frame)", "25M", 12, "cannot be fitted in a size"},
    };
    for (const auto& c : cases) {
        const RunResult result =
            Cli({c.command, "--profile", c.profile, "--max-size", c.size, m_media.File("ten.mkv")});
        EXPECT_EQ(result.exitCode, c.nExit) << c.command << " " << c.size << ": " << result.output;
        EXPECT_NE(result.output.find(c.line), std::string::npos) << result.output;
    }
    // No case names an output, so anything written would get a proposed name beside the source and
    // show up in this listing.
    EXPECT_EQ(testsupport::FileNamesIn(m_media.Path()), std::set<std::string>{"ten.mkv"});
}

TEST_F(BrimvaleCliMaxSize, TheLimitReachesTheConverterInBytes) {
    const RunResult result = Cli({"command", "--args", "--profile", "MP4 H.264", "--max-size",
                                  "2MiB", m_media.File("ten.mkv")});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // --args prints one argument per line, so the newlines on both sides make this match whole
    // arguments: 2 * 1024 * 1024 = 2097152, and 20971520 would not pass.
    EXPECT_NE(result.output.find("\n-max_size\n2097152\n"), std::string::npos) << result.output;
    // The dry run shows the convert line batch would use, and there the size stays as the user
    // typed it, 25M; only the converter's own arguments hold bytes.
    const RunResult dryRun = Cli({"batch", "--dry-run", "--profile", "MP4 H.264", "--max-size",
                                  "25M", m_media.File("ten.mkv")});
    EXPECT_NE(dryRun.output.find(" convert --profile 'MP4 H.264' --max-size 25M "),
              std::string::npos)
        << dryRun.output;
}

// With automatic quality too, the limit sets the quality: no samples are made, and no chosen
// quality is claimed.
TEST_F(BrimvaleCliMaxSize, ConvertMeetsTheLimit) {
    for (const bool bAutoQuality : {false, true}) {
        const std::string output = m_media.File("small.mp4");
        std::vector<std::string> args = {"convert", "--profile", "MP4 H.264", "--max-size", "400k"};
        if (bAutoQuality) {
            args.insert(args.end(), {"--quality", "auto"});
        }
        args.insert(args.end(), {m_media.File("ten.mkv"), output});
        const RunResult result = Cli(args);
        ASSERT_EQ(result.exitCode, 0) << result.output;
        // k is a decimal thousand, so 400k allows 400,000 bytes and not 409,600. For ten seconds
        // that is 320 kbit/s, shared by picture and sound.
        EXPECT_LE(std::filesystem::file_size(output), 400000u);
        EXPECT_EQ(result.output.find("crf"), std::string::npos) << result.output;
        // The second pass needs the same name free. A file left from the first would send the new
        // output to another name, and the size check would measure the old file.
        std::filesystem::remove(output);
    }
}

} // namespace
