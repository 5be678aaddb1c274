#include "converter/partial_file_sweeper.h"

#include "support/test_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The pid of a process that has ended.
pid_t EndedPid() {
    const pid_t pid = fork();
    if (pid == 0) {
        _exit(0);
    }
    waitpid(pid, nullptr, 0);
    return pid;
}

TEST(PartialFileSweeper, RemovesOnlyThisOutputsPartialsOfEndedRuns) {
    testsupport::TempDir dir;
    const std::string ended = std::to_string(EndedPid());
    const std::string running = std::to_string(getpid());
    const struct {
        std::string name;
        bool stays;
    } files[] = {
        {".clip.partial-" + ended + ".mp4", false},
        {".clip.partial-" + running + ".mp4", true}, // a run still going
        {".other.partial-" + ended + ".mp4", true},  // another output
        {".clip.partial-" + ended + ".mkv", true},   // another extension
        {".clip.partial-abc.mp4", true},
        {"clip.mp4", true},
    };
    for (const auto& file : files) {
        testsupport::WriteTextFile(dir.File(file.name), "x");
    }
    EXPECT_EQ(CPartialFileSweeper::RemoveStale(dir.File("clip.mp4")), 1);
    for (const auto& file : files) {
        EXPECT_EQ(std::filesystem::exists(dir.File(file.name)), file.stays) << file.name;
    }
}

TEST(PartialFileSweeper, AMissingFolderRemovesNothing) {
    EXPECT_EQ(CPartialFileSweeper::RemoveStale("/no/such/folder/clip.mp4"), 0);
}

} // namespace
