/*
 * Starts and watches child programs for tests and builds the files, locale and rights those tests
 * need. Run drives a ChildProcess through Start, Wait and Output; Start makes a pipe, has Spawn
 * launch the program on its write end and keeps the read end, from which ReadSome gathers the
 * output. The media fixtures, the ffprobe checks and the locale builder go through Run, so they
 * see an exit status with stdout and stderr merged. The process queries read /proc afresh on each
 * call. Failures mostly come back as an empty value, false, -1 or no result, not as an exception.
 */
#include "support/test_support.h"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

namespace {

constexpr uid_t NOBODY = 65534;

// Our environment with the changes of SpawnOptions::env applied.
std::vector<std::string> Environment(const std::vector<std::string>& changes) {
    // With no '=' find gives npos and substr keeps the whole entry, so "KEY" and "KEY=VALUE" have
    // the same key.
    const auto key = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        bool bChanged = false;
        for (const auto& change : changes) {
            bChanged = bChanged || key(change) == key(*entry);
        }
        // The inherited entry is dropped even when a new value follows, as getenv would otherwise
        // find the old one first. With changes {"A=1", "B"}, our A and B both go and A=1 alone is
        // added below.
        if (!bChanged) {
            env.emplace_back(*entry);
        }
    }
    for (const auto& change : changes) {
        if (change.find('=') != std::string::npos) {
            env.push_back(change);
        }
    }
    return env;
}

// The pointers lead into texts, which must outlive them and stay unchanged while they are in use.
// The closing null is how exec finds the end of argv and envp.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// A process may end while we read its files, and a stream would then throw: plain reads.
std::string ReadProcFile(const std::string& path) {
    std::string content;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return content;
    }
    char buffer[4096];
    ssize_t n = 0;
    // Files in /proc report no useful size, so read on to the end. A failed read ends the loop as
    // well and leaves what came before it.
    while ((n = read(fd, buffer, sizeof buffer)) > 0) {
        content.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return content;
}

// False for entries of /proc that are no process and for a process that has gone by now. A zombie
// still counts, with an empty command line.
bool ReadProcessEntry(const std::string& name, ProcessEntry& entry) {
    // Names such as "self" or "meminfo" give 0 here and are turned away.
    entry.pid = static_cast<pid_t>(std::atoi(name.c_str()));
    if (entry.pid <= 0) {
        return false;
    }
    const std::string stat = ReadProcFile("/proc/" + name + "/stat");
    const std::string line = stat.substr(0, stat.find('\n'));
    // The command name in parentheses may hold spaces and parentheses itself.
    const size_t end = line.rfind(')');
    char state = 0;
    int parent = 0;
    // Parsing starts after the last parenthesis: from "42 (a) b) S 7 ..." it takes state S and
    // parent 7. The state is read just to get past it.
    if (end == std::string::npos ||
        sscanf(line.c_str() + end + 1, " %c %d", &state, &parent) != 2) {
        return false;
    }
    entry.parent = static_cast<pid_t>(parent);
    entry.commandLine = ReadProcFile("/proc/" + name + "/cmdline");
    return true;
}

// In the child: the paths to nobody, then our own rights down to nobody's.
bool BecomeNobody(const std::vector<std::string>& ownPaths) {
    for (const auto& path : ownPaths) {
        // lchown changes a link itself and not its target, so a link leading out of the folder
        // leaves the file there with its owner.
        if (lchown(path.c_str(), NOBODY, NOBODY) != 0) {
            return false;
        }
        std::error_code ec;
        // For a path that is a plain file the iterator reports an error in ec and the loop has
        // nothing to visit; the lchown above was enough.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path, ec)) {
            if (lchown(entry.path().c_str(), NOBODY, NOBODY) != 0) {
                return false;
            }
        }
    }
    // The order matters: once setuid has given up root, the process may no longer change its
    // groups or its group id. The check of geteuid confirms the drop before any test code runs.
    return setgroups(0, nullptr) == 0 && setgid(NOBODY) == 0 && setuid(NOBODY) == 0 &&
           geteuid() == NOBODY;
}

