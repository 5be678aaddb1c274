// The convert program end to end, with the real ffmpeg on small lavfi fixtures.
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using testsupport::ChildrenOf;
using testsupport::TempDir;

// Runs the real convert binary as a child process and judges it from outside: by its exit code, by
// its stdout and stderr read as one text, and by the files left in a temporary folder. Runs that
// simply finish go through testsupport::Run. Runs that are stopped midway go through ConvertChild,
// and most of them use StartSlowRun to hold back the signal until ffmpeg reports progress. The
// order after a stop matters: a test waits for convert first and then looks for ffmpeg and
// leftover files, because the cleanup must be complete by the time convert exits.
const std::string CONVERT = BRIMVALE_CONVERT;

// convert running in its own process group, as the engine starts it, with stdout and stderr on
// one pipe and stdin on /dev/null.
class ConvertChild : public testsupport::ChildProcess {
public:
    ~ConvertChild() {
        if (m_parent > 0) {
            KillParent();
        }
    }

    bool Start(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
        return ChildProcess::Start(Argv(args), {.env = env, .bOwnProcessGroup = true});
    }

    // Starts convert from a stand-in parent process that lives until KillParent. The caller
    // must be a subreaper to wait for convert afterwards.
    bool StartFromParent(const std::vector<std::string>& args) {
        int fds[2];
        int pidPipe[2];
        if (pipe2(fds, O_CLOEXEC) != 0 || pipe(pidPipe) != 0) {
            return false;
        }
        m_parent = fork();
        if (m_parent == 0) {
            const pid_t pid = testsupport::Spawn(Argv(args), fds[1], {.bOwnProcessGroup = true});
            [[maybe_unused]] const ssize_t n = write(pidPipe[1], &pid, sizeof pid);
            pause();
            _exit(0);
        }
        close(fds[1]);
        close(pidPipe[1]);
        pid_t pid = -1;
        // End of file or a short read means that no pid arrived. Attach then gets -1 and the
        // caller gets false.
        const bool bRead = read(pidPipe[0], &pid, sizeof pid) == sizeof pid;
        close(pidPipe[0]);
        Attach(bRead ? pid : -1, fds[0], true);
        return bRead && pid > 0;
    }

    void KillParent() {
        kill(m_parent, SIGKILL);
        waitpid(m_parent, nullptr, 0);
        m_parent = -1;
    }

private:
    static std::vector<std::string> Argv(const std::vector<std::string>& args) {
        std::vector<std::string> argv{CONVERT};
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }

    pid_t m_parent = -1;
};

// A zombie keeps its /proc entry until it is waited for, so false means the process has ended and
// has been reaped too.
bool ProcessExists(pid_t pid) {
    return std::filesystem::exists("/proc/" + std::to_string(pid));
}

bool HasPartialFile(const std::string& folder) {
    return !testsupport::PartialFilesIn(folder).empty();
}

// Each test gets a fresh folder holding one short source. m_output is only a name at first; a test
// that needs an older file there writes it itself.
class ConvertProgramTest : public testing::Test {
protected:
    void SetUp() override {
        m_source = m_dir.File("source.mp4");
        ASSERT_TRUE(testsupport::MakeVideoWithAudio(m_source));
        m_output = m_dir.File("out.mp4");
    }

    // Starts a run that takes about twenty seconds (-re reads at the source's own pace) and
    // returns once ffmpeg reports progress, with ffmpeg's pid.
    pid_t StartSlowRun(ConvertChild& child, bool bFromParent = false) {
        // The checks in this function are EXPECTs because gtest's ASSERT macros can't be used in a
        // function that returns a value. Callers must therefore check the returned pid, which is
        // -1 if convert has no child.
        const std::string longSource = m_dir.File("long.mp4");
        EXPECT_TRUE(testsupport::MakeLongVideoWithAudio(longSource, 20.0));
        // With the short source gone, long.mp4 is the only name the folder may show, both during
        // the run and after the stop.
        std::filesystem::remove(m_source);
        m_source = longSource;
        const std::vector<std::string> args{"-re",   "-i", m_source, "-vcodec",
                                            "mpeg4", "-y", m_output};
        EXPECT_TRUE(bFromParent ? child.StartFromParent(args) : child.Start(args));
        EXPECT_TRUE(child.ReadUntil("time=")) << child.Output();
        const std::vector<pid_t> children = ChildrenOf(child.Pid());
        EXPECT_EQ(children.size(), 1u);
        // The unnamed temporary file is in no folder's list.
        EXPECT_EQ(testsupport::FileNamesIn(m_dir.Path()), std::set<std::string>{"long.mp4"});
        return children.empty() ? -1 : children.front();
    }

