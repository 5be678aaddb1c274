// Every run of convert ends in one of two states. Done: exit 0, the last line names the output,
// which decodes to its end, and nothing that was in the folder changed. Not done: a non-zero
// exit, a last line "convert: REASON", no converter or ffmpeg left, and the folder exactly as it
// was, whatever sat at the output's name included.
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using testsupport::ChildProcess;
using testsupport::FolderContents;
using testsupport::RunResult;
using testsupport::TempDir;

using Contents = std::map<std::string, std::string>;

const std::string CONVERT = BRIMVALE_CONVERT;
const std::string OUTPUT_KEY = "convert-output: ";
const std::string SHORT_SOURCE_KEY = "convert-short-source: ";

// The two forms of the temporary file: unnamed, and the hidden name used where the file system
// has no unnamed files.
struct TemporaryForm {
    const char* name;
    std::vector<std::string> env;
};
const TemporaryForm UNNAMED{"Unnamed", {}};
const TemporaryForm HIDDEN{"Hidden", {"BRIMVALE_NAMED_TEMPORARY=1"}};

std::vector<std::string> ConvertArgv(const std::vector<std::string>& args) {
    std::vector<std::string> argv{CONVERT};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

// convert in a process group of its own, as the engine starts it.
bool StartConvert(ChildProcess& child, const std::vector<std::string>& args,
                  const std::vector<std::string>& env = {}) {
    return child.Start(ConvertArgv(args), {.env = env, .bOwnProcessGroup = true});
}

RunResult RunConvert(const std::vector<std::string>& args,
                     const std::vector<std::string>& env = {}) {
    ChildProcess child;
    RunResult result;
    if (!StartConvert(child, args, env)) {
        return result;
    }
    result.exitCode = child.Wait();
    result.output = child.Output();
    return result;
}

// As StartConvert, with a limit on the size of the files it writes and SIGXFSZ ignored, so a
// write past the limit fails with EFBIG as on a file system that allows no larger file.
bool StartConvertWithFileSizeLimit(ChildProcess& child, const std::vector<std::string>& args,
                                   const std::vector<std::string>& env, rlim_t limit) {
    std::vector<std::string> argv = ConvertArgv(args);
    std::vector<std::string> environment(env);
    for (char** entry = environ; *entry != nullptr; ++entry) {
        environment.emplace_back(*entry);
    }
    std::vector<char*> argvPointers;
    for (auto& argument : argv) {
        argvPointers.push_back(argument.data());
    }
    argvPointers.push_back(nullptr);
    std::vector<char*> envPointers;
    for (auto& entry : environment) {
        envPointers.push_back(entry.data());
    }
    envPointers.push_back(nullptr);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return false;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        setpgid(0, 0);
        const int input = open("/dev/null", O_RDONLY);
        dup2(input, STDIN_FILENO);
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        const rlimit fileSize{limit, limit};
        signal(SIGXFSZ, SIG_IGN);
        if (setrlimit(RLIMIT_FSIZE, &fileSize) == 0) {
            execve(argvPointers[0], argvPointers.data(), envPointers.data());
        }
        _exit(127);
    }
    close(fds[1]);
    child.Attach(pid, fds[0], true);
    return pid > 0;
}

// The lines of output, ended by CR or LF, without empty ones.
std::vector<std::string> LinesOf(const std::string& output) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < output.size()) {
        const size_t end = std::min(output.find_first_of("\r\n", start), output.size());
        if (end > start) {
            lines.push_back(output.substr(start, end - start));
        }
        start = end + 1;
    }
    return lines;
}

std::string LastLine(const std::string& output) {
    const std::vector<std::string> lines = LinesOf(output);
    return lines.empty() ? "" : lines.back();
}