// ffmpeg's option values with a decimal point whatever LC_NUMERIC says: the window tests run
// under the QApplication's locale, and ffmpeg refuses "2,000000".
std::string Seconds(double seconds) {
    char text[64];
    // to_chars ignores the locale and writes the shortest text that reads back as the same number:
    // 2.0 gives "2", 0.5 gives "0.5". It adds no NUL, so the string is built up to result.ptr.
    const auto result = std::to_chars(text, text + sizeof text, seconds);
    return std::string(text, result.ptr);
}

} // namespace

TempDir::TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "brimvale-test-XXXXXX").string();
    // mkdtemp creates the folder with access for its owner alone and writes the chosen name over
    // the X's in pattern. Without a folder no test could go on, hence the abort.
    if (mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // A test may have taken away the rights on the folder itself, which would keep its entries
    // from being deleted. Errors go to ec, as a destructor must not throw.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
}

// argv must not be empty, since its first element names the program. Both it and the environment
// are copied because posix_spawnp wants pointers to writable text.
pid_t Spawn(const std::vector<std::string>& argv, int outputFd, const SpawnOptions& options) {
    std::vector<std::string> args = argv;
    std::vector<std::string> env = Environment(options.env);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The copies made by dup2 do not inherit close-on-exec, so the program keeps these two while a
    // close-on-exec outputFd itself closes at exec.
    posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outputFd, STDERR_FILENO);
    if (!options.workingDir.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, options.workingDir.c_str());
    }
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    if (options.bOwnProcessGroup) {
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        // Group 0 means a new group numbered like the child's pid, which lets ChildProcess kill
        // the whole group through -pid.
        posix_spawnattr_setpgroup(&attr, 0);
    } else if (options.bNewSession) {
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    }
    pid_t pid = -1;
    // The temporary pointer vectors live until the end of this full expression, which covers the
    // call.
    const int rc = posix_spawnp(&pid, args.front().c_str(), &actions, &attr, Pointers(args).data(),
                                Pointers(env).data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return rc == 0 ? pid : -1;
}

ChildProcess::~ChildProcess() {
    // The guard matters for -1, the value before Start, after a failed start and after Wait:
    // kill(-1) would signal every process we may signal.
    if (m_pid > 0) {
        kill(m_bOwnProcessGroup ? -m_pid : m_pid, SIGKILL);
        // SIGKILL cannot be caught, so this wait is for the program's end alone; it keeps the
        // child from staying a zombie.
        waitpid(m_pid, nullptr, 0);
    }
    if (m_fd >= 0) {
        close(m_fd);
    }
}

// Meant for one program per object: Attach overwrites the pid and the pipe without reaping or
// closing earlier ones.
bool ChildProcess::Start(const std::vector<std::string>& argv, const SpawnOptions& options) {
    // Close-on-exec, so no other child holds the pipe open; the program's own ends are dup2'd.
    int fds[2];
    if (argv.empty() || pipe2(fds, O_CLOEXEC) != 0) {
        return false;
    }
    const pid_t pid = Spawn(argv, fds[1], options);
    // Our copy of the write end must go, or reading would never reach the end of the output.
    close(fds[1]);
    // Done even when Spawn gave -1, so that the destructor closes the read end.
    Attach(pid, fds[0], options.bOwnProcessGroup);
    return pid > 0;
}

void ChildProcess::Attach(pid_t pid, int outputFd, bool bOwnProcessGroup) {
    m_pid = pid;
    m_fd = outputFd;
    m_bOwnProcessGroup = bOwnProcessGroup;
}

bool ChildProcess::ReadUntil(const std::string& text, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The search covers all output so far, so text split between two reads is found, and text that
    // came earlier succeeds without reading.
    while (m_output.find(text) == std::string::npos) {
        // Each round gets just the time left, rounded down to whole milliseconds, so steady output
        // cannot stretch the limit.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) {
            return false;
        }
    }
    return true;
}

