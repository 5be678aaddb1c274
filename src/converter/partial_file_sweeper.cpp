#include "converter/partial_file_sweeper.h"

#include "converter/option_translator.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>

namespace {

bool IsRunning(pid_t pid) {
    return kill(pid, 0) == 0 || errno != ESRCH;
}

} // namespace

int CPartialFileSweeper::RemoveStale(const std::string& outputPath) {
    // The partial name of this output with a marker where the pid goes tells what to look for.
    const std::string marker = "\x01";
    const std::filesystem::path pattern(COptionTranslator::MakePartialPath(outputPath, marker));
    const std::string name = pattern.filename().string();
    const std::string prefix = name.substr(0, name.find(marker));
    const std::string suffix = name.substr(name.find(marker) + marker.size());

    int removed = 0;
    std::error_code ec;
    const std::filesystem::path folder =
        pattern.parent_path().empty() ? "." : pattern.parent_path();
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string candidate = entry.path().filename().string();
        if (candidate.size() <= prefix.size() + suffix.size() ||
            candidate.compare(0, prefix.size(), prefix) != 0 ||
            candidate.compare(candidate.size() - suffix.size(), suffix.size(), suffix) != 0) {
            continue;
        }
        const std::string digits =
            candidate.substr(prefix.size(), candidate.size() - prefix.size() - suffix.size());
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) {
            continue;
        }
        const pid_t pid = static_cast<pid_t>(std::atol(digits.c_str()));
        if (pid > 0 && !IsRunning(pid) && entry.is_regular_file(ec) &&
            std::filesystem::remove(entry.path(), ec)) {
            ++removed;
        }
    }
    return removed;
}
