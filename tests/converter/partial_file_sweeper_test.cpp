#include "converter/partial_file_sweeper.h"

#include "converter/file_mark.h"
#include "support/test_support.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// A partial as convert leaves it: marked, and locked while the descriptor is open.
int MakePartial(const std::string& path) {
    const int fd = open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
    CFileMark::MarkPartial(fd);
    return fd;
}

bool KeepsUserAttributes(const std::string& folder) {
    const std::string probe = folder + "/probe";
    testsupport::WriteTextFile(probe, "");
    const bool bKept = setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
    std::filesystem::remove(probe);
    return bKept;
}

// Only our own files whose run has ended go: a user's file of the same name stays, and so does
// the file of a run still going, whatever its process id says (another PID namespace).
TEST(PartialFileSweeper, RemovesOnlyOurFilesWhoseLockIsFree) {
    testsupport::TempDir dir;
    if (!KeepsUserAttributes(dir.Path())) {
        GTEST_SKIP() << "the test folder's file system keeps no user attributes";
    }
    close(MakePartial(dir.File(".clip.partial-1234.mp4")));
    const int nRunning = MakePartial(dir.File(".clip.partial-99999999.mp4"));
    close(MakePartial(dir.File(".other.partial-1234.mp4")));
    close(MakePartial(dir.File(".clip.partial-1234.mkv")));
    testsupport::WriteTextFile(dir.File(".clip.partial-4321.mp4"), "the user's own file");
    testsupport::WriteTextFile(dir.File("clip.mp4"), "the user's own file");
    close(CFileMark::Claim(dir.File("clip(1).mp4")));
    const int nClaimed = CFileMark::Claim(dir.File("clip(2).mp4"));

    EXPECT_EQ(CPartialFileSweeper::RemoveStale(dir.File("clip.mp4"), ""), 2);
    const struct {
        const char* name;
        bool stays;
    } files[] = {
        {".clip.partial-1234.mp4", false},
        {".clip.partial-99999999.mp4", true},
        {".other.partial-1234.mp4", true},
        {".clip.partial-1234.mkv", true},
        {".clip.partial-4321.mp4", true},
        {"clip.mp4", true},
        {"clip(1).mp4", false},
        {"clip(2).mp4", true},
    };
    for (const auto& file : files) {
        EXPECT_EQ(std::filesystem::exists(dir.File(file.name)), file.stays) << file.name;
    }
    close(nRunning);
    close(nClaimed);
}

TEST(PartialFileSweeper, AMissingFolderRemovesNothing) {
    EXPECT_EQ(CPartialFileSweeper::RemoveStale("/no/such/folder/clip.mp4", ""), 0);
}

} // namespace
