/*
 * Drives CConvertProcess against a fake converter whose arguments script what it prints, which
 * result records it sends and how it ends. A test hands Launch the address of a CConvertTask,
 * waits for m_bFinished or ends the run itself, and then reads time, exit status and outcome from
 * that task. Two streams are kept apart: output lines feed m_dTime and the log, while result
 * records feed m_outcome. Where a test needs the fake to be running, it first waits for the fake's
 * pid file.
 */
#include "engine/convert_process.h"

#include "platform/simple_logger.h"
#include "support/scoped_env.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Long enough that a run only ends because the test ends it.
const char* const kForever = "600000";

// The program path goes in front as argv[0]. The vector is taken by value, so the insertion
// changes a copy and the table rows stay as they are.
std::vector<std::string> Fake(std::vector<std::string> args) {
    args.insert(args.begin(), BRIMVALE_FAKE_CONVERTER);
    return args;
}

using testsupport::WaitUntil;

// m_bFinished tells that the run's results are in, so exit code and outcome are read after it
// turns true. False means the wait ran out, which is why callers assert on it.
bool WaitFinished(const CConvertTask& task) {
    return WaitUntil([&] { return task.m_bFinished.load(); });
}

// Signal 0 delivers nothing and just checks that the pid exists. A zombie still has its entry and
// makes kill succeed, so true also means that the child has been reaped.
bool IsProcessGone(pid_t pid) {
    return kill(pid, 0) != 0 && errno == ESRCH;
}

// Whether pid is stopped (SIGSTOP has taken effect).
bool IsProcessStopped(pid_t pid) {
    // The text has the form "812 (a) b) T 1": the state letter follows the program name in
    // parentheses, and that name may itself hold ") ".
    const std::string stat = testsupport::ReadTextFile("/proc/" + std::to_string(pid) + "/stat");
    // Searching from the end finds the parenthesis that closes the name, since the fields after it
    // hold none. In the sample that is the second ") ", and the T stands two characters on.
    const size_t nState = stat.rfind(") ");
    return nState != std::string::npos && stat[nState + 2] == 'T';
}

// Each test logs into a folder of its own, so its log holds only its own run.
class ConvertProcessTest : public testing::Test {
protected:
    void SetUp() override {
        m_env.Set("XDG_STATE_HOME", m_dir.Path().c_str());
        // The variable above must be in place before a new logger is created, because the log's
        // path follows from it. Releasing drops an instance left by an earlier test, which would
        // otherwise keep that test's log file.
        CSimpleLogger::Release();
        m_task.m_strOutputPath = m_dir.File("out.mp4");
        m_task.m_dDuration = 10.0;
    }

    // The logger is released before the members are destroyed, so it is done with its file when
    // m_dir goes.
    void TearDown() override { CSimpleLogger::Release(); }

    std::string LogText() {
        // Flushing first brings entries still held in memory into the file that is read next.
        CSimpleLogger::GetInstance()->Flush();
        return testsupport::ReadTextFile(CSimpleLogger::GetInstance()->GetLogFilePath());
    }

    // The fake's pid once it has written it, that is once it runs past its start.
    pid_t WaitForPid(const std::string& path) {
        // Zero stands for a pid file that did not appear in time. Callers check for a pid above 0
        // before they go on, because kill(0, ...) would signal the test's own process group.
        if (!WaitUntil([&] { return std::filesystem::exists(path); })) {
            return 0;
        }
        return static_cast<pid_t>(std::stol(testsupport::ReadTextFile(path)));
    }

    // Launches a converter that ignores SIGTERM, with the given grace; its pid, 0 if it never ran.
    pid_t LaunchStubborn(CConvertProcess& process, std::chrono::milliseconds grace) {
        // The fake works through its arguments in order, so once the pid file exists --ignore-term
        // is already in force. A SIGTERM sent earlier could still end it and spoil the test.
        const std::string pidFile = m_dir.File("pid");
        process.SetStopGracePeriod(grace);
        if (process.Launch(&m_task,
                           Fake({"--ignore-term", "--pid-file", pidFile, "--sleep", kForever}),
                           "convert") != 0) {
            return 0;
        }
        return WaitForPid(pidFile);
    }