std::string NameOf(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// No converter and no ffmpeg names the folder any more; a killed converter's ffmpeg may take a
// moment to follow it.
bool NoProcessLeftIn(const std::string& folder) {
    return testsupport::WaitUntil(
        [&] { return testsupport::CountProcessesMentioning(folder + "/") == 0; });
}

// Done: exit 0, the last line names expectedPath, the file there decodes to its end, and apart
// from it the folder holds exactly what it held before.
void ExpectDone(const RunResult& run, const std::string& folder, const Contents& before,
                const std::string& expectedPath) {
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(LastLine(run.output), OUTPUT_KEY + expectedPath) << run.output;
    Contents after = FolderContents(folder);
    EXPECT_EQ(after.erase(NameOf(expectedPath)), 1u) << expectedPath;
    EXPECT_EQ(after, before);
    EXPECT_TRUE(testsupport::DecodesCleanly(expectedPath)) << expectedPath;
    EXPECT_TRUE(NoProcessLeftIn(folder));
}

// Not done: a non-zero exit, the reason in the last line, no output, no process left, and the
// folder exactly as it was.
void ExpectNotDone(const RunResult& run, const std::string& folder, const Contents& before,
                   const std::string& reason) {
    EXPECT_NE(run.exitCode, 0) << run.output;
    const std::string last = LastLine(run.output);
    EXPECT_TRUE(last.starts_with("convert: ")) << run.output;
    EXPECT_NE(last.find(reason), std::string::npos) << "wanted: " << reason << "\n" << run.output;
    EXPECT_EQ(run.output.find(OUTPUT_KEY), std::string::npos) << run.output;
    EXPECT_TRUE(NoProcessLeftIn(folder));
    EXPECT_EQ(FolderContents(folder), before);
}

class WholeFileTest : public testing::Test {
protected:
    // A source of the given kind in the sources' folder, made once.
    std::string Source(const std::string& kind) {
        const std::string path = m_sources.File(kind);
        if (std::filesystem::exists(path)) {
            return path;
        }
        bool bMade = false;
        if (kind == "clip.mkv") {
            bMade = testsupport::MakeVideoWithAudio(path);
        } else if (kind == "wide.mkv") {
            bMade = testsupport::MakeVideoWithAudio(path, 4.0, "640x360");
        } else if (kind == "tone.mp3") {
            bMade = testsupport::MakeAudioOnly(path);
        } else if (kind == "cut-picture.y4m") {
            bMade = MakeCutPicture(path);
        } else if (kind == "cut-end.mkv") {
            bMade = MakeCutEnd(path);
        }
        EXPECT_TRUE(bMade) << kind;
        return path;
    }

    // Starts a run that reads its source at the source's own pace (-re), so that it lasts about
    // seconds, and returns once ffmpeg reports progress, with ffmpeg's pid (-1 when none).
    pid_t StartPacedRun(ChildProcess& child, double seconds, const std::string& output,
                        const std::vector<std::string>& env = {}) {
        const std::string source = m_sources.File("paced-" + std::to_string(seconds) + ".mkv");
        if (!std::filesystem::exists(source)) {
            EXPECT_TRUE(testsupport::MakeLongVideoWithAudio(source, seconds));
        }
        EXPECT_TRUE(StartConvert(
            child,
            {"-re", "-i", source, "-vcodec", "mpeg4", "-acodec", "aac", "-f", "mp4", "-y", output},
            env));
        EXPECT_TRUE(child.ReadUntil("time=")) << child.Output();
        const std::vector<pid_t> children = testsupport::ChildrenOf(child.Pid());
        EXPECT_EQ(children.size(), 1u);
        return children.empty() ? -1 : children.front();
    }

    // A one-second YUV4MPEG picture stream cut after half of its first frame.
    static bool MakeCutPicture(const std::string& path) {
        if (!testsupport::MakeMediaFixture({"-f", "lavfi", "-i",
                                            "testsrc=size=160x120:rate=25:duration=1", "-pix_fmt",
                                            "yuv420p", "-f", "yuv4mpegpipe"},
                                           path)) {
            return false;
        }
        const std::string stream = testsupport::ReadTextFile(path);
        const size_t header = stream.find('\n') + 1;
        const size_t frameHeader = std::string("FRAME\n").size();
        const size_t halfFrame = 160 * 120 * 3 / 2 / 2;
        std::filesystem::resize_file(path, header + frameHeader + halfFrame);
        return stream.compare(header, frameHeader, "FRAME\n") == 0;
    }

    // Twenty seconds of Matroska whose data ends after a third: the header still states the
    // whole length, and ffmpeg converts what there is and exits 0.
    static bool MakeCutEnd(const std::string& path) {
        if (!testsupport::MakeLongVideoWithAudio(path, 20.0)) {
            return false;
        }
        std::filesystem::resize_file(path, std::filesystem::file_size(path) / 3);
        return true;
    }

    TempDir m_sources;
    TempDir m_out;
};

// -- Runs that cannot give what the output must hold -------------------------------------------

struct NotDoneCase {
    const char* name;
    const char* source;
    std::vector<std::string> options;
    std::string output;           // in the output folder
    std::string reason;           // "{out}" stands for the output folder
    bool bRefusedAtStart = false; // before ffmpeg or any temporary file
};

class NotDoneTest : public WholeFileTest, public testing::WithParamInterface<NotDoneCase> {};

TEST_P(NotDoneTest, LeavesTheFolderAsItWasAndSaysWhyInOneLine) {
    const NotDoneCase& c = GetParam();
    std::string reason = c.reason;
    if (const size_t at = reason.find("{out}"); at != std::string::npos) {
        reason.replace(at, 5, m_out.Path());
    }
    const std::string source = Source(c.source);
    const std::string output = m_out.File(c.output);
    // Where the output's name can exist, also with an older file there.
    const bool bNameCanExist =
        std::filesystem::is_directory(std::filesystem::path(output).parent_path()) &&
        NameOf(output).size() <= 255;
    for (const bool bOlderFile : {false, true}) {
        if (bOlderFile && !bNameCanExist) {
            continue;
        }
        SCOPED_TRACE(bOlderFile ? "over an older file" : "to a free name");
        if (bOlderFile) {
            testsupport::WriteTextFile(output, "an older file of that name");
        }
        const Contents before = FolderContents(m_out.Path());
        std::vector<std::string> args{"-i", source};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {"-y", output});
        for (const TemporaryForm& form : {UNNAMED, HIDDEN}) {
            SCOPED_TRACE(form.name);
            const RunResult run = RunConvert(args, form.env);
            ExpectNotDone(run, m_out.Path(), before, reason);
            EXPECT_EQ(run.output.find(".partial-"), std::string::npos) << run.output;
            EXPECT_EQ(run.output.find("/proc/self/fd"), std::string::npos) << run.output;
            if (c.bRefusedAtStart) {
                EXPECT_EQ(LinesOf(run.output).size(), 1u) << run.output;
            }
        }
    }
}

