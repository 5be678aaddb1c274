#include "protocol/free_name.h"

#include "platform/file_util.h"
#include "platform/string_util.h"

#include <charconv>

namespace {

// The longest file name, in bytes, that Linux file systems take (NAME_MAX).
constexpr size_t MAX_FILE_NAME = 255;

// A tampered catalogue's "/../x" must not lead out of the output's folder.
std::string NamePart(const std::string& postfix) {
    std::string part;
    for (const char c : postfix) {
        if (c != '/') {
            part += c;
        }
    }
    for (size_t dots = part.find(".."); dots != std::string::npos; dots = part.find("..")) {
        part.erase(dots, 2);
    }
    return part;
}

// "12" from "(12)" at the end of text, in the form the counter is written in; empty otherwise.
std::string TrailingCounter(const std::string& text) {
    const size_t open = text.rfind('(');
    if (open == std::string::npos || !text.ends_with(')')) {
        return "";
    }
    const std::string digits = text.substr(open + 1, text.size() - open - 2);
    int nCounter = -1;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), nCounter);
    const bool bWritten = error == std::errc() && end == digits.data() + digits.size() &&
                          nCounter >= 0 && std::to_string(nCounter) == digits;
    return bWritten ? digits : "";
}

} // namespace

std::string CFreeName::MakeFileName(const std::string& title, const std::string& extension) {
    return extension.empty() ? title : title + "." + extension;
}

std::string CFreeName::MakeCandidatePath(const std::string& path, const std::string& postfix,
                                         int nAttempt) {
    const std::string folder = CFileUtil::GetFileDirectory(path);
    const std::string title = CFileUtil::GetFileTitle(path);
    // What follows the title, its dot included: ".mp4", "." for "movie.", nothing for "movie".
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string extension = name.substr(title.size());
    // A bare file name stays in the current folder rather than moving to the root.
    const std::string prefix = !folder.empty() ? folder + "/" : path.starts_with('/') ? "/" : "";
    // Each name comes from the title, never from the previous attempt.
    const std::string part = NamePart(postfix);
    const std::string tail = nAttempt == 0   ? ""
                             : nAttempt == 1 ? part
                                             : part + "(" + std::to_string(nAttempt - 1) + ")";
    const std::string ending = tail + extension;
    // An over-long title is shortened so that the postfix, the counter and the extension stay.
    return prefix + FitTitle(title, ending.size()) + ending;
}

int CFreeName::FindAttempt(const std::string& path, const std::string& postfix,
                           std::string& firstPath) {
    firstPath = path;
    const std::string part = NamePart(postfix);
    const std::string title = CFileUtil::GetFileTitle(path);
    if (part.empty()) {
        return 0;
    }
    const std::string counter = TrailingCounter(title);
    // Without its counter: "movie_c(2)" -> "movie_c".
    const std::string named = counter.empty() ? title : title.substr(0, title.rfind('('));
    if (!named.ends_with(part) || named.size() == part.size()) {
        return 0;
    }
    const size_t titleStart = path.size() - path.substr(path.rfind('/') + 1).size();
    firstPath = path.substr(0, titleStart) + named.substr(0, named.size() - part.size()) +
                path.substr(titleStart + title.size());
    return counter.empty() ? 1 : std::stoi(counter) + 1;
}

std::string CFreeName::Find(const std::string& path, const std::string& postfix,
                            const std::function<bool(const std::string&)>& isTaken) {
    std::string firstPath;
    const int nFirst = FindAttempt(path, postfix, firstPath);
    for (int nAttempt = nFirst; nAttempt < nFirst + MAX_ATTEMPTS; ++nAttempt) {
        const std::string candidate = MakeCandidatePath(firstPath, postfix, nAttempt);
        if (!isTaken(candidate)) {
            return candidate;
        }
    }
    return "";
}

std::string CFreeName::FitTitle(const std::string& title, size_t nOtherBytes) {
    const size_t nRoom = nOtherBytes < MAX_FILE_NAME ? MAX_FILE_NAME - nOtherBytes : 0;
    return CStringUtil::CutUtf8(title, nRoom);
}