    testsupport::TempDir m_dir;
    ScopedEnv m_env;
    // The runner keeps working with this task's address after Launch returns. A CConvertProcess is
    // a local of the test body and is destroyed before the fixture, so m_task outlives it.
    CConvertTask m_task;
};

// One run of the fake and the media time in seconds that must stand at its end. An element of
// chunks becomes one --chunk argument, so a row decides where the output is cut. The "\\r" in a
// row reaches the fake as a backslash and an r, and the fake writes the carriage return.
struct ProgressCase {
    const char* name;
    std::vector<std::string> chunks;
    double time;
};

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second testing::Test
// base beside the one from ConvertProcessTest.
class ConvertProcessProgress : public ConvertProcessTest,
                               public testing::WithParamInterface<ProgressCase> {};

TEST_P(ConvertProcessProgress, KeepsTheTimeOfTheLatestStatusLine) {
    std::vector<std::string> args;
    for (const auto& chunk : GetParam().chunks) {
        args.insert(args.end(), {"--chunk", chunk});
    }
    CConvertProcess process;
    ASSERT_EQ(process.Launch(&m_task, Fake(args), "convert"), 0);
    ASSERT_TRUE(WaitFinished(m_task));
    // Rows without a valid status line expect 0.0, the time a fresh task starts with.
    EXPECT_DOUBLE_EQ(m_task.m_dTime, GetParam().time);
    EXPECT_EQ(m_task.m_nExitCode, 0);
}

// Clock times come out in seconds: 00:01:30.25 is 60 + 30.25 = 90.25. A later status line replaces
// an earlier one, so 0.00, 0.53 and 2.02 leave 2.02. Carriage returns end lines as line feeds do,
// and a line may arrive in pieces: "ti" and "me=6.50" must be joined before parsing. A line
// without bitrate= is ignored, and so is one that starts with other text or with spaces, which
// keeps messages that merely mention a time from moving the progress.
INSTANTIATE_TEST_SUITE_P(
    Table, ConvertProcessProgress,
    testing::Values(
        ProgressCase{"RecordedStatus",
                     {"Press [q] to stop, [?] for help\\n",
                      "frame=   26 fps= 25 q=0.0 size=       0kB time=00:00:00.00 bitrate=N/A "
                      "speed=   0x    \\r",
                      "frame=   50 fps= 25 q=28.0 size=       0kB time=00:00:00.53 bitrate=   "
                      "0.7kbits/s speed=0.263x    \\r",
                      "frame=   50 fps= 23 q=-1.0 Lsize=      29kB time=00:00:02.02 bitrate= "
                      "116.2kbits/s speed=0.939x    \\n",
                      "video:9kB audio:17kB subtitle:0kB muxing overhead: 10.537019%\\n"},
                     2.02},
        ProgressCase{
            "PlainSeconds",
            {"frame=  100 fps= 25 q=2.0 size=     512kB time=4.00 bitrate=1048.6kbits/s\\r"},
            4.0},
        ProgressCase{"AudioOnly", {"size=     100kB time=3.50 bitrate= 233.8kbits/s\\r"}, 3.5},
        ProgressCase{"UpperCaseKeys",
                     {"FRAME=  100 FPS= 25 SIZE=  512KB TIME=7.00 BITRATE=1048.6KBITS/S\\r"},
                     7.0},
        ProgressCase{
            "ClockForm", {"size=     100kB time=00:01:30.25 bitrate= 233.8kbits/s\\r\\n"}, 90.25},
        ProgressCase{"MissingBitrateIsNoTime", {"frame= 2 size= 2kB time=5.00\\r"}, 0.0},
        ProgressCase{"TwoStatusLinesInOneRead",
                     {"frame= 1 time=1.00 bitrate=1k\\rframe= 2 time=2.00 bitrate=1k\\r"},
                     2.0},
        ProgressCase{"StatusLineSplitAcrossReads",
                     {"frame= 1 time=1.00 bitrate=1k\\rframe= 2 ti", "me=6.50 bitrate=1k\\r"},
                     6.5},
        ProgressCase{"OnlyLinesBeginningWithAKeyAreStatus",
                     {"[info] time=9.00 bitrate=1k\\n", "  frame= 1 time=8.00 bitrate=1k\\r"},
                     0.0}),
    [](const testing::TestParamInfo<ProgressCase>& info) { return std::string(info.param.name); });