const std::vector<std::string> MP4_H264{"-vcodec", "libx264", "-acodec", "aac", "-f", "mp4"};
const std::vector<std::string> VIDEO_ONLY{"-an", "-vcodec", "libx264", "-f", "mp4"};
const std::vector<std::string> JPEG_PICTURE{"-an",     "-frames:v", "1",  "-update", "1",
                                            "-vcodec", "mjpeg",     "-f", "image2"};

INSTANTIATE_TEST_SUITE_P(
    Runs, NotDoneTest,
    testing::Values(NotDoneCase{"CutFirstFrameToMp4", "cut-picture.y4m", VIDEO_ONLY, "out.mp4",
                                "the output has no video stream"},
                    NotDoneCase{"CutFirstFrameToAvi",
                                "cut-picture.y4m",
                                {"-vcodec", "mpeg4", "-f", "avi"},
                                "out.avi",
                                "the output has no video stream"},
                    NotDoneCase{"CutFirstFrameToMov",
                                "cut-picture.y4m",
                                {"-vcodec", "mpeg4", "-f", "mov"},
                                "out.mov",
                                "the output has no video stream"},
                    NotDoneCase{"CutFirstFrameToMatroska",
                                "cut-picture.y4m",
                                {"-vcodec", "libx264", "-f", "matroska"},
                                "out.mkv",
                                "the output cannot be read back"},
                    NotDoneCase{"VideoOnlyFromAudioOnly", "tone.mp3", VIDEO_ONLY, "out.mp4",
                                "does not contain any stream"},
                    NotDoneCase{"PictureFromAudioOnly", "tone.mp3", JPEG_PICTURE, "out.jpg",
                                "does not contain any stream"},
                    NotDoneCase{"OutputFolderMissing", "clip.mkv", MP4_H264, "missing/out.mp4",
                                "the output folder {out}/missing does not exist", true},
                    NotDoneCase{"NameOf260Bytes", "clip.mkv", MP4_H264,
                                std::string(256, 'n') + ".mp4",
                                "the output's name is 260 bytes long, more than the 255", true}),
    [](const auto& info) { return std::string(info.param.name); });

