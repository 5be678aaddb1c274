/*
 * Gathers leftovers of the same output in two walks and returns how many files went. The first
 * lists the output's folder for names that differ from its partial path only in a run of digits;
 * the second tries the candidate names in order until one is not there. A matching name is never
 * enough to delete a file: each match goes to CFileMark, and only its successes are counted.
 */
#include "converter/partial_file_sweeper.h"

#include "converter/file_mark.h"
#include "converter/option_translator.h"
#include "protocol/free_name.h"

#include <filesystem>

namespace {

// As many names as publishing tries.
constexpr int MAX_CLAIMED_NAMES = 10000;

int RemoveStalePartials(const std::string& outputPath) {
    // The partial name of this output with a marker where the pid goes tells what to look for.
    const std::string marker = "\x01";
    // For "clip.mp4" and a name of the form ".clip.partial-<pid>.mp4", prefix becomes
    // ".clip.partial-" and suffix ".mp4".
    const std::filesystem::path pattern(COptionTranslator::MakePartialPath(outputPath, marker));
    const std::string name = pattern.filename().string();
    const std::string prefix = name.substr(0, name.find(marker));
    const std::string suffix = name.substr(name.find(marker) + marker.size());

    int removed = 0;
    std::error_code ec;
    // A bare file name has no parent path, and an empty path cannot be listed.
    const std::filesystem::path folder =
        pattern.parent_path().empty() ? "." : pattern.parent_path();
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string candidate = entry.path().filename().string();
        // The size test demands at least one character between prefix and suffix, and keeps the
        // unsigned subtraction below from wrapping.
        if (candidate.size() <= prefix.size() + suffix.size() ||
            candidate.compare(0, prefix.size(), prefix) != 0 ||
            candidate.compare(candidate.size() - suffix.size(), suffix.size(), suffix) != 0) {
            continue;
        }
        const std::string digits =
            candidate.substr(prefix.size(), candidate.size() - prefix.size() - suffix.size());
        if (digits.find_first_not_of("0123456789") == std::string::npos &&
            CFileMark::RemoveStalePartial(entry.path().string())) {
            ++removed;
        }
    }
    return removed;
}

} // namespace

int CPartialFileSweeper::RemoveStale(const std::string& outputPath, const std::string& postfix) {
    int removed = RemoveStalePartials(outputPath);
    for (int nAttempt = 0; nAttempt < MAX_CLAIMED_NAMES; ++nAttempt) {
        const std::string candidate = CFreeName::MakeCandidatePath(outputPath, postfix, nAttempt);
        std::error_code ec;
        // symlink_status does not follow links, so a dangling link still counts as a taken name
        // and the walk goes on past it.
        if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, ec))) {
            break;
        }
        removed += CFileMark::RemoveStaleClaim(candidate) ? 1 : 0;
    }
    return removed;
}