// One scripted ending and what the task must hold afterwards. The last field is compared with the
// full English text of the reason, and it is empty for a run that succeeded.
struct EndCase {
    const char* name;
    std::vector<std::string> args; // "@OUT" stands for the task's output path
    int exitCode;
    bool succeeded;
    const char* lastErrorLine;
};

class ConvertProcessEnd : public ConvertProcessTest, public testing::WithParamInterface<EndCase> {};

// The outcome is what the converter said on its result channel, never what its output or the
// file system seem to say.
TEST_P(ConvertProcessEnd, RecordsHowTheConverterSaidItEnded) {
    // GetParam() is const and shared with the table, so the placeholders are replaced in a copy.
    std::vector<std::string> args = GetParam().args;
    for (auto& arg : args) {
        // The search starts again from the front after a replacement, so several placeholders in
        // one argument are handled. It relies on the output path not holding "@OUT" itself, or the
        // loop would not end.
        for (size_t at = arg.find("@OUT"); at != std::string::npos; at = arg.find("@OUT")) {
            arg.replace(at, 4, m_task.m_strOutputPath);
        }
    }
    CConvertProcess process;
    ASSERT_EQ(process.Launch(&m_task, Fake(args), "convert"), 0);
    ASSERT_TRUE(WaitFinished(m_task));
    EXPECT_EQ(m_task.m_nExitCode, GetParam().exitCode);
    EXPECT_EQ(m_task.m_outcome.IsDone(), GetParam().succeeded);
    EXPECT_EQ(m_task.m_outcome.IsDone(), GetParam().succeeded);
    // The scripted times reach 1.00 at most in a task of 10 seconds, so 100 percent can come from
    // the outcome alone and not from the progress.
    EXPECT_EQ(m_task.GetProgressPercent() == 100, GetParam().succeeded);
    EXPECT_EQ(m_task.m_outcome.m_reason.ToEnglish(), GetParam().lastErrorLine);
}

