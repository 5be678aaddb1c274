// brimvale-cli convert ends done (exit 0, the output's path alone on stdout) or not done (a
// non-zero exit, the reason in one line on stderr, nothing new in the output folder and no
// converter left), also when the run is stopped or killed from outside.
#include "support/scoped_env.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using testsupport::ChildProcess;
using testsupport::FolderContents;
using testsupport::TempDir;

using Contents = std::map<std::string, std::string>;

const std::string kCli = std::string(BRIMVALE_BUILD_APP_DIR) + "/brimvale-cli";

struct SeparateResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// The lines of text, without empty ones.
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        if (end > start) {
            lines.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return lines;
}

std::string LastLine(const std::string& text) {
    const std::vector<std::string> lines = LinesOf(text);
    return lines.empty() ? "" : lines.back();
}

// Whether pid has path open.
bool HasOpen(pid_t pid, const std::string& path) {
    std::error_code ec;
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (std::filesystem::read_symlink(entry.path(), ec).string() == path) {
            return true;
        }
    }
    return false;
}

// The shipped application folder, with the user's own files in a temporary home, sources in one
// folder and outputs in another.
class CliOutcomeTest : public testing::Test {
protected:
    void SetUp() override {
        m_env.Set("XDG_CONFIG_HOME", m_home.File("config").c_str());
        m_env.Set("XDG_STATE_HOME", m_home.File("state").c_str());
        m_env.Set("BRIMVALE_APP_DIR", nullptr);
    }

    // Runs brimvale-cli with its stdout and stderr apart.
    SeparateResult RunCli(const std::vector<std::string>& args) {
        std::vector<std::string> argv{kCli};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> pointers;
        for (auto& argument : argv) {
            pointers.push_back(argument.data());
        }
        pointers.push_back(nullptr);
        const std::string outPath = m_home.File("stdout");
        const std::string errPath = m_home.File("stderr");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        SeparateResult result;
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, kCli.c_str(), &actions, nullptr, pointers.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        if (rc != 0 || waitpid(pid, &status, 0) != pid) {
            return result;
        }
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        result.out = testsupport::ReadTextFile(outPath);
        result.err = testsupport::ReadTextFile(errPath);
        return result;
    }

    // No converter, no ffmpeg and no brimvale-cli names the output folder, and it holds
    // exactly what it held before.
    void ExpectFolderAsItWas(const Contents& before) {
        EXPECT_TRUE(testsupport::WaitUntil(
            [&] { return testsupport::CountProcessesMentioning(m_out.Path() + "/") == 0; }));
        EXPECT_EQ(FolderContents(m_out.Path()), before);
    }

    ScopedEnv m_env;
    TempDir m_home;
    TempDir m_media;
    TempDir m_out;
};

TEST_F(CliOutcomeTest, ASourceThatEndsEarlyIsConvertedWithAWarning) {
    // Twenty seconds of Matroska cut after a third of its bytes; its header still says 20 s.
    const std::string source = m_media.File("cut.mkv");
    ASSERT_TRUE(testsupport::MakeLongVideoWithAudio(source, 20.0));
    std::filesystem::resize_file(source, std::filesystem::file_size(source) / 3);
    const std::string output = m_out.File("cut.mp4");

    const SeparateResult run = RunCli({"convert", "--profile", "MP4 H.264", source, output});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.out, output + "\n");
    const std::string warning = "brimvale-cli: warning: the source ended at ";
    const size_t at = run.err.find(warning);
    ASSERT_NE(at, std::string::npos) << run.err;
    double dReached = 0.0;
    double dExpected = 0.0;
    ASSERT_EQ(
        std::sscanf(run.err.c_str() + at + warning.size(), "%lf s of %lf s", &dReached, &dExpected),
        2)
        << run.err;
    EXPECT_NEAR(dExpected, 20.0, 0.5);
    EXPECT_LT(dReached, dExpected / 2);
    EXPECT_EQ(testsupport::FileNamesIn(m_out.Path()), std::set<std::string>{"cut.mp4"});
    EXPECT_EQ(testsupport::StreamTypesOf(output), "video\naudio\n");
    EXPECT_TRUE(testsupport::DecodesCleanly(output));
}