    TempDir m_dir;
    std::string m_source;
    std::string m_output;
};

TEST(ConvertCommandLineTest, DryRunPrintsTheFfmpegArgumentsOnePerLine) {
    // Options keep their order under ffmpeg's current names, for example -ab 128k becomes -b:a
    // 128k. The exception is -s 320*240, which turns into the filter scale=320:240 behind the
    // rest. The temporary name shows a literal <pid>, so the text is the same on every run.
    const auto result = testsupport::Run({CONVERT,   "--dry-run",
                                          "-i",      "/videos/my clip.mpg",
                                          "-ab",     "128k",
                                          "-ac",     "2",
                                          "-ar",     "44100",
                                          "-acodec", "aac",
                                          "-b",      "768k",
                                          "-vcodec", "mpeg4",
                                          "-r",      "25.000",
                                          "-aspect", "320:240",
                                          "-s",      "320*240",
                                          "-f",      "mp4",
                                          "-y",      "/out/my clip.mp4"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "ffmpeg\n-hide_banner\n-stats\n-protocol_whitelist\nfile\n-i\n"
                             "file:/videos/my clip.mpg\n-b:a\n128k\n-ac\n2\n-ar\n44100\n-c:a\naac\n"
                             "-b:v\n768k\n-c:v\nmpeg4\n-r\n25.000\n-aspect\n320:240\n-f\nmp4\n-y\n"
                             "-vf\nscale=320:240\nfile:/out/.my clip.partial-<pid>.mp4\n");
}

TEST(ConvertCommandLineTest, BadArgumentsAreRefusedWithAMessage) {
    TempDir dir;
    const auto result =
        testsupport::Run({CONVERT, "-i", dir.File("in.mp4"), "-s", "big", "-y", dir.File("o.mp4")});
    // in.mp4 was never made, yet the message is about the frame size: the arguments are judged
    // before the source is missed.
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.output.find("convert: malformed frame size 'big' for -s"), std::string::npos)
        << result.output;
    EXPECT_TRUE(testsupport::FileNamesIn(dir.Path()).empty());

    const auto help = testsupport::Run({CONVERT, "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("Usage: convert"), std::string::npos);
}

TEST_F(ConvertProgramTest, SuccessPutsTheFinishedFileBesideAnOlderOneAndSaysWhere) {
    testsupport::WriteTextFile(m_output, "an older file of that name");
    const auto result =
        testsupport::Run({CONVERT,    "-i",      m_source,    "-ab",     "0",          "-acodec",
                          "aac",      "-b",      "0",         "-vcodec", "mpeg4",      "-sameq",
                          "-s",       "320*180", "-padtop",   "30",      "-padbottom", "30",
                          "-padleft", "0",       "-padright", "0",       "-padcolor",  "000000",
                          "-vol",     "128",     "-f",        "mp4",     "-y",         m_output});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("frame="), std::string::npos);
    EXPECT_NE(result.output.find("time="), std::string::npos);
    // Even with -y the older out.mp4 stays as it was, and the new file takes the next free name,
    // out(1).mp4. A caller can't foresee that name, so the last output line has to tell it.
    EXPECT_EQ(testsupport::FileNamesIn(m_dir.Path()),
              (std::set<std::string>{"source.mp4", "out.mp4", "out(1).mp4"}));
    EXPECT_EQ(testsupport::ReadTextFile(m_output), "an older file of that name");
    EXPECT_TRUE(result.output.ends_with("convert-output: " + m_dir.File("out(1).mp4") + "\n"))
        << result.output;
    const auto probe = testsupport::Run({"ffprobe", "-v", "error", "-select_streams", "v",
                                         "-show_entries", "stream=codec_name,width,height", "-of",
                                         "csv=p=0", m_dir.File("out(1).mp4")});
    // The picture is scaled to 320x180, and 30 rows of padding above and below make 180 + 30 + 30
    // = 240.
    EXPECT_EQ(probe.output, "mpeg4,320,240\n");
}

TEST_F(ConvertProgramTest, AFailedRunLeavesNoFileAndKeepsAnOlderOne) {
    const std::vector<std::vector<std::string>> failures = {
        {"-vcodec", "nosuchencoder"},
        {"-vf", "nosuchfilter"},
        {"-s", "320*240", "-croptop", "8", "-f", "nosuchformat"},
    };
    for (const auto& options : failures) {
        for (const bool bOlderFile : {false, true}) {
            // The previous round may have left its "older" file here, which would spoil the check
            // that a failed run creates nothing.
            std::filesystem::remove(m_output);
            if (bOlderFile) {
                testsupport::WriteTextFile(m_output, "older");
            }
            std::vector<std::string> argv{CONVERT, "-i", m_source};
            argv.insert(argv.end(), options.begin(), options.end());
            argv.insert(argv.end(), {"-y", m_output});
            const auto result = testsupport::Run(argv);
            EXPECT_NE(result.exitCode, 0) << options.front() << "\n" << result.output;
            EXPECT_FALSE(HasPartialFile(m_dir.Path())) << options.front();
            if (bOlderFile) {
                EXPECT_EQ(testsupport::ReadTextFile(m_output), "older") << options.front();
            } else {
                EXPECT_FALSE(std::filesystem::exists(m_output)) << options.front();
            }
        }
    }
}

TEST_F(ConvertProgramTest, PlaylistsAndConcatNamesAreNotFollowed) {
    const std::string segment = m_dir.File("seg.ts");
    ASSERT_TRUE(
        testsupport::MakeMediaFixture({"-i", m_source, "-c", "copy", "-f", "mpegts"}, segment));
    // The segment is a real, playable file, so a failure below can't be put down to missing media.
    // holiday.avi holds the same playlist text under a video's name, which shows that the file's
    // extension doesn't decide.
    const std::string playlist =
        "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\n" + segment + "\n#EXT-X-ENDLIST\n";
    testsupport::WriteTextFile(m_dir.File("list.m3u8"), playlist);
    testsupport::WriteTextFile(m_dir.File("holiday.avi"), playlist);
    testsupport::WriteTextFile(m_dir.File("list.ffconcat"), "ffconcat version 1.0\nfile seg.ts\n");
    const std::vector<std::string> inputs = {
        "concat:" + m_source + "|" + segment,
        m_dir.File("list.m3u8"),
        m_dir.File("holiday.avi"),
        m_dir.File("list.ffconcat"),
    };
    for (const auto& input : inputs) {
        const auto result = testsupport::Run({CONVERT, "-i", input, "-y", m_output});
        EXPECT_NE(result.exitCode, 0) << input << "\n" << result.output;
        EXPECT_FALSE(std::filesystem::exists(m_output)) << input;
        EXPECT_FALSE(HasPartialFile(m_dir.Path())) << input;
    }
}

TEST_F(ConvertProgramTest, MissingFfmpegExits127WithAMessage) {
    const std::string notProgram = m_dir.File("ffmpeg");
    testsupport::WriteTextFile(notProgram, "not a program");
    // The cases are a path that doesn't exist, a file that is no program, and a PATH search that
    // meets a missing folder and then that same file. In each, convert must exit with 127, the
    // shell's code for a command not found.
    const std::vector<std::vector<std::string>> environments = {
        {"BRIMVALE_FFMPEG=/nonexistent"},
        {"BRIMVALE_FFMPEG=" + notProgram},
        {"BRIMVALE_FFMPEG", "PATH=/nonexistent:" + m_dir.Path()},
    };
    for (const auto& env : environments) {
        ConvertChild child;
        ASSERT_TRUE(child.Start({"-i", m_source, "-y", m_output}, env));
        EXPECT_EQ(child.Wait(), 127) << env.front();
        EXPECT_NE(child.Output().find("convert: ffmpeg not found"), std::string::npos)
            << child.Output();
        EXPECT_FALSE(std::filesystem::exists(m_output));
    }
}

struct StopCase {
    const char* name;
    int nSignal;
    bool bWholeGroup; // as the engine stops it, or convert alone
    int nExitCode;
};

class ConvertStopTest : public ConvertProgramTest, public testing::WithParamInterface<StopCase> {};

TEST_P(ConvertStopTest, AStopEndsFfmpegAndLeavesNoFile) {
    ConvertChild child;
    const pid_t ffmpeg = StartSlowRun(child);
    ASSERT_GT(ffmpeg, 0);
    // A negative pid addresses the whole process group, whose id is convert's pid because Start
    // gave it a group of its own. In that case ffmpeg gets the signal directly; otherwise convert
    // alone gets it and has to end ffmpeg itself.
    kill(GetParam().bWholeGroup ? -child.Pid() : child.Pid(), GetParam().nSignal);
    EXPECT_EQ(child.Wait(), GetParam().nExitCode) << child.Output();
    EXPECT_FALSE(ProcessExists(ffmpeg));
    EXPECT_EQ(testsupport::FileNamesIn(m_dir.Path()), std::set<std::string>{"long.mp4"});
}

// The exit codes are 128 plus the signal's number: 128 + 15 = 143 for SIGTERM and 128 + 2 = 130
// for SIGINT.
INSTANTIATE_TEST_SUITE_P(Signals, ConvertStopTest,
                         testing::Values(StopCase{"TermToTheGroup", SIGTERM, true, 143},
                                         StopCase{"TermToConvert", SIGTERM, false, 143},
                                         StopCase{"IntToConvert", SIGINT, false, 130}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConvertProgramTest, KillingConvertEndsFfmpegToo) {
    // As the subreaper, this test inherits the orphaned ffmpeg and can see how it ended.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    ConvertChild child;
    const pid_t ffmpeg = StartSlowRun(child);
    ASSERT_GT(ffmpeg, 0);
    // SIGKILL can't be caught, so convert gets no chance to stop ffmpeg or clean up.
    kill(child.Pid(), SIGKILL);
    EXPECT_EQ(child.Wait(), 128 + SIGKILL);
    int nStatus = 0;
    // This works only after convert's death, when ffmpeg has passed to this process; before that
    // it is no child of the test and waitpid would fail.
    EXPECT_EQ(waitpid(ffmpeg, &nStatus, 0), ffmpeg);
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    EXPECT_TRUE(WIFSIGNALED(nStatus) && WTERMSIG(nStatus) == SIGKILL);
    EXPECT_FALSE(std::filesystem::exists(m_output));
}

TEST_F(ConvertProgramTest, ConvertStopsAndCleansUpWhenItsParentDies) {
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    ConvertChild child;
    const pid_t ffmpeg = StartSlowRun(child, true);
    ASSERT_GT(ffmpeg, 0);
    // The test sends convert no signal here. Convert has to notice the loss of its parent and end
    // with 143, as after a SIGTERM.
    child.KillParent();
    EXPECT_EQ(child.Wait(), 143) << child.Output();
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    EXPECT_FALSE(ProcessExists(ffmpeg));
    EXPECT_EQ(testsupport::FileNamesIn(m_dir.Path()), std::set<std::string>{"long.mp4"});
}

TEST_F(ConvertProgramTest, AnFfmpegThatIgnoresTheStopIsKilled) {
    // The stand-in creates its output, says so, and then waits on with stop signals ignored.
    // The temporary file is named here, as on file systems without unnamed files.
    ConvertChild child;
    ASSERT_TRUE(child.Start({"-i", m_source, "-y", m_output},
                            {"BRIMVALE_FFMPEG=" BRIMVALE_FAKE_CONVERTER,
                             "FAKE_CONVERTER_STUBBORN_FFMPEG=1", "BRIMVALE_NAMED_TEMPORARY=1"}));
    ASSERT_TRUE(child.ReadUntil("ready")) << child.Output();
    // Without a file on disk before the stop, the last check of the folder would prove nothing.
    ASSERT_TRUE(HasPartialFile(m_dir.Path()));
    const std::vector<pid_t> children = ChildrenOf(child.Pid());
    ASSERT_EQ(children.size(), 1u);
    kill(child.Pid(), SIGTERM);
    // The code is still that of a SIGTERM, although ffmpeg had to be ended by force.
    EXPECT_EQ(child.Wait(), 143);
    EXPECT_FALSE(ProcessExists(children.front()));
    EXPECT_EQ(testsupport::FileNamesIn(m_dir.Path()), std::set<std::string>{"source.mp4"});
}

} // namespace
