// Small helpers shared by the test programs: temporary folders, starting programs and watching
// them, waiting for an event, checks as an ordinary user, a decimal-comma locale, and media
// fixtures made with ffmpeg's lavfi sources.
#pragma once

#include "support/scoped_env.h"

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace testsupport {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

struct SpawnOptions {
    std::string workingDir{};       // empty: ours
    std::vector<std::string> env{}; // changes to our environment: "KEY=VALUE" sets, "KEY" removes
    bool bOwnProcessGroup = false;  // a group of its own, as the engine starts the converter
    bool bNewSession = false; // a session (and group) of its own, without a controlling terminal;
                              // not with bOwnProcessGroup
};

// Starts argv[0] (looked up on PATH when it holds no '/') with stdin on /dev/null and stdout and
// stderr on outputFd; the pid, or -1 when it could not start.
pid_t Spawn(const std::vector<std::string>& argv, int outputFd, const SpawnOptions& options = {});

// A started program with its stdout and stderr on one pipe that the test reads. A program still
// running at the end (its whole group, if it has one) is killed and reaped.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Start(const std::vector<std::string>& argv, const SpawnOptions& options = {});
    // Takes over a program someone else started, with the read end of its output pipe.
    void Attach(pid_t pid, int outputFd, bool bOwnProcessGroup);
    // Reads output until text appears; false at the end of the output or after limit.
    bool ReadUntil(const std::string& text,
                   std::chrono::milliseconds limit = std::chrono::seconds(60));
    // Reads to the end of the output and reaps the program: its exit status, 128 + signal when a
    // signal ended it.
    int Wait();
    bool EndedBySignal() const { return m_bSignaled; }

    pid_t Pid() const { return m_pid; }
    const std::string& Output() const { return m_output; }

private:
    bool ReadSome(int timeoutMs);

    pid_t m_pid = -1;
    int m_fd = -1;
    bool m_bOwnProcessGroup = false;
    bool m_bSignaled = false;
    std::string m_output;
};

struct RunResult {
    int exitCode = -1;  // the program's exit status, 128 + signal when a signal ended it
    std::string output; // stdout and stderr together
};

// Runs argv[0] (looked up on PATH when it holds no '/') with the given arguments and waits;
// in folder workingDir when one is given. 127 when it could not start.
RunResult Run(const std::vector<std::string>& argv, const std::string& workingDir = "");

// Polls condition until it holds; whether it did within limit. The limits are generous: they only
// keep a broken program from hanging the suite, they time nothing.
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The running processes, from /proc.
struct ProcessEntry {
    pid_t pid = 0;
    pid_t parent = 0;
    std::string commandLine; // the arguments with their NUL separators
};
std::vector<ProcessEntry> ListProcesses();
// How many processes have text in their command line (the converter and its ffmpeg name the
// output folder, for one).
int CountProcessesMentioning(const std::string& text);
std::vector<pid_t> ChildrenOf(pid_t pid);

// Runs check with the rights of an ordinary user, since root passes every permission check. As
// root, a forked child hands the paths in ownPaths (with all they hold) to user and group nobody
// (65534), drops to that user and runs check; anyone else runs check here. No result when the
// child could not drop its rights or did not report.
std::optional<std::string> AsUnprivilegedUser(const std::function<std::string()>& check,
                                              const std::vector<std::string>& ownPaths = {});
std::optional<bool> AsUnprivilegedUser(const std::function<bool()>& check,
                                       const std::vector<std::string>& ownPaths = {});

// de_DE.UTF-8, a locale with a decimal comma, set for LC_NUMERIC while this object lives: the
// system's when installed, else built with localedef into a temporary folder. IsSet is false when
// neither gave one.
class ScopedCommaLocale {
public:
    ScopedCommaLocale();
    ~ScopedCommaLocale();
    ScopedCommaLocale(const ScopedCommaLocale&) = delete;
    ScopedCommaLocale& operator=(const ScopedCommaLocale&) = delete;

    bool IsSet() const { return m_bSet; }

private:
    TempDir m_dir;
    ScopedEnv m_env;
    std::string m_previous;
    bool m_bSet = false;
};

// The names of everything in folder, hidden entries too.
std::set<std::string> FileNamesIn(const std::string& folder);

// The converter's temporary files (".TITLE.partial-PID.EXT") in folder, of output title when one
// is given.
std::vector<std::string> PartialFilesIn(const std::string& folder, const std::string& title = "");

// Everything in folder, hidden entries too, by name: a file's size and its bytes (a hash of them
// past 200 bytes, only the size past 16 MiB, so a large sparse file is never read), a link's
// target, or "folder". Equal snapshots mean nothing in the folder was added, removed or changed.
std::map<std::string, std::string> FolderContents(const std::string& folder);

// The words of text split at white space, as an argument vector written out in one string.
std::vector<std::string> Words(const std::string& text);

// Writes a small file with the given content.
void WriteTextFile(const std::string& path, const std::string& content);
std::string ReadTextFile(const std::string& path);

// Runs "ffmpeg -hide_banner -loglevel error -y <args...> <output>"; true on success.
bool MakeMediaFixture(const std::vector<std::string>& args, const std::string& output);

// ffprobe's codec_type of each stream of path, one a line ("video\naudio\n"); empty when ffprobe
// cannot read it.
std::string StreamTypesOf(const std::string& path);
// How many frames ffprobe counts in the first video stream of path; -1 when it cannot.
int CountVideoFrames(const std::string& path);
// Whether ffmpeg decodes every stream of path to its end without a single error.
bool DecodesCleanly(const std::string& path);

// Common fixtures: a test pattern with a stereo tone, a picture only, a tone only.
bool MakeVideoWithAudio(const std::string& output, double seconds = 2.0,
                        const std::string& size = "160x120");
bool MakeVideoOnly(const std::string& output, double seconds = 2.0,
                   const std::string& size = "160x120");
bool MakeAudioOnly(const std::string& output, double seconds = 2.0);
// A long picture with a tone in cheap codecs (MPEG-4 part 2, MP2), quick to make, as the source
// of runs that must still be going when the test looks.
bool MakeLongVideoWithAudio(const std::string& output, double seconds = 60.0,
                            const std::string& size = "160x120");

// The product's version as project(brimvale VERSION ...) in the top-level CMakeLists.txt has it,
// read from the file itself; empty when it cannot be found.
std::string ProductVersionFromCMakeLists();
// "libavformat 59.27.100, libavcodec 59.37.100, libavutil 57.28.100": the libraries ffmpeg runs
// with, from its "-version" text (the same shared libraries the programs load); empty when
// ffmpeg cannot say.
std::string LibraryVersionsFromFfmpeg();

} // namespace testsupport
