/*
 * Works out folder and file paths from environment variables, the password database,
 * /proc/self/exe and user-dirs.dirs, reading them afresh and keeping no state between calls.
 * Lookups go from the most explicit source to a default; an empty string passed between the
 * helpers means that a source had no usable answer. Trailing slashes are cut from what comes from
 * outside, so that "/name" can be appended without doubling the slash. Choosing the settings file
 * can also create the user's folder and copy the shipped file into it.
 */
#include "platform/app_util.h"

#include "platform/file_util.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace {

// Root shrinks to nothing too: "/" becomes "", and "" + "/.config" still gives "/.config".
std::string WithoutTrailingSlashes(std::string path) {
    while (!path.empty() && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// XDG variables only count when they hold an absolute path; a relative one would depend on
// whatever the current folder happens to be.
std::string AbsoluteEnv(const char* name) {
    const std::string value = Env(name);
    return !value.empty() && value.front() == '/' ? WithoutTrailingSlashes(value) : std::string();
}

std::string HomeFolder() {
    const std::string home = Env("HOME");
    if (!home.empty()) {
        return WithoutTrailingSlashes(home);
    }
    // The strings that entry points to live in this buffer, so it has to last until the folder has
    // been copied into the result.
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    // A user without an entry is no error to getpwuid_r: it returns 0 and leaves found null, hence
    // the separate check.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr) {
        return WithoutTrailingSlashes(found->pw_dir);
    }
    return "";
}

std::string ConfigHome() {
    const std::string configHome = AbsoluteEnv("XDG_CONFIG_HOME");
    return !configHome.empty() ? configHome : HomeFolder() + "/.config";
}

// One value of user-dirs.dirs: a double-quoted shell word, either absolute or "$HOME/...".
std::string UserDirsValue(const std::string& quoted) {
    const size_t open = quoted.find('"');
    const size_t close = quoted.rfind('"');
    if (open == std::string::npos || close <= open) {
        return "";
    }
    std::string value;
    for (size_t i = open + 1; i < close; ++i) {
        // The backslash goes and the character after it stays, whatever it is: a\"b becomes a"b.
        if (quoted[i] == '\\' && i + 1 < close) {
            ++i;
        }
        value += quoted[i];
    }
    // Five characters are cut, the length of "$HOME": with a home of /home/u, "$HOME/Docs" becomes
    // "/home/u/Docs". "$HOMEX/Docs" does not match and is dropped below as not absolute.
    if (value == "$HOME" || value.rfind("$HOME/", 0) == 0) {
        value = HomeFolder() + value.substr(5);
    }
    return !value.empty() && value.front() == '/' ? WithoutTrailingSlashes(value) : std::string();
}

std::string DocumentsFromUserDirs() {
    std::string content;
    if (!CFileUtil::ReadWholeFile(ConfigHome() + "/user-dirs.dirs", content)) {
        return "";
    }
    std::istringstream lines(content);
    std::string line;
    std::string documents;
    const std::string key = "XDG_DOCUMENTS_DIR=";
    while (std::getline(lines, line)) {
        const size_t start = line.find_first_not_of(" \t");
        if (start != std::string::npos && line.compare(start, key.size(), key) == 0) {
            // The loop goes on after a match: as in a shell that runs the file, the last
            // assignment wins.
            documents = UserDirsValue(line.substr(start + key.size()));
        }
    }
    return documents;
}

} // namespace

std::string CAppUtil::GetAppPath() {
    const std::string overridden = Env("BRIMVALE_APP_DIR");
    if (!overridden.empty()) {
        return WithoutTrailingSlashes(overridden);
    }
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : WithoutTrailingSlashes(exe.parent_path().string());
}

std::string CAppUtil::GetMyDocumentFolder() {
    const std::string fromEnv = AbsoluteEnv("XDG_DOCUMENTS_DIR");
    if (!fromEnv.empty()) {
        return fromEnv;
    }
    const std::string fromUserDirs = DocumentsFromUserDirs();
    if (!fromUserDirs.empty()) {
        return fromUserDirs;
    }
    const std::string home = HomeFolder();
    return CFileUtil::GetIsDirectoryExist(home + "/Documents") ? home + "/Documents" : home;
}

std::string CAppUtil::GetCommonFileFolder() {
    return "/usr/lib/brimvale-common";
}

std::string CAppUtil::GetUserConfigFolder() {
    return ConfigHome() + "/brimvale";
}

std::string CAppUtil::GetUserStateFolder() {
    const std::string stateHome = AbsoluteEnv("XDG_STATE_HOME");
    return (!stateHome.empty() ? stateHome : HomeFolder() + "/.local/state") + "/brimvale";
}

std::string CAppUtil::GetSettingsFilePath() {
    const std::string appConfig = GetAppPath() + "/config";
    // The folder is tested rather than config.ini itself, so this path is returned even before the
    // file exists.
    if (CFileUtil::GetIsDirectoryCanWrite(appConfig)) {
        return appConfig + "/config.ini";
    }
    // The shipped file brings defaults such as the registry path; a user who already has a file
    // keeps it. A failure here only shows at the first save, which logs why.
    const std::string folder = GetUserConfigFolder();
    const std::string path = folder + "/config.ini";
    // The folder has to come first, as CopyFileIfAbsent creates its temporary file inside it.
    if (CFileUtil::CreateDirectories(folder)) {
        CFileUtil::CopyFileIfAbsent(appConfig + "/config.ini", path);
    }
    return path;
}
