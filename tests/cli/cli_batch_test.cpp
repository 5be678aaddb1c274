// brimvale-cli batch end to end: many files through the engine at once, every one done, failed
// with its reason or skipped, and nothing half left.
#include "platform/shell_quote.h"
#include "support/scoped_env.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <set>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::TempDir;

const std::string kCli = std::string(BRIMVALE_BUILD_APP_DIR) + "/brimvale-cli";
const char* const kProfile = "MP4 H.264";

// getline drops the line ends, and a final newline adds no empty line, so the result can be
// compared whole.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// GoogleTest builds this object anew for each test, so the folders are made per test. Config and
// state live apart from m_media because the tests compare the names in m_media with what they put
// there.
class BrimvaleCliBatch : public testing::Test {
protected:
    void SetUp() override {
        m_env.Set("XDG_CONFIG_HOME", m_home.File("config").c_str());
        m_env.Set("XDG_STATE_HOME", m_home.File("state").c_str());
        m_env.Set("BRIMVALE_APP_DIR", nullptr);
    }

    // Puts the program, the command and the profile before args, so a test lists only what follows
    // them. It returns when the program has ended; tests that send a signal use a ChildProcess
    // instead.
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
    // Asks for a.mp4 in the output folder just as in/a.mkv does, so one of the two has to become
    // a_converted.mp4.
    ASSERT_TRUE(testsupport::MakeVideoWithAudio(m_media.File("in/more/a.mkv"), 1.0));
    // Named like a video but holding only letters, so it is tried and fails, while notes.txt is
    // skipped. With the three real videos that makes the totals "3 done, 1 failed, 1 skipped".
    testsupport::WriteTextFile(m_media.File("in/broken.mkv"), std::string(5000, 'x'));
    testsupport::WriteTextFile(m_media.File("in/notes.txt"), "notes");
    const auto before = testsupport::FileNamesIn(m_media.File("in"));

    const auto result =
        Batch({"--recursive", "--json", "--output-dir", m_media.File("out"), m_media.File("in")});
    // One failed file is enough for exit code 1, although three were converted.
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_EQ(testsupport::FileNamesIn(m_media.File("out")),
              (std::set<std::string>{"a.mp4", "a_converted.mp4", "b.mp4"}));
    EXPECT_EQ(testsupport::FileNamesIn(m_media.File("in")), before);
    EXPECT_EQ(testsupport::CountProcessesMentioning(m_media.Path()), 0);
    for (const char* line : {"failed: ", "skipped: ", "3 done, 1 failed, 1 skipped"}) {
        EXPECT_NE(result.output.find(line), std::string::npos) << line << "\n" << result.output;
    }
    // The record of a failed file has an empty output. The searched text ends at the opening quote
    // of the reason, so its wording is left free.
    EXPECT_NE(result.output.find("{\"source\":\"" + m_media.File("in/broken.mkv") +
                                 "\",\"output\":\"\",\"status\":\"failed\",\"reason\":\""),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("\"status\":\"skipped\""), std::string::npos);
}