int ChildProcess::Wait() {
    // Emptying the pipe before waitpid keeps a program with much output from blocking on a full
    // pipe while we wait for it. The end comes when the last holder of the write end closes it,
    // which may be a child of the program.
    while (ReadSome(-1)) {
    }
    int status = 0;
    if (m_pid <= 0 || waitpid(m_pid, &status, 0) != m_pid) {
        return -1;
    }
    // The pid may be given to another process once reaped, so forget it: the destructor then
    // signals nothing, and a second Wait returns -1.
    m_pid = -1;
    m_bSignaled = WIFSIGNALED(status);
    // A program killed by SIGKILL (9) gives 137. One that exits with 137 by itself gives the same
    // number, and EndedBySignal tells them apart.
    return m_bSignaled ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// Appends at most one buffer of output. False stands for a timeout, the end of the output and an
// error alike; a timeout of -1 waits without limit.
bool ChildProcess::ReadSome(int timeoutMs) {
    if (m_fd < 0) {
        return false;
    }
    pollfd ready{m_fd, POLLIN, 0};
    int rc = 0;
    while ((rc = poll(&ready, 1, timeoutMs)) < 0 && errno == EINTR) {
    }
    // A closed write end also makes poll return above 0, and the read below then gives 0 for the
    // end of the output.
    if (rc <= 0) {
        return false;
    }
    char buffer[4096];
    const ssize_t n = read(m_fd, buffer, sizeof buffer);
    if (n <= 0) {
        return false;
    }
    m_output.append(buffer, static_cast<size_t>(n));
    return true;
}

RunResult Run(const std::vector<std::string>& argv, const std::string& workingDir) {
    RunResult result;
    ChildProcess child;
    if (!child.Start(argv, {.workingDir = workingDir})) {
        result.exitCode = 127;
        return result;
    }
    result.exitCode = child.Wait();
    result.output = child.Output();
    return result;
}

std::vector<ProcessEntry> ListProcesses() {
    std::vector<ProcessEntry> processes;
    std::error_code ec;
    for (const auto& folder : std::filesystem::directory_iterator("/proc", ec)) {
        ProcessEntry entry;
        if (ReadProcessEntry(folder.path().filename().string(), entry)) {
            processes.push_back(std::move(entry));
        }
    }
    return processes;
}

// The arguments are separated by NULs, so text that spans two of them with a space does not match.
// The calling program is counted too if its own command line holds text.
int CountProcessesMentioning(const std::string& text) {
    int count = 0;
    for (const auto& process : ListProcesses()) {
        count += process.commandLine.find(text) != std::string::npos ? 1 : 0;
    }
    return count;
}

std::vector<pid_t> ChildrenOf(pid_t pid) {
    std::vector<pid_t> children;
    for (const auto& process : ListProcesses()) {
        if (process.parent == pid) {
            children.push_back(process.pid);
        }
    }
    return children;
}

std::optional<std::string> AsUnprivilegedUser(const std::function<std::string()>& check,
                                              const std::vector<std::string>& ownPaths) {
    // An ordinary user keeps its own identity, and ownPaths goes unused.
    if (geteuid() != 0) {
        return check();
    }
    int fds[2];
    if (pipe(fds) != 0) {
        return std::nullopt;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        if (!BecomeNobody(ownPaths)) {
            _exit(1);
        }
        const std::string result = check();
        // _exit skips the exit handlers, static destructors and stdio flushing that belong to the
        // parent and would otherwise run twice.
        _exit(write(fds[1], result.data(), result.size()) == static_cast<ssize_t>(result.size())
                  ? 0
                  : 1);
    }
    // As long as the parent held the write end, the loop below would never see the end of the
    // pipe.
    close(fds[1]);
    std::string result;
    char buffer[4096];
    ssize_t n = 0;
    // Read before waitpid, since a result larger than the pipe's buffer blocks the child until we
    // take it.
    while (pid > 0 && (n = read(fds[0], buffer, sizeof buffer)) > 0) {
        result.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    // The exit status is what tells an empty result, which is valid, from a child that failed
    // before writing one.
    if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return result;
}

std::optional<bool> AsUnprivilegedUser(const std::function<bool()>& check,
                                       const std::vector<std::string>& ownPaths) {
    const auto result =
        AsUnprivilegedUser([&] { return std::string(check() ? "1" : "0"); }, ownPaths);
    return result ? std::optional<bool>(*result == "1") : std::nullopt;
}

ScopedCommaLocale::ScopedCommaLocale() {
    const std::string name = "de_DE.UTF-8";
    // A null name only asks for the current setting. It is copied because a later setlocale may
    // overwrite the returned text.
    m_previous = std::setlocale(LC_NUMERIC, nullptr);
    // The system's copy when it has one (test.sh's German run builds it): localedef takes seconds.
    bool bFound = std::setlocale(LC_NUMERIC, name.c_str()) != nullptr;
    // The compiled folder must bear the locale's own name, because glibc looks for that name under
    // LOCPATH.
    if (!bFound &&
        Run({"localedef", "-i", "de_DE", "-f", "UTF-8", m_dir.File(name)}).exitCode == 0) {
        m_env.Set("LOCPATH", m_dir.Path().c_str());
        bFound = std::setlocale(LC_NUMERIC, name.c_str()) != nullptr;
    }
    // Success is judged by the decimal point in force, not by the name having been accepted.
    m_bSet = bFound && std::string(std::localeconv()->decimal_point) == ",";
}

ScopedCommaLocale::~ScopedCommaLocale() {
    if (!m_previous.empty()) {
        // This runs before the members are destroyed, so LC_NUMERIC has left the built locale by
        // the time LOCPATH is restored and the folder is removed.
        std::setlocale(LC_NUMERIC, m_previous.c_str());
    }
}

std::set<std::string> FileNamesIn(const std::string& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

std::vector<std::string> PartialFilesIn(const std::string& folder, const std::string& title) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        const size_t mark = name.find(".partial-");
        // For ".clip.partial-123.mp4" mark is 5 and the part before it ".clip", which matches
        // title "clip" in full; "clip2" or "cli" does not.
        if (mark != std::string::npos && (title.empty() || name.substr(0, mark) == "." + title)) {
            names.push_back(name);
        }
    }
    return names;
}

std::map<std::string, std::string> FolderContents(const std::string& folder) {
    constexpr std::uintmax_t READ_LIMIT = 16u << 20;
    constexpr std::uintmax_t SHOWN_LIMIT = 200;
    std::map<std::string, std::string> contents;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // symlink_status does not follow links, so a link is recorded by its target path even when
        // that target is missing. Subfolders are not entered.
        const auto status = entry.symlink_status(ec);
        if (std::filesystem::is_symlink(status)) {
            contents[name] = "link to " + std::filesystem::read_symlink(entry.path(), ec).string();
            continue;
        }
        if (std::filesystem::is_directory(status)) {
            contents[name] = "folder";
            continue;
        }
        // On an error file_size gives the largest value of its type, which is over READ_LIMIT, so
        // such a file is not read.
        const std::uintmax_t size = entry.file_size(ec);
        std::string& shown = contents[name];
        shown = "file of " + std::to_string(size) + " bytes";
        if (size <= READ_LIMIT) {
            const std::string bytes = ReadTextFile(entry.path().string());
            // Small files as they are, so a failure shows them; larger ones by a 64-bit FNV-1a
            // hash, which tells any change apart.
            std::uint64_t hash = 14695981039346656037ull;
            for (const unsigned char c : bytes) {
                // The product wraps modulo 2^64, as unsigned arithmetic does and FNV-1a expects.
                hash = (hash ^ c) * 1099511628211ull;
            }
            shown += size <= SHOWN_LIMIT ? ": " + bytes : ", hash " + std::to_string(hash);
        }
    }
    return contents;
}