TEST_F(CliOutcomeTest, APictureOrSilentVideoOfAnAudioOnlySourceIsRefused) {
    const std::string source = m_media.File("tone.mp3");
    ASSERT_TRUE(testsupport::MakeAudioOnly(source));
    const struct {
        const char* profile;
        const char* output;
    } cases[] = {
        {"MP4 H.264 video only (no sound)", "tone.mp4"},
        {"JPEG picture (first frame)", "tone.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        testsupport::WriteTextFile(m_out.File(c.output), "an older file of that name");
        const Contents before = FolderContents(m_out.Path());
        const SeparateResult run =
            RunCli({"convert", "--profile", c.profile, source, m_out.File(c.output)});
        EXPECT_EQ(run.exitCode, 8) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(LinesOf(run.err).size(), 1u) << run.err;
        EXPECT_NE(run.err.find("has no picture this profile can convert"), std::string::npos)
            << run.err;
        ExpectFolderAsItWas(before);
    }
}

TEST_F(CliOutcomeTest, AFullDiskIsAFailureWithItsReasonAndLeavesNothing) {
    const std::string small = m_out.File("small");
    std::filesystem::create_directory(small);
    if (mount("tmpfs", small.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=2m,mode=0755") != 0) {
        GTEST_SKIP() << "a tmpfs cannot be mounted here";
    }
    struct Unmount {
        std::string path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{small};
    struct statvfs info {};
    ASSERT_EQ(statvfs(small.c_str(), &info), 0);
    const unsigned long long free = info.f_bavail * info.f_frsize;
    testsupport::WriteTextFile(small + "/fill", std::string(free - 48 * 1024, 'x'));
    const std::string source = m_media.File("wide.mkv");
    ASSERT_TRUE(testsupport::MakeVideoWithAudio(source, 4.0, "640x360"));
    testsupport::WriteTextFile(small + "/wide.mp4", "an older file of that name");
    const Contents before = FolderContents(small);

    const SeparateResult run =
        RunCli({"convert", "--profile", "MP4 H.264", source, small + "/wide.mp4"});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(LastLine(run.err), "brimvale-cli: conversion failed: the disk is full: no space "
                                 "left for the output in " +
                                     small)
        << run.err;
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] { return testsupport::CountProcessesMentioning(small + "/") == 0; }));
    EXPECT_EQ(FolderContents(small), before);
}

TEST_F(CliOutcomeTest, CtrlCWhileASlowSourceIsProbedEndsAtOnce) {
    // An MPEG program stream padded with a terabyte of holes: libavformat keeps reading for a
    // start code until the probe's own limit.
    const std::string source = m_media.File("stall.mpg");
    ASSERT_TRUE(testsupport::MakeMediaFixture({"-f", "lavfi", "-i",
                                               "testsrc=size=160x120:rate=25:duration=1", "-c:v",
                                               "mpeg2video", "-f", "mpeg"},
                                              source));
    std::filesystem::resize_file(source, 1ull << 40);
    testsupport::WriteTextFile(m_out.File("stall.mp4"), "an older file of that name");
    const Contents before = FolderContents(m_out.Path());
    ChildProcess cli;
    ASSERT_TRUE(
        cli.Start({kCli, "convert", "--profile", "MP4 H.264", source, m_out.File("stall.mp4")}));
    // Once the source is open, the probe is under way.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return HasOpen(cli.Pid(), source); })) << cli.Output();
    const auto signalled = std::chrono::steady_clock::now();
    kill(cli.Pid(), SIGINT);
    EXPECT_EQ(cli.Wait(), 130) << cli.Output();
    // Well within the 20 s the probe would otherwise take.
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(10));
    EXPECT_FALSE(cli.EndedBySignal());
    EXPECT_EQ(LastLine(cli.Output()), "brimvale-cli: stopped; no output was written")
        << cli.Output();
    ExpectFolderAsItWas(before);
}

struct KilledCase {
    const char* name;
    bool bKillFfmpeg; // else the converter
    const char* reason;
};

class CliKilledTest : public CliOutcomeTest, public testing::WithParamInterface<KilledCase> {};

TEST_P(CliKilledTest, ARunKilledFromOutsideFailsAndSaysBy) {
    const std::string source = m_media.File("long.mkv");
    ASSERT_TRUE(testsupport::MakeLongVideoWithAudio(source));
    const std::string output = m_out.File("long.mp4");
    testsupport::WriteTextFile(output, "an older file of that name");
    const Contents before = FolderContents(m_out.Path());
    ChildProcess cli;
    // Scaled up to 1080p, the run goes on long after the kill. The older file has the run write
    // to another name, which must not appear either.
    ASSERT_TRUE(cli.Start({kCli, "convert", "--profile", "MP4 H.264 1080p (AAC)", source, output}));
    // The converter is the CLI's one child; once its ffmpeg is there the run is under way.
    std::vector<pid_t> converters;
    std::vector<pid_t> ffmpegs;
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        converters = testsupport::ChildrenOf(cli.Pid());
        ffmpegs = converters.size() == 1 ? testsupport::ChildrenOf(converters.front())
                                         : std::vector<pid_t>{};
        return ffmpegs.size() == 1;
    })) << cli.Output();
    kill(GetParam().bKillFfmpeg ? ffmpegs.front() : converters.front(), SIGKILL);
    EXPECT_EQ(cli.Wait(), 1) << cli.Output();
    EXPECT_EQ(LastLine(cli.Output()),
              std::string("brimvale-cli: conversion failed: ") + GetParam().reason)
        << cli.Output();
    ExpectFolderAsItWas(before);
}

INSTANTIATE_TEST_SUITE_P(
    Victims, CliKilledTest,
    testing::Values(KilledCase{"Converter", false, "the converter was ended by SIGKILL (signal 9)"},
                    KilledCase{"Ffmpeg", true, "ffmpeg was ended by SIGKILL (signal 9)"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