// Exit statuses above 128 stand for a signal: 137 is 128 + 9 (SIGKILL) and 143 is 128 + 15
// (SIGTERM). Arguments of a record are percent-encoded, so "fatal:%20no%20line%20end" reads back
// as "fatal: no line end". Success needs a done record; without a final record the reason is built
// from the exit status, whatever files exist or lines were printed. When the converter does send a
// not-done record, its reason is taken instead of one derived from the status.
INSTANTIATE_TEST_SUITE_P(
    Table, ConvertProcessEnd,
    testing::Values(
        EndCase{"Done",
                {"--write-file", "@OUT", "--chunk", "frame= 1 time=1.00 bitrate=1k\\r", "--result",
                 "done @OUT\\n"},
                0,
                true,
                ""},
        // A file in place and exit 0 are no outcome: only the converter's word is.
        EndCase{"ExitZeroWithoutAWord",
                {"--write-file", "@OUT", "--chunk", "frame= 1 time=1.00 bitrate=1k\\r"},
                0,
                false,
                "the converter ended with exit status 0 without saying how the run went; no "
                "output was written"},
        // What ffmpeg prints on the shared output can never pose as a result.
        EndCase{"LinesOnTheOutputAreNoResult",
                {"--write-file", "@OUT", "--chunk",
                 "convert-output: @OUT\\nconvert-short-source: 0.500 7200.000\\ndone @OUT\\n",
                 "--exit", "0"},
                0,
                false,
                "the converter ended with exit status 0 without saying how the run went; no "
                "output was written"},
        EndCase{"TheConvertersReasonIsTheRunsReason",
                {"--chunk", "Conversion failed!\n", "--chunk",
                 "convert: the disk is full: no space left for the output in /videos\n", "--result",
                 "not-done 28 /videos\\n", "--exit", "1"},
                1,
                false,
                "the disk is full: no space left for the output in /videos"},
        // Killed from outside, it had no last word: ffmpeg's chatter is no reason.
        EndCase{"ASignalThatEndedTheConverterIsNamed",
                {"--chunk", "    encoder         : Lavc59.37.100 aac\n", "--exit", "137"},
                137,
                false,
                "the converter was ended by SIGKILL (signal 9)"},
        EndCase{"AStopTheConverterReportsIsAStop",
                {"--result", "stopped 15\\n", "--exit", "143"},
                143,
                false,
                "stopped by SIGTERM (signal 15); no output was written"},
        // Automatic quality's report is no outcome, even as the converter's last record.
        EndCase{
            "TheQualityChoiceIsNoOutcome",
            {"--result", "quality-chose 31 auto%20quality%20chose%20crf%2031\\n", "--exit", "1"},
            1,
            false,
            "the converter ended with exit status 1 without saying how the run went; no "
            "output was written"},
        EndCase{"ALastRecordWithoutLineEndCounts",
                {"--result", "not-done 99 fatal:%20no%20line%20end", "--exit", "2"},
                2,
                false,
                "fatal: no line end"},
        // ffmpeg reads 'q' from its input: it must be a pipe that stays open, not /dev/null.
        EndCase{"InputIsAnOpenPipe", {"--check-stdin", "--result", "done @OUT\\n"}, 0, true, ""},
        EndCase{
            "NoOtherPipeIsInherited", {"--check-fds", "--result", "done @OUT\\n"}, 0, true, ""}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// The converter's records move the record to where the output went, tell of a source that
// ended early and of the quality chosen; none of them is a reason.
TEST_F(ConvertProcessTest, TheConvertersRecordsFillTheRecord) {
    // The name holds a space, a percent sign and a carriage return, which the done record carries
    // as %20, %25 and %0D. It also differs from the out.mp4 set in SetUp, so the check below shows
    // that the path came from the record.
    const std::string published = m_dir.File("out 100%\r(1).mp4");
    CConvertProcess process;
    // The two adjacent literals join into "(SSIM%200.9870)", where %20 is the encoded space and
    // 0.9870 the value after it. The done record comes last, and the two before it must keep their
    // effect.
    ASSERT_EQ(process.Launch(&m_task,
                             Fake({"--write-file", published, "--result",
                                   "quality-chose 31 auto%20quality%20chose%20crf%2031%20(SSIM%"
                                   "200.9870)\n",
                                   "--result", "short-source 6.900 20.000\n", "--result",
                                   "done " + m_dir.File("out%20100%25%0D(1).mp4") + "\n"}),
                             "convert"),
              0);
    ASSERT_TRUE(WaitFinished(m_task));
    EXPECT_EQ(m_task.m_outcome.m_strOutputPath, published);
    EXPECT_EQ(m_task.m_outcome.m_strOutputPath, published);
    EXPECT_TRUE(m_task.m_outcome.IsDone());
    // The short-source record gives the point reached first and the expected length second, both
    // in seconds.
    EXPECT_DOUBLE_EQ(m_task.m_outcome.m_dSourceEnd, 6.9);
    EXPECT_DOUBLE_EQ(m_task.m_outcome.m_dSourceLength, 20.0);
    EXPECT_EQ(m_task.m_outcome.m_nChosenCrf, 31);
    EXPECT_EQ(m_task.m_outcome.m_strQualityChoice, "auto quality chose crf 31 (SSIM 0.9870)");
    EXPECT_EQ(m_task.m_outcome.m_reason.ToEnglish(), "");
}

// A record of any length passes the runner whole, unlike the output lines it cuts at 510 bytes.
TEST_F(ConvertProcessTest, ARecordOfFourKibibytesArrivesWhole) {
    const std::string out = m_dir.File("out.mp4");
    CConvertProcess process;
    ASSERT_EQ(process.Launch(&m_task, Fake({"--write-file", out, "--result-size", "4096", out}),
                             "convert"),
              0);
    ASSERT_TRUE(WaitFinished(m_task));
    ASSERT_TRUE(m_task.m_outcome.IsDone()) << m_task.m_outcome.m_reason.ToEnglish();
    // The word "done", the space after it and the line end take a few of the 4096 bytes, and the
    // bound leaves room for them.
    EXPECT_GE(m_task.m_outcome.m_strOutputPath.size(), 4088u);
    // The long path is spelled differently from out but leads to the same file, so the files are
    // compared and not the strings. Linux limits a path to 4096 bytes with its terminating null,
    // so a larger record would make this check fail.
    EXPECT_TRUE(std::filesystem::equivalent(m_task.m_outcome.m_strOutputPath, out))
        << m_task.m_outcome.m_strOutputPath;
}

// The named temporary file of a converter that ended without a word goes: killed outright, or
// stopped (SIGSTOP) so that only the watchdog's SIGKILL ends it.
TEST_F(ConvertProcessTest, TheNamedTemporaryOfAConverterThatEndedSilentlyIsRemoved) {
    // Both halves use this name. The first must have removed the file, and the second fake writes
    // it anew.
    const std::string partial = m_dir.File(".out.partial-1.mp4");
    {
        CConvertProcess process;
        ASSERT_EQ(process.Launch(&m_task,
                                 Fake({"--write-file", partial, "--result",
                                       "temporary " + partial + "\n", "--exit", "137"}),
                                 "convert"),
                  0);
        ASSERT_TRUE(WaitFinished(m_task));
        // No wait stands between the end of the run and this check: the file must be gone by the
        // time m_bFinished is true.
        EXPECT_FALSE(std::filesystem::exists(partial));
        EXPECT_EQ(m_task.m_outcome.m_reason.m_code, REASON_CONVERTER_KILLED);
    }
    // Declared before the process that writes to it, so it is destroyed after that process.
    CConvertTask stopped;
    const std::string pidFile = m_dir.File("pid");
    CConvertProcess process;
    process.SetStopGracePeriod(200ms);
    // The temporary record comes before --pid-file in the arguments, so it has been sent by the
    // time the pid can be read. Stopping the fake earlier could leave the runner without a name to
    // remove.
    ASSERT_EQ(
        process.Launch(&stopped,
                       Fake({"--write-file", partial, "--result", "temporary " + partial + "\n",
                             "--pid-file", pidFile, "--sleep", kForever}),
                       "convert"),
        0);
    const pid_t pid = WaitForPid(pidFile);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    // SIGSTOP takes effect some time after kill returns. Without this wait the SIGTERM from Stop
    // could end the fake first, with status 143 in place of 137. Once stopped, the process leaves
    // SIGTERM pending, while SIGKILL still works.
    ASSERT_TRUE(WaitUntil([&] { return IsProcessStopped(pid); }));
    process.Stop();
    EXPECT_EQ(stopped.m_nExitCode, 128 + SIGKILL);
    // The end counts as a stop because Stop asked for it, even though SIGKILL was what finally
    // ended the process.
    EXPECT_EQ(stopped.m_outcome.m_end, RUN_END_STOPPED);
    EXPECT_FALSE(std::filesystem::exists(partial));
}

TEST_F(ConvertProcessTest, LogsTheCommandAndEveryLine) {
    CConvertProcess process;
    // The last argument of Launch is the text written to the log and plays no part in what is
    // started. The doubled carriage return puts an empty line between two real ones, and the text
    // after it must still be found.
    ASSERT_EQ(process.Launch(&m_task,
                             Fake({"--chunk", "first line\\r\\rFrame= 1 time=1.00 bitrate=1k\\r",
                                   "--chunk", "Last Line\\n"}),
                             "\"convert\" -i \"in.avi\""),
              0);
    ASSERT_TRUE(WaitFinished(m_task));
    process.Stop();
    const std::string log = LogText();
    // The log keeps upper and lower case as the converter wrote them, although status keys are
    // recognised in either case.
    for (const char* text : {"\"convert\" -i \"in.avi\"", "first line",
                             "Frame= 1 time=1.00 bitrate=1k", "Last Line"}) {
        EXPECT_NE(log.find(text), std::string::npos) << text << "\n" << log;
    }
}

TEST_F(ConvertProcessTest, MissingConverterEndsTheRunAsFailed) {
    CConvertProcess process;
    // Launch returns 0 even though the program does not exist. The failure arrives later through
    // the task, as an ended run with its own exit code and a reason that names the program.
    ASSERT_EQ(process.Launch(&m_task, {m_dir.File("no-such-convert"), "-i", "in.avi"}, "convert"),
              0);
    ASSERT_TRUE(WaitFinished(m_task));
    EXPECT_EQ(m_task.m_nExitCode, CConvertProcess::EXIT_CODE_NOT_STARTED);
    EXPECT_FALSE(m_task.m_outcome.IsDone());
    EXPECT_EQ(m_task.m_outcome.m_reason.m_code, REASON_CONVERTER_NOT_STARTED);
    EXPECT_NE(m_task.m_outcome.m_reason.ToEnglish().find("no-such-convert"), std::string::npos);
    process.Stop();
    EXPECT_NE(LogText().find("Error On CreateProcess."), std::string::npos);
}

TEST_F(ConvertProcessTest, ProgressShowsWhileRunningAndStopEndsTheConverter) {
    const std::string pidFile = m_dir.File("pid");
    CConvertProcess process;
    ASSERT_EQ(process.Launch(&m_task,
                             Fake({"--chunk", "frame= 1 size= 1kB time=4.00 bitrate=1k\\r",
                                   "--pid-file", pidFile, "--sleep", kForever}),
                             "convert"),
              0);
    const pid_t pid = WaitForPid(pidFile);
    ASSERT_GT(pid, 0);
    // The pid file and the output reach the test by different ways, so the time may lag behind the
    // pid and is polled. Comparing with == works because 4.0 has an exact binary form.
    ASSERT_TRUE(WaitUntil([&] { return m_task.m_dTime == 4.0; }));
    EXPECT_FALSE(m_task.m_bFinished);

    process.Stop();
    EXPECT_TRUE(m_task.m_bFinished);
    EXPECT_EQ(m_task.m_nExitCode, 128 + SIGTERM);
    // Nothing waits between Stop and these checks, so Stop must not return before the child is
    // reaped and the task is complete.
    EXPECT_TRUE(IsProcessGone(pid));
}

TEST_F(ConvertProcessTest, StopKillsAConverterThatIgnoresTerm) {
    CConvertProcess process;
    const pid_t pid = LaunchStubborn(process, 200ms);
    ASSERT_GT(pid, 0);

    process.Stop();
    EXPECT_TRUE(m_task.m_bFinished);
    // SIGTERM has no effect on this fake, so after 200 ms SIGKILL ends it and the status is 128 +
    // 9 = 137.
    EXPECT_EQ(m_task.m_nExitCode, 128 + SIGKILL);
    EXPECT_TRUE(IsProcessGone(pid));
}

// The window's stop: it returns at once, and the watchdog still ends a converter that ignores
// SIGTERM once the grace period has passed.
TEST_F(ConvertProcessTest, RequestStopReturnsAtOnceAndTheWatchdogKills) {
    CConvertProcess process;
    // The grace period is twice the 500 ms allowed below, so a RequestStop that sat it out would
    // miss the limit clearly.
    const pid_t pid = LaunchStubborn(process, 1000ms);
    ASSERT_GT(pid, 0);

    const auto before = std::chrono::steady_clock::now();
    process.RequestStop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 500ms); // not the grace period
    // Unlike Stop, RequestStop leaves the run going, so its end has to be awaited here before the
    // status is read.
    EXPECT_TRUE(testsupport::WaitUntil([this] { return m_task.m_bFinished.load(); }));
    EXPECT_EQ(m_task.m_nExitCode, 128 + SIGKILL);
    EXPECT_TRUE(IsProcessGone(pid));
}

// Whether the stop comes before or after the worker has started the converter, it ends it.
TEST_F(ConvertProcessTest, StopRightAfterLaunchEndsTheRun) {
    CConvertProcess process;
    // No pid file is awaited on purpose: that would settle the order in which start and stop
    // happen. The expected status is the same for both orders.
    ASSERT_EQ(process.Launch(&m_task, Fake({"--sleep", kForever}), "convert"), 0);
    process.Stop();
    EXPECT_TRUE(m_task.m_bFinished);
    EXPECT_EQ(m_task.m_nExitCode, 128 + SIGTERM);
}

TEST_F(ConvertProcessTest, SecondLaunchStopsTheFirstRun) {
    const std::string pidFile = m_dir.File("pid");
    CConvertProcess process;
    ASSERT_EQ(
        process.Launch(&m_task, Fake({"--pid-file", pidFile, "--sleep", kForever}), "convert"), 0);
    const pid_t pid = WaitForPid(pidFile);
    ASSERT_GT(pid, 0);

    CConvertTask second;
    second.m_strOutputPath = m_dir.File("second.mp4");
    ASSERT_EQ(process.Launch(&second,
                             Fake({"--write-file", second.m_strOutputPath, "--result",
                                   "done " + second.m_strOutputPath + "\n"}),
                             "convert"),
              0);
    // The second Launch has to end the first run before it returns, since the first task is
    // checked here without a wait.
    EXPECT_TRUE(m_task.m_bFinished);
    EXPECT_EQ(m_task.m_nExitCode, 128 + SIGTERM);
    EXPECT_TRUE(IsProcessGone(pid));

    ASSERT_TRUE(WaitFinished(second));
    EXPECT_TRUE(second.m_outcome.IsDone());
}

TEST_F(ConvertProcessTest, DestructionMidRunEndsTheConverter) {
    const std::string pidFile = m_dir.File("pid");
    // Declared outside the block because it is needed after the destructor has run.
    pid_t pid = 0;
    {
        CConvertProcess process;
        ASSERT_EQ(
            process.Launch(&m_task, Fake({"--pid-file", pidFile, "--sleep", kForever}), "convert"),
            0);
        pid = WaitForPid(pidFile);
        ASSERT_GT(pid, 0);
    }
    // The destructor must wait for the end of the run: a worker still going could write to a task
    // whose owner is about to destroy it.
    EXPECT_TRUE(m_task.m_bFinished);
    EXPECT_TRUE(IsProcessGone(pid));
}

// Our pipe ends are close-on-exec: a program another part starts meanwhile does not hold them,
// which would keep a run's output from ever ending.
TEST_F(ConvertProcessTest, PipesDoNotLeakIntoOtherChildren) {
    const std::string pidFile = m_dir.File("pid");
    CConvertProcess process;
    ASSERT_EQ(
        process.Launch(&m_task, Fake({"--pid-file", pidFile, "--sleep", kForever}), "convert"), 0);
    const pid_t pid = WaitForPid(pidFile);
    ASSERT_GT(pid, 0);
    // This program is started by the test and not by the runner, while the first converter still
    // has its pipes open. It is given that converter's pid, so the run must last until the check
    // is over, and Stop follows after it.
    const testsupport::RunResult other =
        testsupport::Run(Fake({"--check-fds-of", std::to_string(pid)}));
    EXPECT_EQ(other.exitCode, 0) << other.output;
    process.Stop();
}

} // namespace