// Quotes have no special meaning, so an argument holding a space cannot be written this way.
std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

void WriteTextFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// A file that cannot be opened reads as empty, just like an empty one.
std::string ReadTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool MakeMediaFixture(const std::vector<std::string>& args, const std::string& output) {
    std::vector<std::string> argv{"ffmpeg", "-hide_banner", "-loglevel", "error", "-y"};
    argv.insert(argv.end(), args.begin(), args.end());
    // The output comes last because ffmpeg applies options to the file named after them.
    argv.push_back(output);
    return Run(argv).exitCode == 0;
}

std::string StreamTypesOf(const std::string& path) {
    // The "file:" prefix keeps a colon in the path from being read as a protocol name.
    const RunResult probe = Run({"ffprobe", "-v", "error", "-show_entries", "stream=codec_type",
                                 "-of", "csv=p=0", "file:" + path});
    return probe.exitCode == 0 ? probe.output : "";
}

int CountVideoFrames(const std::string& path) {
    const RunResult probe =
        Run({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
             "stream=nb_read_frames", "-of", "csv=p=0", "file:" + path});
    // Without a video stream ffprobe succeeds but prints nothing, hence the test for empty output.
    // atoi stops at the line end, so "50\n" gives 50.
    return probe.exitCode == 0 && !probe.output.empty() ? std::atoi(probe.output.c_str()) : -1;
}

