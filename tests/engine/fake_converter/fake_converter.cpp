// A stand-in for the converter: does what its arguments say, in the order given, so the runner's
// tests control exactly what arrives on the pipe and how the program ends.
//   -result_fd N      the runner's result channel (taken as given: it is descriptor 3)
//   --chunk TEXT      writes TEXT (escapes \r \n \t \0 \\) with one write()
//   --result TEXT     writes TEXT (the same escapes) to the result channel with one write()
//   --result-size N PATH  writes "done PATH" padded with "/." to N bytes to the result channel
//   --sleep MS        sleeps
//   --exit N          exits with status N at once
//   --ignore-term     ignores SIGTERM from here on
//   --write-file PATH writes a small file (the "output")
//   --pid-file PATH   writes our pid to PATH (complete once it appears)
//   --check-stdin     exits 3 unless stdin is a pipe that stays open
//   --check-fds       exits 4 when a pipe other than our standard ones and the result channel
//                     is open
//   --check-fds-of PID  exits 4 when we hold the input or output pipe of process PID
// The end of the arguments exits 0.
// With FAKE_CONVERTER_STUBBORN_FFMPEG set it stands in for an ffmpeg that ignores stops instead:
// the arguments are ffmpeg's; it creates the output (the last argument, less "file:"), writes
// "ready" and waits with SIGTERM and SIGINT ignored until it is killed.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out.push_back(text[i]);
            continue;
        }
        switch (text[++i]) {
        case 'r':
            out.push_back('\r');
            break;
        case 'n':
            out.push_back('\n');
            break;
        case 't':
            out.push_back('\t');
            break;
        case '0':
            out.push_back('\0');
            break;
        default:
            out.push_back(text[i]);
            break;
        }
    }
    return out;
}

void WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            std::exit(5);
        }
        done += static_cast<size_t>(n);
    }
}

void WriteFile(const std::string& path, const std::string& content) {
    // Written beside and renamed, so a reader never sees half of it.
    const std::string temporary = path + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        std::exit(6);
    }
    std::fputs(content.c_str(), file);
    std::fclose(file);
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::exit(6);
    }
}

bool IsOpenPipe(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) {
        return false;
    }
    // A pipe at EOF polls readable at once; ours never gets a writer's close.
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 100) == 0;
}

bool SamePipe(const struct stat& a, int fd) {
    struct stat b {};
    return fstat(fd, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The descriptor of the runner's result channel.
constexpr int RESULT_FD = 3;

// Pipes open beyond 0..3 that are not one of those: leaked from our parent.
bool HasForeignPipe() {
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) {
        return true;
    }
    bool found = false;
    const int own = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        const int fd = std::atoi(entry->d_name);
        struct stat st {};
        if (entry->d_name[0] == '.' || fd <= RESULT_FD || fd == own || fstat(fd, &st) != 0 ||
            !S_ISFIFO(st.st_mode)) {
            continue;
        }
        if (!SamePipe(st, STDIN_FILENO) && !SamePipe(st, STDOUT_FILENO) &&
            !SamePipe(st, STDERR_FILENO) && !SamePipe(st, RESULT_FD)) {
            std::fprintf(stderr, "foreign pipe on fd %d\n", fd);
            found = true;
        }
    }
    closedir(dir);
    return found;
}

// Whether we hold one of the pipes that process pid has as its stdin or stdout.
bool HoldsPipeOf(const std::string& pid) {
    for (const char* fd : {"/0", "/1"}) {
        struct stat theirs {};
        if (stat(("/proc/" + pid + "/fd" + fd).c_str(), &theirs) != 0) {
            return true;
        }
        if (!S_ISFIFO(theirs.st_mode)) {
            continue;
        }
        for (int own = STDERR_FILENO + 1; own < 1024; ++own) {
            if (SamePipe(theirs, own)) {
                std::fprintf(stderr, "fd %d is a pipe of process %s\n", own, pid.c_str());
                return true;
            }
        }
    }
    return false;
}

int RunStubbornFfmpeg(int argc, char** argv) {
    std::signal(SIGTERM, SIG_IGN);
    std::signal(SIGINT, SIG_IGN);
    std::string output = argc > 1 ? argv[argc - 1] : "";
    if (output.rfind("file:", 0) == 0) {
        output.erase(0, 5);
    }
    WriteFile(output, "");
    WriteAll(STDOUT_FILENO, "ready\n");
    for (;;) {
        pause();
    }
}

} // namespace

int main(int argc, char** argv) {
    if (std::getenv("FAKE_CONVERTER_STUBBORN_FFMPEG") != nullptr) {
        return RunStubbornFfmpeg(argc, argv);
    }
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const std::string value = (i + 1 < argc) ? argv[i + 1] : "";
        if (option == "-result_fd") {
            ++i;
        } else if (option == "--chunk") {
            WriteAll(STDOUT_FILENO, Unescape(value));
            ++i;
        } else if (option == "--result") {
            WriteAll(RESULT_FD, Unescape(value));
            ++i;
        } else if (option == "--result-size") {
            std::string path = i + 2 < argc ? argv[i + 2] : "";
            const size_t size = static_cast<size_t>(std::atol(value.c_str()));
            while (path.size() + 6 < size) {
                path = "/." + path;
            }
            WriteAll(RESULT_FD, "done " + path + "\n");
            i += 2;
        } else if (option == "--sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(value.c_str())));
            ++i;
        } else if (option == "--exit") {
            return std::atoi(value.c_str());
        } else if (option == "--ignore-term") {
            std::signal(SIGTERM, SIG_IGN);
        } else if (option == "--write-file") {
            WriteFile(value, "converted");
            ++i;
        } else if (option == "--pid-file") {
            WriteFile(value, std::to_string(getpid()));
            ++i;
        } else if (option == "--check-stdin") {
            if (!IsOpenPipe(STDIN_FILENO)) {
                std::fputs("stdin is not an open pipe\n", stderr);
                return 3;
            }
        } else if (option == "--check-fds") {
            if (HasForeignPipe()) {
                return 4;
            }
        } else if (option == "--check-fds-of") {
            if (HoldsPipeOf(value)) {
                return 4;
            }
            ++i;
        } else {
            std::fprintf(stderr, "fake_converter: unknown option %s\n", option.c_str());
            return 2;
        }
    }
    return 0;
}