// -- A full disk -------------------------------------------------------------------------------

struct DiskFullCase {
    const char* name;
    bool bSmallFileSystem; // a nearly full tmpfs, else a limit on the size of files
    TemporaryForm form;
    const char* reason;
};

class DiskFullTest : public WholeFileTest, public testing::WithParamInterface<DiskFullCase> {
protected:
    void TearDown() override {
        if (m_bMounted) {
            umount2(m_small.c_str(), MNT_DETACH);
        }
    }

    // A 2 MiB tmpfs with about 48 KiB left; false when it cannot be mounted (not root).
    bool MountNearlyFullFolder() {
        m_small = m_out.File("small");
        std::filesystem::create_directory(m_small);
        m_bMounted = mount("tmpfs", m_small.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                           "size=2m,mode=0755") == 0;
        if (!m_bMounted) {
            return false;
        }
        struct statvfs info {};
        EXPECT_EQ(statvfs(m_small.c_str(), &info), 0);
        const unsigned long long free = info.f_bavail * info.f_frsize;
        const unsigned long long left = 48 * 1024;
        EXPECT_GT(free, left);
        testsupport::WriteTextFile(m_small + "/fill", std::string(free - left, 'x'));
        return true;
    }

    std::string m_small;
    bool m_bMounted = false;
};