// The commands a dry run prints run exactly the batch's conversions when pasted into a shell.
TEST_F(BrimvaleCliBatch, ADryRunPrintsShellCommandsAndRunsNothing) {
    // Unquoted, this name would be split at its space, and the shell would run touch and x out of
    // it.
    const std::string source = m_media.File("it's $(touch pwned) `x`.mkv");
    ASSERT_TRUE(testsupport::MakeVideoWithAudio(source, 1.0));
    const auto result = Batch({"--dry-run", m_media.Path()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::vector<std::string> lines = Lines(result.output);
    ASSERT_EQ(lines.size(), 1u) << result.output;
    // Drops everything up to the first space, which is the program, and lets a real shell parse
    // the rest as arguments of printf. The shell undoes the quoting and printf writes one argument
    // per line, so each can be compared with the word it should be.
    const auto echoed = testsupport::Run(
        {"sh", "-c", "printf '%s\\n' " + lines[0].substr(lines[0].find(' ') + 1)}, m_media.Path());
    EXPECT_EQ(Lines(echoed.output),
              (std::vector<std::string>{"convert", "--profile", kProfile, source,
                                        m_media.File("it's $(touch pwned) `x`.mp4")}));
    // Neither an output nor a file called pwned may appear: the dry run converted nothing, and the
    // shell ran nothing out of the name.
    EXPECT_EQ(testsupport::FileNamesIn(m_media.Path()),
              std::set<std::string>{"it's $(touch pwned) `x`.mkv"});
}

// Automatic quality reaches each file's command, as for a single conversion.
TEST_F(BrimvaleCliBatch, ADryRunKeepsTheQualityChoice) {
    ASSERT_TRUE(testsupport::MakeVideoWithAudio(m_media.File("a.mkv"), 1.0));
    const auto result = Batch({"--quality", "auto", "--dry-run", m_media.Path()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // The profile has spaces and must come in single quotes, while the path needs none and stands
    // bare.
    EXPECT_NE(result.output.find(" convert --profile '" + std::string(kProfile) +
                                 "' --quality auto " + m_media.File("a.mkv") + " "),
              std::string::npos)
        << result.output;
    // The same batch without the option shows that the quality above comes from the request and is
    // not added to every command.
    const auto plain = Batch({"--dry-run", m_media.Path()});
    EXPECT_EQ(plain.output.find("--quality"), std::string::npos) << plain.output;
}

// Interrupts a batch in the middle of its conversions. Three sources for two jobs leave one
// waiting its turn, and the stop has to end the running ones and keep that one from starting. The
// exit code 130 is the shell's convention of 128 plus the signal's number, 2 for SIGINT.
TEST_F(BrimvaleCliBatch, CtrlCStopsEveryRunAndLeavesNoHalfFile) {
    for (const char* name : {"one.mkv", "two.mkv", "three.mkv"}) {
        ASSERT_TRUE(testsupport::MakeLongVideoWithAudio(m_media.File(name), 60.0));
    }
    const auto before = testsupport::FileNamesIn(m_media.Path());
    testsupport::ChildProcess cli;
    ASSERT_TRUE(cli.Start(
        {kCli, "batch", "--profile", "MP4 H.264 1080p (AAC)", "--jobs", "2", m_media.Path()}));
    ASSERT_TRUE(cli.ReadUntil(" elapsed")) << cli.Output();
    // The progress line also appears while sources are still being read, as the next test relies
    // on, so it does not prove that a conversion runs. Waiting for the processes as well does.
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] { return testsupport::CountProcessesMentioning(m_media.Path()) >= 4; }));
    kill(cli.Pid(), SIGINT);
    EXPECT_EQ(cli.Wait(), 130) << cli.Output();
    EXPECT_EQ(testsupport::CountProcessesMentioning(m_media.Path()), 0);
    // The names must be the three sources exactly, so a leftover under any other name fails the
    // check.
    EXPECT_EQ(testsupport::FileNamesIn(m_media.Path()), before);
    EXPECT_NE(cli.Output().find("stopped"), std::string::npos) << cli.Output();
}

// A stop that comes while the sources are still being read ends the batch as stopped, never as
// a success; SIGHUP (the terminal closed) stops as SIGTERM does.
TEST_F(BrimvaleCliBatch, AStopWhileTheSourcesAreReadExits130) {
    // An MPEG stream padded with a terabyte of holes keeps the probe reading.
    const std::string slow = m_media.File("slow.mpg");
    ASSERT_TRUE(testsupport::MakeMediaFixture(
        {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=1", "-f", "mpeg"}, slow));
    // 1 << 40 is 1 099 511 627 776 bytes; the added part takes no disk blocks where the file
    // system keeps sparse files.
    std::filesystem::resize_file(slow, 1ULL << 40);
    for (const int nSignal : {SIGINT, SIGTERM, SIGHUP}) {
        testsupport::ChildProcess cli;
        ASSERT_TRUE(cli.Start({kCli, "batch", "--profile", kProfile, slow}));
        ASSERT_TRUE(cli.ReadUntil(" elapsed")) << cli.Output();
        kill(cli.Pid(), nSignal);
        // All three signals give 130, not 128 plus their own number, which would be 143 for
        // SIGTERM and 129 for SIGHUP.
        EXPECT_EQ(cli.Wait(), 130) << nSignal << "\n" << cli.Output();
        EXPECT_NE(cli.Output().find("stopped: " + slow + ": stopped"), std::string::npos)
            << cli.Output();
        // A stopped file has its own line but counts as neither done, failed nor skipped, so all
        // three totals stay 0.
        EXPECT_NE(cli.Output().find("0 done, 0 failed, 0 skipped, stopped"), std::string::npos)
            << cli.Output();
    }
    EXPECT_EQ(testsupport::FileNamesIn(m_media.Path()), std::set<std::string>{"slow.mpg"});
}

// Exit code 2 marks a request that is wrong in itself, and 3 a profile the program does not know.
// The command lines are written out in full because Batch would add the profile that the first
// case leaves out.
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

// What was asked is checked before anything runs: an empty name or an unknown option is a usage
// error with its line, never an abort, and never taken for a file.
TEST_F(BrimvaleCliBatch, EmptyNamesAndUnknownOptionsAreUsageErrors) {
    ASSERT_TRUE(testsupport::MakeVideoWithAudio(m_media.File("a.mkv"), 1.0));
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{""}, "a source name cannot be empty"},
        {{"--output-dir", "", m_media.File("a.mkv")},
         "--output-dir needs a folder, not an empty name"},
        {{"--frob", m_media.File("a.mkv")}, "unknown option '--frob'"},
        {{m_media.File("a.mkv"), "--jobs"}, "--jobs needs a value"},
    };
    for (const auto& c : cases) {
        const auto result = Batch(c.args);
        EXPECT_EQ(result.exitCode, 2) << result.output;
        // The program's name in front and the newline behind pin the message at both ends, so
        // extra words after it would fail the test.
        EXPECT_NE(result.output.find("brimvale-cli: " + c.message + "\n"), std::string::npos)
            << result.output;
        EXPECT_NE(result.output.find("Try 'brimvale-cli batch --help'."), std::string::npos)
            << result.output;
    }
    // Three of the four cases name a.mkv, a good source, so an a.mp4 here would mean that
    // something ran before the request was refused.
    EXPECT_EQ(testsupport::FileNamesIn(m_media.Path()), std::set<std::string>{"a.mkv"});
}

// A named source that is missing, a FIFO or a device is a failure with its real reason, beside
// the files that convert; the batch exits 1.
TEST_F(BrimvaleCliBatch, ANamedSourceThatIsNoFileFailsWithItsReason) {
    ASSERT_TRUE(testsupport::MakeVideoWithAudio(m_media.File("a.mkv"), 1.0));
    // Opening a FIFO to read blocks until a writer comes, and none does here: a batch that opened
    // it before checking its kind would hang.
    ASSERT_EQ(mkfifo(m_media.File("fifo.mkv").c_str(), 0600), 0);
    const struct {
        std::string path;
        std::string line;
    } cases[] = {
        {m_media.File("missing.mkv"), "failed: " + m_media.File("missing.mkv") +
                                          ": the source file " + m_media.File("missing.mkv") +
                                          " does not exist"},
        {m_media.File("fifo.mkv"), "failed: " + m_media.File("fifo.mkv") + ": " +
                                       m_media.File("fifo.mkv") + " is not a regular file"},
        {"/dev/null", "failed: /dev/null: /dev/null is not a regular file"},
    };
    for (const auto& c : cases) {
        // The bad source comes first, so the good one after it shows that a failure does not end
        // the batch.
        const auto result = Batch({c.path, m_media.File("a.mkv")});
        EXPECT_EQ(result.exitCode, 1) << result.output;
        const std::vector<std::string> lines = Lines(result.output);
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << result.output;
        EXPECT_NE(result.output.find("1 done, 1 failed, 0 skipped"), std::string::npos)
            << result.output;
        // Each case starts without the output of the one before, so an a.mp4 already there cannot
        // change its result.
        std::filesystem::remove(m_media.File("a.mp4"));
    }
}

// An output folder files cannot be made in is refused before anything runs, in the words the
// converter uses for one file; nothing is written anywhere else instead.
TEST_F(BrimvaleCliBatch, AnOutputFolderThatCannotBeWrittenIsRefused) {
    ASSERT_TRUE(testsupport::MakeVideoWithAudio(m_media.File("a.mkv"), 1.0));
    const std::string folder = m_media.File("ro");
    std::filesystem::create_directory(folder);
    // Permission bits do not hold root back, so mode 0555 would refuse nothing. A read-only mount
    // refuses root as well, but mounting can itself be forbidden, as in many containers, and then
    // the test is skipped.
    if (getuid() == 0) {
        if (mount("tmpfs", folder.c_str(), "tmpfs", MS_RDONLY, "size=1m") != 0) {
            GTEST_SKIP() << "a read-only tmpfs cannot be mounted here";
        }
    } else {
        chmod(folder.c_str(), 0555);
    }
    // Opens the folder again however the test body ends, before the fixture's members are
    // destroyed, so the temporary folder can be cleared. MNT_DETACH takes the mount away even
    // while something still uses it. Without root nothing was mounted: umount2 fails, its result
    // is ignored, and the chmod does the work.
    struct Unmount {
        std::string path;
        ~Unmount() {
            umount2(path.c_str(), MNT_DETACH);
            chmod(path.c_str(), 0755);
        }
    } unmount{folder};
    const auto result = Batch({"--output-dir", folder, m_media.File("a.mkv")});
    EXPECT_EQ(result.exitCode, 2) << result.output;
    // The system's words differ with the way the folder was closed: the mount gives EROFS, the
    // mode bits EACCES.
    const std::string reason = getuid() == 0 ? "Read-only file system" : "Permission denied";
    EXPECT_NE(result.output.find("brimvale-cli: the output folder " + folder +
                                 " cannot be written to (" + reason + ")\n"),
              std::string::npos)
        << result.output;
    // ro is the folder itself; an a.mp4 beside the source would mean that the batch had fallen
    // back to the source's own folder.
    EXPECT_EQ(testsupport::FileNamesIn(m_media.Path()), (std::set<std::string>{"a.mkv", "ro"}));
}

} // namespace
