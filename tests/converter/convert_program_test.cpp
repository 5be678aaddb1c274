// The convert program end to end, with the real ffmpeg on small lavfi fixtures.
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using testsupport::TempDir;

const std::string CONVERT = BRIMVALE_CONVERT;

// The environment with overrides: "KEY=VALUE" sets, a bare "KEY" removes.
std::vector<std::string> Environment(const std::vector<std::string>& overrides) {
    std::vector<std::string> env;
    const auto key = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    for (char** entry = environ; *entry != nullptr; ++entry) {
        bool bOverridden = false;
        for (const auto& o : overrides) {
            bOverridden = bOverridden || key(o) == key(*entry);
        }
        if (!bOverridden) {
            env.emplace_back(*entry);
        }
    }
    for (const auto& o : overrides) {
        if (o.find('=') != std::string::npos) {
            env.push_back(o);
        }
    }
    return env;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// convert running in its own process group, as the engine starts it, with stdout and stderr on
// one pipe and stdin on /dev/null.
class ConvertChild {
public:
    ~ConvertChild() {
        if (m_parent > 0) {
            KillParent();
        }
        if (m_pid > 0) {
            kill(-m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_fd >= 0) {
            close(m_fd);
        }
    }

    bool Start(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
        int fds[2];
        if (pipe(fds) != 0) {
            return false;
        }
        m_pid = Spawn(args, env, fds[1]);
        close(fds[1]);
        m_fd = fds[0];
        return m_pid > 0;
    }

    // Starts convert from a stand-in parent process that lives until KillParent. The caller
    // must be a subreaper to wait for convert afterwards.
    bool StartFromParent(const std::vector<std::string>& args) {
        int fds[2];
        int pidPipe[2];
        if (pipe(fds) != 0 || pipe(pidPipe) != 0) {
            return false;
        }
        m_parent = fork();
        if (m_parent == 0) {
            const pid_t pid = Spawn(args, {}, fds[1]);
            [[maybe_unused]] const ssize_t n = write(pidPipe[1], &pid, sizeof pid);
            pause();
            _exit(0);
        }
        close(fds[1]);
        close(pidPipe[1]);
        m_fd = fds[0];
        const bool bRead = read(pidPipe[0], &m_pid, sizeof m_pid) == sizeof m_pid;
        close(pidPipe[0]);
        return bRead && m_pid > 0;
    }

    void KillParent() {
        kill(m_parent, SIGKILL);
        waitpid(m_parent, nullptr, 0);
        m_parent = -1;
    }

    // Reads output until text appears; false at the end of the output.
    bool ReadUntil(const std::string& text) {
        while (m_output.find(text) == std::string::npos) {
            if (!ReadSome()) {
                return false;
            }
        }
        return true;
    }

    // Reads to the end of the output and reaps convert: exit status, 128 + signal if killed.
    int Wait() {
        while (ReadSome()) {
        }
        int nStatus = 0;
        waitpid(m_pid, &nStatus, 0);
        m_pid = -1;
        return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128 + WTERMSIG(nStatus);
    }

    pid_t Pid() const { return m_pid; }
    const std::string& Output() const { return m_output; }

private:
    static pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
                       int nOutput) {
        std::vector<std::string> argv{CONVERT};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::string> envp = Environment(env);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, nOutput, 1);
        posix_spawn_file_actions_adddup2(&actions, nOutput, 2);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attr, 0);
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, CONVERT.c_str(), &actions, &attr, Pointers(argv).data(),
                                   Pointers(envp).data());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        return rc == 0 ? pid : -1;
    }

    bool ReadSome() {
        char buffer[4096];
        const ssize_t n = read(m_fd, buffer, sizeof buffer);
        if (n <= 0) {
            return false;
        }
        m_output.append(buffer, static_cast<size_t>(n));
        return true;
    }

    pid_t m_pid = -1;
    pid_t m_parent = -1;
    int m_fd = -1;
    std::string m_output;
};

// The processes whose parent is pid, from /proc.
std::vector<pid_t> ChildrenOf(pid_t pid) {
    std::vector<pid_t> children;
    DIR* proc = opendir("/proc");
    while (dirent* entry = readdir(proc)) {
        const pid_t candidate = atoi(entry->d_name);
        if (candidate <= 0) {
            continue;
        }
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string line;
        std::getline(stat, line);
        const size_t end = line.rfind(')');
        if (end == std::string::npos) {
            continue;
        }
        char state = 0;
        int parent = 0;
        if (sscanf(line.c_str() + end + 1, " %c %d", &state, &parent) == 2 && parent == pid) {
            children.push_back(candidate);
        }
    }
    closedir(proc);
    return children;
}