TEST_P(DiskFullTest, NothingIsLeftAndTheReasonSaysSo) {
    const DiskFullCase& c = GetParam();
    std::string folder = m_out.Path();
    if (c.bSmallFileSystem && !MountNearlyFullFolder()) {
        GTEST_SKIP() << "a tmpfs cannot be mounted here";
    }
    if (c.bSmallFileSystem) {
        folder = m_small;
    }
    const std::string source = Source("wide.mkv");
    const std::vector<std::string> args{"-i",  source, "-vcodec", "libx264", "-acodec",
                                        "aac", "-f",   "mp4",     "-y",      folder + "/out.mp4"};
    for (const bool bOlderFile : {false, true}) {
        SCOPED_TRACE(bOlderFile ? "over an older file" : "to a free name");
        if (bOlderFile) {
            testsupport::WriteTextFile(folder + "/out.mp4", "older");
        }
        const Contents before = FolderContents(folder);
        ChildProcess child;
        RunResult run;
        ASSERT_TRUE(c.bSmallFileSystem
                        ? StartConvert(child, args, c.form.env)
                        : StartConvertWithFileSizeLimit(child, args, c.form.env, 48 * 1024));
        run.exitCode = child.Wait();
        run.output = child.Output();
        ExpectNotDone(run, folder, before, c.reason);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Writes, DiskFullTest,
    testing::Values(DiskFullCase{"SmallFileSystemUnnamed", true, UNNAMED, "the disk is full"},
                    DiskFullCase{"SmallFileSystemHidden", true, HIDDEN, "the disk is full"},
                    DiskFullCase{"FileSizeLimitUnnamed", false, UNNAMED,
                                 "the limit on file size of 49152 bytes"},
                    DiskFullCase{"FileSizeLimitHidden", false, HIDDEN,
                                 "the limit on file size of 49152 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

// -- Done, with a source shorter than it says, a literal name, a taken name ---------------------

TEST_F(WholeFileTest, ASourceThatEndsEarlyGivesAWholeOutputAndSaysWhereItEnded) {
    const std::string source = Source("cut-end.mkv");
    const std::string output = m_out.File("out.mp4");
    const RunResult run =
        RunConvert({"-i", source, "-vcodec", "mpeg4", "-acodec", "aac", "-f", "mp4", "-y", output});
    ExpectDone(run, m_out.Path(), {}, output);
    const std::vector<std::string> lines = LinesOf(run.output);
    ASSERT_GE(lines.size(), 2u);
    const std::string& shortSource = lines[lines.size() - 2];
    ASSERT_TRUE(shortSource.starts_with(SHORT_SOURCE_KEY)) << run.output;
    double dReached = 0.0;
    double dExpected = 0.0;
    ASSERT_EQ(std::sscanf(shortSource.c_str() + SHORT_SOURCE_KEY.size(), "%lf %lf", &dReached,
                          &dExpected),
              2)
        << shortSource;
    EXPECT_NEAR(dExpected, 20.0, 0.5);
    EXPECT_GT(dReached, 1.0);
    EXPECT_LT(dReached, dExpected / 2);
}

TEST_F(WholeFileTest, ASourceNamedLikeASequenceIsReadAsThatOneFile) {
    // The pictures the pattern would stand for are smaller, so the output's size tells which
    // file was read.
    for (const int n : {1, 2, 3}) {
        ASSERT_TRUE(testsupport::MakeMediaFixture(
            {"-f", "lavfi", "-i", "color=c=red:size=32x24", "-vf",
             "drawbox=x=" + std::to_string(n * 8) + ":y=0:w=8:h=8:c=blue", "-frames:v", "1",
             "-update", "1"},
            m_sources.File("img00" + std::to_string(n) + ".png")));
    }
    const std::string literal = m_sources.File("img%03d.png");
    ASSERT_TRUE(testsupport::MakeMediaFixture(
        {"-f", "lavfi", "-i", "testsrc=size=64x48", "-frames:v", "1", "-update", "1"},
        m_sources.File("single.png")));
    std::filesystem::rename(m_sources.File("single.png"), literal);

    const std::string output = m_out.File("out.mp4");
    const RunResult run =
        RunConvert({"-i", literal, "-vcodec", "mpeg4", "-f", "mp4", "-y", output});
    ExpectDone(run, m_out.Path(), {}, output);
    EXPECT_EQ(testsupport::CountVideoFrames(output), 1);
    const RunResult size = testsupport::Run({"ffprobe", "-v", "error", "-show_entries",
                                             "stream=width,height", "-of", "csv=p=0", output});
    EXPECT_EQ(size.output, "64,48\n");
}

struct PictureCase {
    const char* name;
    std::vector<std::string> taken;
    const char* expected;
};

class PictureOutputTest : public WholeFileTest, public testing::WithParamInterface<PictureCase> {};

TEST_P(PictureOutputTest, TakesTheNextFreeNameAndLeavesTheOthers) {
    for (const std::string& name : GetParam().taken) {
        testsupport::WriteTextFile(m_out.File(name), "an older picture called " + name);
    }
    const Contents before = FolderContents(m_out.Path());
    std::vector<std::string> args{"-i", Source("clip.mkv")};
    args.insert(args.end(), JPEG_PICTURE.begin(), JPEG_PICTURE.end());
    args.insert(args.end(), {"-rename_postfix", "_converted", "-y", m_out.File("pic.jpg")});
    const RunResult run = RunConvert(args);
    const std::string expected = m_out.File(GetParam().expected);
    ExpectDone(run, m_out.Path(), before, expected);
    EXPECT_EQ(testsupport::StreamTypesOf(expected), "video\n");
    EXPECT_EQ(testsupport::CountVideoFrames(expected), 1);
}

INSTANTIATE_TEST_SUITE_P(Names, PictureOutputTest,
                         testing::Values(PictureCase{"Free", {}, "pic.jpg"},
                                         PictureCase{"Taken", {"pic.jpg"}, "pic_converted.jpg"},
                                         PictureCase{"TakenTwice",
                                                     {"pic.jpg", "pic_converted.jpg"},
                                                     "pic_converted(1).jpg"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TakenNameCase {
    const char* name;
    bool bDuringTheRun; // a regular file appears mid-run, else a dangling link is there first
    TemporaryForm form;
};

class TakenNameTest : public WholeFileTest, public testing::WithParamInterface<TakenNameCase> {};

TEST_P(TakenNameTest, WhatTookTheNameStaysAndTheOutputGoesToTheFreeName) {
    const TakenNameCase& c = GetParam();
    const std::string output = m_out.File("out.mp4");
    if (!c.bDuringTheRun) {
        // Followed, the link would have the output written at its target.
        std::filesystem::create_symlink("target.mp4", output);
    }
    Contents before = FolderContents(m_out.Path());
    ChildProcess child;
    ASSERT_GT(StartPacedRun(child, 4.0, output, c.form.env), 0);
    if (c.bDuringTheRun) {
        testsupport::WriteTextFile(output, "someone else's file");
        before[NameOf(output)] = FolderContents(m_out.Path())[NameOf(output)];
    }
    RunResult run;
    run.exitCode = child.Wait();
    run.output = child.Output();
    ExpectDone(run, m_out.Path(), before, m_out.File("out(1).mp4"));
    EXPECT_FALSE(std::filesystem::exists(m_out.File("target.mp4")));
}

INSTANTIATE_TEST_SUITE_P(Names, TakenNameTest,
                         testing::Values(TakenNameCase{"FileDuringTheRunUnnamed", true, UNNAMED},
                                         TakenNameCase{"FileDuringTheRunHidden", true, HIDDEN},
                                         TakenNameCase{"DanglingLinkUnnamed", false, UNNAMED},
                                         TakenNameCase{"DanglingLinkHidden", false, HIDDEN}),
                         [](const auto& info) { return std::string(info.param.name); });

class OverwriteFlagTest : public WholeFileTest,
                          public testing::WithParamInterface<TemporaryForm> {};

// ffmpeg writes over the file convert made for it, whether the caller said -y, -n or neither;
// an output already at the name is kept all the same.
TEST_P(OverwriteFlagTest, TheFlagNeitherStopsTheRunNorReplacesAFile) {
    const std::string output = m_out.File("out.mp4");
    testsupport::WriteTextFile(output, "an older file");
    const Contents before = FolderContents(m_out.Path());
    for (const char* flag : {"", "-y", "-n"}) {
        std::vector<std::string> args{"-i", Source("clip.mkv"), "-vcodec", "mpeg4", "-f", "mp4"};
        if (*flag != '\0') {
            args.emplace_back(flag);
        }
        args.push_back(output);
        const RunResult run = RunConvert(args, GetParam().env);
        ExpectDone(run, m_out.Path(), before, m_out.File("out(1).mp4"));
        std::filesystem::remove(m_out.File("out(1).mp4"));
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, OverwriteFlagTest, testing::Values(UNNAMED, HIDDEN),
                         [](const auto& info) { return std::string(info.param.name); });

class TwoRunsTest : public WholeFileTest, public testing::WithParamInterface<TemporaryForm> {};

TEST_P(TwoRunsTest, TwoRunsToOneNameBothEndDoneUnderTwoNames) {
    const std::string source = Source("clip.mkv");
    const std::string output = m_out.File("out.mp4");
    const std::vector<std::string> args{"-i",  source, "-vcodec", "libx264", "-acodec",
                                        "aac", "-f",   "mp4",     "-y",      output};
    ChildProcess first;
    ChildProcess second;
    ASSERT_TRUE(StartConvert(first, args, GetParam().env));
    ASSERT_TRUE(StartConvert(second, args, GetParam().env));
    std::set<std::string> reported;
    for (ChildProcess* child : {&first, &second}) {
        EXPECT_EQ(child->Wait(), 0) << child->Output();
        const std::string last = LastLine(child->Output());
        ASSERT_TRUE(last.starts_with(OUTPUT_KEY)) << child->Output();
        reported.insert(last.substr(OUTPUT_KEY.size()));
    }
    EXPECT_EQ(reported, (std::set<std::string>{output, m_out.File("out(1).mp4")}));
    EXPECT_EQ(testsupport::FileNamesIn(m_out.Path()),
              (std::set<std::string>{"out.mp4", "out(1).mp4"}));
    for (const std::string& path : reported) {
        EXPECT_EQ(testsupport::StreamTypesOf(path), "video\naudio\n") << path;
        EXPECT_TRUE(testsupport::DecodesCleanly(path)) << path;
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, TwoRunsTest, testing::Values(UNNAMED, HIDDEN),
                         [](const auto& info) { return std::string(info.param.name); });

// -- A stop against the end of the run ---------------------------------------------------------

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The media time of ffmpeg's last status line, seconds; 0 when there is none.
double ReachedTime(const std::string& output) {
    const size_t at = output.rfind("time=");
    int hours = 0;
    int minutes = 0;
    double seconds = 0.0;
    return at != std::string::npos && std::sscanf(output.c_str() + at, "time=%d:%d:%lf", &hours,
                                                  &minutes, &seconds) == 3
               ? hours * 3600.0 + minutes * 60.0 + seconds
               : 0.0;
}

double Median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

struct StopRaceCase {
    const char* name;
    TemporaryForm form;
    bool bWholeGroup; // as the engine stops a run, else convert alone
};

class StopRaceTest : public WholeFileTest, public testing::WithParamInterface<StopRaceCase> {};

TEST_P(StopRaceTest, AStopAroundTheEndGivesEitherAWholeOutputOrNothing) {
    const StopRaceCase& c = GetParam();
    const std::string source = Source("clip.mkv");
    // An older file keeps the name asked for; a done run goes beside it.
    testsupport::WriteTextFile(m_out.File("out.mp4"), "an older file of that name");
    const Contents before = FolderContents(m_out.Path());
    const std::string output = m_out.File("out(1).mp4");
    const std::vector<std::string> args{"-i",  source, "-vcodec", "mpeg4", "-acodec",
                                        "aac", "-f",   "mp4",     "-y",    m_out.File("out.mp4")};
    // When runs here and now report their output aims the stops: convert settles between a stop
    // and a finished run in the few milliseconds before that line.
    std::vector<double> ends;
    for (int i = 0; i < 2; ++i) {
        ChildProcess child;
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(StartConvert(child, args, c.form.env));
        ASSERT_TRUE(child.ReadUntil(OUTPUT_KEY)) << child.Output();
        ends.push_back(SecondsSince(start));
        EXPECT_EQ(child.Wait(), 0) << child.Output();
        std::filesystem::remove(output);
    }

    std::random_device device;
    const unsigned seed = device();
    std::mt19937 random(seed);
    // Mostly just before the end, after ffmpeg has finished and before convert has decided;
    // every fourth stop anywhere from the last third of the run to just after its end.
    std::uniform_real_distribution<double> nearTheEnd(-0.04, 0.01);
    std::uniform_real_distribution<double> aroundTheEnd(0.67, 1.1);
    int nDone = 0;
    int nStoppedWhileFfmpegRan = 0;
    int nStoppedAfterFfmpeg = 0; // with the whole two seconds converted
    // Four cases of ten, forty stops in all, run side by side.
    constexpr int ITERATIONS = 10;
    for (int i = 0; i < ITERATIONS && !HasFailure(); ++i) {
        const double dEnd = Median(ends);
        const double dDelay =
            std::max(0.0, i % 4 == 3 ? dEnd * aroundTheEnd(random) : dEnd + nearTheEnd(random));
        SCOPED_TRACE("iteration " + std::to_string(i) + ", seed " + std::to_string(seed) +
                     ", stop after " + std::to_string(dDelay) + " s");
        ChildProcess child;
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(StartConvert(child, args, c.form.env));
        // Watching the output while waiting tells when a run that beat the stop ended.
        if (child.ReadUntil(OUTPUT_KEY, std::chrono::milliseconds(std::lround(dDelay * 1000)))) {
            ends.push_back(SecondsSince(start));
        }
        kill(c.bWholeGroup ? -child.Pid() : child.Pid(), SIGTERM);
        RunResult run;
        run.exitCode = child.Wait();
        run.output = child.Output();
        if (run.exitCode == 0) {
            ++nDone;
            ExpectDone(run, m_out.Path(), before, output);
            std::filesystem::remove(output);
            continue;
        }
        EXPECT_EQ(run.exitCode, 143) << run.output;
        EXPECT_FALSE(child.EndedBySignal()) << run.output;
        ExpectNotDone(run, m_out.Path(), before, "stopped by SIGTERM (signal 15)");
        // ffmpeg's last status line tells whether the stop found it with the source read.
        ++(ReachedTime(run.output) < 1.9 ? nStoppedWhileFfmpegRan : nStoppedAfterFfmpeg);
    }
    std::cout << "[ stop race ] " << c.name << ": done " << nDone
              << ", stopped while ffmpeg converted " << nStoppedWhileFfmpegRan
              << ", stopped after ffmpeg had converted everything " << nStoppedAfterFfmpeg
              << " (seed " << seed << ")" << std::endl;
    RecordProperty("done", nDone);
    RecordProperty("stopped_while_ffmpeg_ran", nStoppedWhileFfmpegRan);
    RecordProperty("stopped_after_ffmpeg", nStoppedAfterFfmpeg);
}

INSTANTIATE_TEST_SUITE_P(Stops, StopRaceTest,
                         testing::Values(StopRaceCase{"ToTheGroupUnnamed", UNNAMED, true},
                                         StopRaceCase{"ToTheGroupHidden", HIDDEN, true},
                                         StopRaceCase{"ToConvertUnnamed", UNNAMED, false},
                                         StopRaceCase{"ToConvertHidden", HIDDEN, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// -- Killed from outside -----------------------------------------------------------------------

struct KillCase {
    const char* name;
    bool bKillFfmpeg; // else convert itself
    TemporaryForm form;
};

class KillTest : public WholeFileTest, public testing::WithParamInterface<KillCase> {};

TEST_P(KillTest, AKilledRunLeavesNothingButAHiddenFileTheNextRunRemoves) {
    const KillCase& c = GetParam();
    const std::string output = m_out.File("out.mp4");
    testsupport::WriteTextFile(output, "an older file of that name");
    const Contents before = FolderContents(m_out.Path());
    ChildProcess child;
    const pid_t ffmpeg = StartPacedRun(child, 20.0, output, c.form.env);
    ASSERT_GT(ffmpeg, 0);
    const pid_t convert = child.Pid();
    kill(c.bKillFfmpeg ? ffmpeg : convert, SIGKILL);
    RunResult run;
    run.exitCode = child.Wait();
    run.output = child.Output();
    if (c.bKillFfmpeg) {
        EXPECT_FALSE(child.EndedBySignal());
        ExpectNotDone(run, m_out.Path(), before, "ffmpeg was ended by SIGKILL (signal 9)");
        EXPECT_EQ(run.exitCode, 137);
        return;
    }
    EXPECT_EQ(run.exitCode, 137);
    EXPECT_TRUE(child.EndedBySignal());
    EXPECT_TRUE(NoProcessLeftIn(m_out.Path()));
    if (c.form.env.empty()) {
        // The unnamed file went with the last process that held it.
        EXPECT_EQ(FolderContents(m_out.Path()), before);
        return;
    }
    // A killed converter cannot remove its hidden file; the next run to that output does.
    const std::string partial = ".out.partial-" + std::to_string(convert) + ".mp4";
    EXPECT_EQ(testsupport::FileNamesIn(m_out.Path()), (std::set<std::string>{"out.mp4", partial}));
    const RunResult next = RunConvert(
        {"-i", Source("clip.mkv"), "-vcodec", "mpeg4", "-f", "mp4", "-y", output}, c.form.env);
    ExpectDone(next, m_out.Path(), before, m_out.File("out(1).mp4"));
}

INSTANTIATE_TEST_SUITE_P(Victims, KillTest,
                         testing::Values(KillCase{"ConvertUnnamed", false, UNNAMED},
                                         KillCase{"ConvertHidden", false, HIDDEN},
                                         KillCase{"FfmpegUnnamed", true, UNNAMED},
                                         KillCase{"FfmpegHidden", true, HIDDEN}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
