// brimvale-cli batch end to end: many files through the engine at once, every one done, failed
// with its reason or skipped, and nothing half left.
#include "platform/shell_quote.h"
#include "support/scoped_env.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <sstream>

namespace {

using testsupport::TempDir;

const std::string kCli = std::string(BRIMVALE_BUILD_APP_DIR) + "/brimvale-cli";
const char* const kProfile = "MP4 H.264";

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

class BrimvaleCliBatch : public testing::Test {
protected:
    void SetUp() override {
        m_env.Set("XDG_CONFIG_HOME", m_home.File("config").c_str());
        m_env.Set("XDG_STATE_HOME", m_home.File("state").c_str());
        m_env.Set("BRIMVALE_APP_DIR", nullptr);
    }

    testsupport::RunResult Batch(std::vector<std::string> args) {
        args.insert(args.begin(), {kCli, "batch", "--profile", kProfile});
        return testsupport::Run(args);
    }

    ScopedEnv m_env;
    TempDir m_home;
    TempDir m_media;
};

// A folder with good files, a damaged one and a file of another kind, and two sources of one
// title going into one output folder.
TEST_F(BrimvaleCliBatch, EveryFileIsDoneFailedOrSkippedAndNothingIsLeftHalf) {
    std::filesystem::create_directories(m_media.File("in/more"));
    std::filesystem::create_directories(m_media.File("out"));
    ASSERT_TRUE(testsupport::MakeVideoWithAudio(m_media.File("in/a.mkv"), 1.0));
    ASSERT_TRUE(testsupport::MakeVideoWithAudio(m_media.File("in/b.mkv"), 1.0));
    ASSERT_TRUE(testsupport::MakeVideoWithAudio(m_media.File("in/more/a.mkv"), 1.0));
    testsupport::WriteTextFile(m_media.File("in/broken.mkv"), std::string(5000, 'x'));
    testsupport::WriteTextFile(m_media.File("in/notes.txt"), "notes");
    const auto before = testsupport::FileNamesIn(m_media.File("in"));

    const auto result =
        Batch({"--recursive", "--json", "--output-dir", m_media.File("out"), m_media.File("in")});
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_EQ(testsupport::FileNamesIn(m_media.File("out")),
              (std::set<std::string>{"a.mp4", "a_converted.mp4", "b.mp4"}));
    EXPECT_EQ(testsupport::FileNamesIn(m_media.File("in")), before);
    EXPECT_EQ(testsupport::CountProcessesMentioning(m_media.Path()), 0);
    for (const char* line : {"failed: ", "skipped: ", "3 done, 1 failed, 1 skipped"}) {
        EXPECT_NE(result.output.find(line), std::string::npos) << line << "\n" << result.output;
    }
    EXPECT_NE(result.output.find("{\"source\":\"" + m_media.File("in/broken.mkv") +
                                 "\",\"output\":\"\",\"status\":\"failed\",\"reason\":\""),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("\"status\":\"skipped\""), std::string::npos);
}

// The commands a dry run prints run exactly the batch's conversions when pasted into a shell.
TEST_F(BrimvaleCliBatch, ADryRunPrintsShellCommandsAndRunsNothing) {
    const std::string source = m_media.File("it's $(touch pwned) `x`.mkv");
    ASSERT_TRUE(testsupport::MakeVideoWithAudio(source, 1.0));
    const auto result = Batch({"--dry-run", m_media.Path()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::vector<std::string> lines = Lines(result.output);
    ASSERT_EQ(lines.size(), 1u) << result.output;
    const auto echoed = testsupport::Run(
        {"sh", "-c", "printf '%s\\n' " + lines[0].substr(lines[0].find(' ') + 1)}, m_media.Path());
    EXPECT_EQ(Lines(echoed.output),
              (std::vector<std::string>{"convert", "--profile", kProfile, source,
                                        m_media.File("it's $(touch pwned) `x`.mp4")}));
    EXPECT_EQ(testsupport::FileNamesIn(m_media.Path()),
              std::set<std::string>{"it's $(touch pwned) `x`.mkv"});
}

// Automatic quality reaches each file's command, as for a single conversion.
TEST_F(BrimvaleCliBatch, ADryRunKeepsTheQualityChoice) {
    ASSERT_TRUE(testsupport::MakeVideoWithAudio(m_media.File("a.mkv"), 1.0));
    const auto result = Batch({"--quality", "auto", "--dry-run", m_media.Path()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find(" convert --profile '" + std::string(kProfile) +
                                 "' --quality auto " + m_media.File("a.mkv") + " "),
              std::string::npos)
        << result.output;
    const auto plain = Batch({"--dry-run", m_media.Path()});
    EXPECT_EQ(plain.output.find("--quality"), std::string::npos) << plain.output;
}

TEST_F(BrimvaleCliBatch, CtrlCStopsEveryRunAndLeavesNoHalfFile) {
    for (const char* name : {"one.mkv", "two.mkv", "three.mkv"}) {
        ASSERT_TRUE(testsupport::MakeLongVideoWithAudio(m_media.File(name), 60.0));
    }
    const auto before = testsupport::FileNamesIn(m_media.Path());
    testsupport::ChildProcess cli;
    ASSERT_TRUE(cli.Start(
        {kCli, "batch", "--profile", "MP4 H.264 1080p (AAC)", "--jobs", "2", m_media.Path()}));
    ASSERT_TRUE(cli.ReadUntil(" elapsed")) << cli.Output();
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] { return testsupport::CountProcessesMentioning(m_media.Path()) >= 4; }));
    kill(cli.Pid(), SIGINT);
    EXPECT_EQ(cli.Wait(), 130) << cli.Output();
    EXPECT_EQ(testsupport::CountProcessesMentioning(m_media.Path()), 0);
    EXPECT_EQ(testsupport::FileNamesIn(m_media.Path()), before);
    EXPECT_NE(cli.Output().find("stopped"), std::string::npos) << cli.Output();
}

TEST_F(BrimvaleCliBatch, BadRequestsAreRefused) {
    const struct {
        std::vector<std::string> args;
        int nStatus;
    } cases[] = {
        {{kCli, "batch", m_media.Path()}, 2},
        {{kCli, "batch", "--profile", kProfile}, 2},
        {{kCli, "batch", "--profile", "No such", m_media.Path()}, 3},
        {{kCli, "batch", "--profile", kProfile, "--jobs", "0", m_media.Path()}, 2},
        {{kCli, "batch", "--profile", kProfile, "--output-dir", m_media.File("gone"),
          m_media.Path()},
         2},
        {{kCli, "batch", "--profile", kProfile, "--quality", "high", m_media.Path()}, 2},
        {{kCli, "batch", "--profile", "MP3 audio 192 kbit/s", "--quality", "auto", m_media.Path()},
         2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(testsupport::Run(c.args).exitCode, c.nStatus) << c.args.back();
    }
}

} // namespace