bool ProcessExists(pid_t pid) {
    return std::filesystem::exists("/proc/" + std::to_string(pid));
}

std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

bool HasPartialFile(const std::string& folder) {
    for (const auto& name : FilesIn(folder)) {
        if (name.find(".partial-") != std::string::npos) {
            return true;
        }
    }
    return false;
}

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
        const std::string longSource = m_dir.File("long.mp4");
        EXPECT_TRUE(testsupport::MakeVideoWithAudio(longSource, 20.0));
        std::filesystem::remove(m_source);
        m_source = longSource;
        const std::vector<std::string> args{"-re",   "-i", m_source, "-vcodec",
                                            "mpeg4", "-y", m_output};
        EXPECT_TRUE(bFromParent ? child.StartFromParent(args) : child.Start(args));
        EXPECT_TRUE(child.ReadUntil("time=")) << child.Output();
        const std::vector<pid_t> children = ChildrenOf(child.Pid());
        EXPECT_EQ(children.size(), 1u);
        EXPECT_TRUE(HasPartialFile(m_dir.Path()));
        return children.empty() ? -1 : children.front();
    }

    TempDir m_dir;
    std::string m_source;
    std::string m_output;
};

TEST(ConvertCommandLineTest, DryRunPrintsTheFfmpegArgumentsOnePerLine) {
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
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.output.find("convert: malformed frame size 'big' for -s"), std::string::npos)
        << result.output;
    EXPECT_TRUE(FilesIn(dir.Path()).empty());

    const auto help = testsupport::Run({CONVERT, "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("Usage: convert"), std::string::npos);
}

TEST_F(ConvertProgramTest, SuccessMovesTheFinishedFileIntoPlace) {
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
    EXPECT_EQ(FilesIn(m_dir.Path()), (std::set<std::string>{"source.mp4", "out.mp4"}));
    const auto probe =
        testsupport::Run({"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                          "stream=codec_name,width,height", "-of", "csv=p=0", m_output});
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
    kill(GetParam().bWholeGroup ? -child.Pid() : child.Pid(), GetParam().nSignal);
    EXPECT_EQ(child.Wait(), GetParam().nExitCode) << child.Output();
    EXPECT_FALSE(ProcessExists(ffmpeg));
    EXPECT_EQ(FilesIn(m_dir.Path()), std::set<std::string>{"long.mp4"});
}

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
    kill(child.Pid(), SIGKILL);
    EXPECT_EQ(child.Wait(), 128 + SIGKILL);
    int nStatus = 0;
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
    child.KillParent();
    EXPECT_EQ(child.Wait(), 143) << child.Output();
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    EXPECT_FALSE(ProcessExists(ffmpeg));
    EXPECT_EQ(FilesIn(m_dir.Path()), std::set<std::string>{"long.mp4"});
}

TEST_F(ConvertProgramTest, AnFfmpegThatIgnoresTheStopIsKilled) {
    // Creates its output, says so, and then waits on with stop signals ignored.
    const std::string stubborn = m_dir.File("stubborn-ffmpeg");
    testsupport::WriteTextFile(stubborn, "#!/bin/sh\ntrap '' TERM INT\nfor last; do :; done\n"
                                         ": > \"${last#file:}\"\necho ready\nexec sleep 600\n");
    ASSERT_EQ(chmod(stubborn.c_str(), 0755), 0);
    ConvertChild child;
    ASSERT_TRUE(child.Start({"-i", m_source, "-y", m_output}, {"BRIMVALE_FFMPEG=" + stubborn}));
    ASSERT_TRUE(child.ReadUntil("ready")) << child.Output();
    ASSERT_TRUE(HasPartialFile(m_dir.Path()));
    const std::vector<pid_t> children = ChildrenOf(child.Pid());
    ASSERT_EQ(children.size(), 1u);
    kill(child.Pid(), SIGTERM);
    EXPECT_EQ(child.Wait(), 143);
    EXPECT_FALSE(ProcessExists(children.front()));
    EXPECT_EQ(FilesIn(m_dir.Path()), (std::set<std::string>{"source.mp4", "stubborn-ffmpeg"}));
}

} // namespace