bool DecodesCleanly(const std::string& path) {
    const RunResult decoded =
        Run({"ffmpeg", "-v", "error", "-nostdin", "-i", "file:" + path, "-f", "null", "-"});
    // ffmpeg can report decoding errors and still exit with 0, so its output must be empty as
    // well.
    return decoded.exitCode == 0 && decoded.output.empty();
}

// At 25 frames a second the default 2 seconds make 50 frames. The sine source is mono, and "-ac 2"
// makes it stereo.
bool MakeVideoWithAudio(const std::string& output, double seconds, const std::string& size) {
    const std::string d = Seconds(seconds);
    return MakeMediaFixture(
        {"-f", "lavfi", "-i", "testsrc=size=" + size + ":rate=25:duration=" + d, "-f", "lavfi",
         "-i", "sine=frequency=440:sample_rate=44100:duration=" + d, "-ac", "2", "-shortest"},
        output);
}

bool MakeVideoOnly(const std::string& output, double seconds, const std::string& size) {
    const std::string d = Seconds(seconds);
    return MakeMediaFixture(
        {"-f", "lavfi", "-i", "testsrc=size=" + size + ":rate=25:duration=" + d, "-an"}, output);
}

bool MakeAudioOnly(const std::string& output, double seconds) {
    const std::string d = Seconds(seconds);
    return MakeMediaFixture(
        {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=" + d, "-ac", "2"},
        output);
}

bool MakeLongVideoWithAudio(const std::string& output, double seconds, const std::string& size) {
    const std::string d = Seconds(seconds);
    return MakeMediaFixture({"-f", "lavfi", "-i", "testsrc=size=" + size + ":rate=25:duration=" + d,
                             "-f", "lavfi", "-i",
                             "sine=frequency=440:sample_rate=44100:duration=" + d, "-ac", "2",
                             "-shortest", "-c:v", "mpeg4", "-c:a", "mp2"},
                            output);
}

std::string ProductVersionFromCMakeLists() {
    const std::string text = ReadTextFile(std::string(BRIMVALE_SOURCE_DIR) + "/CMakeLists.txt");
    const size_t project = text.find("project(brimvale");
    // Searching from the project line passes over an earlier VERSION, such as that of
    // cmake_minimum_required.
    const size_t keyword = text.find("VERSION", project);
    if (project == std::string::npos || keyword == std::string::npos) {
        return "";
    }
    // 7 is the length of "VERSION". If the number runs to the end of the text, end is npos and
    // substr takes the rest.
    const size_t start = text.find_first_not_of(" \t", keyword + 7);
    const size_t end = text.find_first_not_of("0123456789.", start);
    return start == std::string::npos ? std::string() : text.substr(start, end - start);
}

std::string LibraryVersionsFromFfmpeg() {
    const RunResult result = Run({"ffmpeg", "-hide_banner", "-version"});
    // "libavformat    59. 27.100 / 59. 27.100": built against, then running with.
    std::map<std::string, std::string> versions;
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t slash = line.find('/');
        if (line.rfind("libav", 0) != 0 || slash == std::string::npos) {
            continue;
        }
        std::string version;
        // ffmpeg pads the numbers with spaces: " 59. 27.100" after the slash becomes "59.27.100".
        for (const char c : line.substr(slash + 1)) {
            if (c != ' ') {
                version += c;
            }
        }
        versions[line.substr(0, line.find(' '))] = version;
    }
    std::string described;
    for (const char* name : {"libavformat", "libavcodec", "libavutil"}) {
        // Indexing adds an empty entry for a library that was not listed, so one missing name, or
        // an ffmpeg that did not start, empties the whole answer.
        if (versions[name].empty()) {
            return "";
        }
        described += (described.empty() ? "" : ", ") + std::string(name) + " " + versions[name];
    }
    return described;
}

} // namespace testsupport
