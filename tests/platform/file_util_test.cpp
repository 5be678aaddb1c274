/*
 * Checks CFileUtil's path splitting, existence and access checks, deletion, reading, copying and
 * atomic writing against real files in temporary folders. Besides the return values, the tests
 * look at what is left on disk: contents, permission bits, and the number or names of the entries,
 * which would give away a forgotten temporary file. Reading and access checks must also refuse
 * what merely sits at the path, such as a folder. Permission tests run their checks through
 * AsUnprivilegedUser, and tests that change a mode or the umask, which outlive a single call, put
 * them back.
 */
#include "platform/file_util.h"

#include "support/test_support.h"
#include "support/unreadable_file.h"

#include <cerrno>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::ReadTextFile;
using testsupport::TempDir;
using testsupport::WriteTextFile;

TEST(FileUtil, SplitsPathsIntoFolderTitleAndExtension) {
    // The last slash ends the folder and the last dot starts the extension, so c.tar.gz splits
    // into "c.tar" and "gz". A dot that begins the name belongs to the title, and a dot in a
    // folder name does not count. Slashes at the split are dropped, which leaves an empty folder
    // for /c.mp4.
    const struct {
        const char* path;
        const char* folder;
        const char* title;
        const char* extension;
    } cases[] = {
        {"/a/b/c.mp4", "/a/b", "c", "mp4"},
        {"/a/b/c.tar.gz", "/a/b", "c.tar", "gz"},
        {"/a/b/c", "/a/b", "c", ""},
        {"/a.d/b/c", "/a.d/b", "c", ""},
        {"/a/b/.hidden", "/a/b", ".hidden", ""},
        {"/a/b/.hidden.txt", "/a/b", ".hidden", "txt"},
        {"/a/b/c.", "/a/b", "c", ""},
        {"/a/b/", "/a/b", "", ""},
        {"/a//b.avi", "/a", "b", "avi"},
        {"c.mp4", "", "c", "mp4"},
        {"/c.mp4", "", "c", "mp4"},
        {"/a/..", "/a", "..", ""},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CFileUtil::GetFileDirectory(c.path), c.folder) << c.path;
        EXPECT_EQ(CFileUtil::GetFileTitle(c.path), c.title) << c.path;
        EXPECT_EQ(CFileUtil::GetFileExtension(c.path), c.extension) << c.path;
    }
}

TEST(FileUtil, AFolderIsNoFileAndAFileIsNoFolder) {
    TempDir dir;
    const std::string file = dir.File("clip.avi");
    WriteTextFile(file, "x");
    EXPECT_TRUE(CFileUtil::GetIsFileExist(file));
    EXPECT_FALSE(CFileUtil::GetIsDirectoryExist(file));
    EXPECT_TRUE(CFileUtil::GetIsFileCanRead(file));
    EXPECT_FALSE(CFileUtil::GetIsDirectoryCanWrite(file));

    EXPECT_TRUE(CFileUtil::GetIsDirectoryExist(dir.Path()));
    EXPECT_FALSE(CFileUtil::GetIsFileExist(dir.Path()));
    EXPECT_FALSE(CFileUtil::GetIsFileCanRead(dir.Path()));
    EXPECT_TRUE(CFileUtil::GetIsDirectoryCanWrite(dir.Path()));

    // An empty path counts as missing and must not be taken for the current folder.
    for (const std::string& missing : {dir.File("none"), std::string()}) {
        EXPECT_FALSE(CFileUtil::GetIsFileExist(missing));
        EXPECT_FALSE(CFileUtil::GetIsDirectoryExist(missing));
    }
}

// Root passes every access check, so the checks run as an ordinary user who owns the folder.
TEST(FileUtil, AccessChecksFollowThePermissionBits) {
    TempDir dir;
    const std::string file = dir.File("locked.avi");
    WriteTextFile(file, "x");
    // The result is an optional, so a check that could not be run compares unequal to both true
    // and false and fails the test.
    const auto asOwner = [&](const std::function<bool()>& check) {
        return testsupport::AsUnprivilegedUser(check, {dir.Path()});
    };
    // Write-only for the owner: the file still exists, since looking it up needs rights on the
    // folder and not on the file, but it cannot be read.
    chmod(file.c_str(), 0200);
    EXPECT_EQ(asOwner([&] { return CFileUtil::GetIsFileExist(file); }), true);
    EXPECT_EQ(asOwner([&] { return CFileUtil::GetIsFileCanRead(file); }), false);
    chmod(dir.Path().c_str(), 0555);
    EXPECT_EQ(asOwner([&] { return CFileUtil::GetIsDirectoryCanWrite(dir.Path()); }), false);
    // The owner's write access comes back so that the folder's content can be removed again.
    chmod(dir.Path().c_str(), 0700);
}

TEST(FileUtil, DeleteFileRemovesFilesButNotFolders) {
    TempDir dir;
    const std::string file = dir.File("old.mp4");
    WriteTextFile(file, "x");
    EXPECT_TRUE(CFileUtil::DeleteFile(file));
    EXPECT_FALSE(CFileUtil::GetIsFileExist(file));
    EXPECT_FALSE(CFileUtil::DeleteFile(file));
    ASSERT_TRUE(CFileUtil::CreateDirectories(dir.File("sub/deeper")));
    // The folder is empty, so a call such as remove(), which also takes empty folders, would
    // delete it.
    EXPECT_FALSE(CFileUtil::DeleteFile(dir.File("sub/deeper")));
    EXPECT_TRUE(CFileUtil::GetIsDirectoryExist(dir.File("sub/deeper")));
}

TEST(FileUtil, ReadWholeFileKeepsEveryByteAndRefusesFolders) {
    TempDir dir;
    // The length is given because building from a plain C string would stop at the NUL after the
    // line break. The literal spells out 14 bytes, and the 15th is its own terminator.
    const std::string content("line\r\n\0binary\xff", 15);
    WriteTextFile(dir.File("data"), content);
    std::string read = "stale";
    ASSERT_TRUE(CFileUtil::ReadWholeFile(dir.File("data"), read));
    EXPECT_EQ(read, content);
    EXPECT_FALSE(CFileUtil::ReadWholeFile(dir.Path(), read));
    EXPECT_FALSE(CFileUtil::ReadWholeFile(dir.File("none"), read));
}

// A settings file's place may hold anything; only a regular file within the cap is read, and
// nothing blocks or grows without end on the way.
TEST(FileUtil, ReadWholeFileReadsOnlyRegularFilesWithinTheCap) {
    TempDir dir;
    // Matched by position with kUnreadableCases: the folder gives EISDIR, the file over the cap
    // EFBIG, and the first two EINVAL.
    const int errors[] = {EINVAL, EINVAL, EISDIR, EFBIG};
    for (size_t i = 0; i < std::size(testsupport::kUnreadableCases); ++i) {
        const auto& c = testsupport::kUnreadableCases[i];
        const std::string path = dir.File(c.name);
        ASSERT_TRUE(testsupport::MakeUnreadable(path, c.kind)) << c.name;
        std::string read = "stale";
        // Cleared so that a value left by setting up the case cannot pass for the error of the
        // read.
        errno = 0;
        EXPECT_FALSE(CFileUtil::ReadWholeFile(path, read)) << c.name;
        EXPECT_EQ(errno, errors[i]) << c.name;
        EXPECT_EQ(read, "stale") << c.name;
    }
    std::string read;
    EXPECT_FALSE(CFileUtil::ReadWholeFile(dir.File("none"), read));
    EXPECT_EQ(errno, ENOENT);
    // The cap itself is still read.
    WriteTextFile(dir.File("data"), "");
    // Extends the empty file with zero bytes to exactly the cap, without building the content in
    // memory.
    std::filesystem::resize_file(dir.File("data"), CFileUtil::MAX_READ_SIZE);
    ASSERT_TRUE(CFileUtil::ReadWholeFile(dir.File("data"), read));
    EXPECT_EQ(read.size(), CFileUtil::MAX_READ_SIZE);
}

// The first use of a per-user settings file: the shipped one is copied in whole, and a file that
// is there already (the user's own, or another instance's copy) is never replaced.
TEST(FileUtil, CopyFileIfAbsentCopiesOnlyWhenTheTargetIsMissing) {
    // The result tells whether the target is there afterwards, not whether anything was copied.
    // With a target in place the call therefore succeeds even without a source, and an empty
    // target counts as present.
    const struct {
        const char* name;
        const char* source; // nullptr: there is none
        const char* target; // before; nullptr: there is none
        bool bResult;
        const char* after; // the target afterwards; nullptr: there is none
    } cases[] = {
        {"no target yet", "[convert]\nRegPath=R\n", nullptr, true, "[convert]\nRegPath=R\n"},
        {"an empty source", "", nullptr, true, ""},
        {"a target already there", "shipped", "mine", true, "mine"},
        {"an empty target already there", "shipped", "", true, ""},
        {"no source", nullptr, nullptr, false, nullptr},
        {"no source, a target already there", nullptr, "mine", true, "mine"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        std::filesystem::create_directories(dir.File("shipped"));
        std::filesystem::create_directories(dir.File("user"));
        if (c.source != nullptr) {
            WriteTextFile(dir.File("shipped/config.ini"), c.source);
        }
        if (c.target != nullptr) {
            WriteTextFile(dir.File("user/config.ini"), c.target);
        }
        EXPECT_EQ(CFileUtil::CopyFileIfAbsent(dir.File("shipped/config.ini"),
                                              dir.File("user/config.ini")),
                  c.bResult)
            << c.name;
        // Comparing the complete listing also catches a temporary file left beside the target, or
        // an empty target made when the source was missing.
        EXPECT_EQ(testsupport::FileNamesIn(dir.File("user")),
                  c.after != nullptr ? std::set<std::string>{"config.ini"}
                                     : std::set<std::string>{})
            << c.name;
        if (c.after != nullptr) {
            EXPECT_EQ(ReadTextFile(dir.File("user/config.ini")), c.after) << c.name;
        }
    }
    TempDir dir;
    WriteTextFile(dir.File("config.ini"), "x");
    // The target's folder is not created on the way, and a target that ends in a slash names no
    // file; both calls fail.
    EXPECT_FALSE(
        CFileUtil::CopyFileIfAbsent(dir.File("config.ini"), dir.File("missing/config.ini")));
    EXPECT_FALSE(CFileUtil::CopyFileIfAbsent(dir.File("config.ini"), dir.File("folder/")));
}

class WriteFileAtomic : public ::testing::Test {
protected:
    // Counts the direct entries of the folder, subfolders and links included; a
    // default-constructed iterator marks the end.
    size_t EntriesInFolder() const {
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(m_dir.Path()),
                                                 std::filesystem::directory_iterator()));
    }
    TempDir m_dir;
};

TEST_F(WriteFileAtomic, ReplacesTheContentAndKeepsThePermissionBits) {
    const std::string path = m_dir.File("config.ini");
    // The longer old text would leave a tail behind if the new one were written over it without
    // cutting the file.
    WriteTextFile(path, "old content that is longer than the new one");
    chmod(path.c_str(), 0640);
    ASSERT_TRUE(CFileUtil::WriteFileAtomic(path, "new"));
    EXPECT_EQ(ReadTextFile(path), "new");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask removes the file type and keeps the permission and special bits. 0640 differs from
    // the 0644 that a new file gets under the common umask 022, so it must come from the old file.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(EntriesInFolder(), 1u) << "the temporary file is gone";
}

TEST_F(WriteFileAtomic, CreatesANewFileWithTheUsualModeNotATemporaryOne) {
    const std::string path = m_dir.File("pfile.cf");
    const mode_t mask = umask(022);
    ASSERT_TRUE(CFileUtil::WriteFileAtomic(path, "abc"));
    umask(mask);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // 0666 without the bits of 022 is 0644. A file made by mkstemp starts as 0600, so its mode has
    // to be adjusted before it takes the final name.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(WriteFileAtomic, ANewFileFollowsTheUmask) {
    for (const mode_t newMask : {mode_t{077}, mode_t{002}, mode_t{027}}) {
        // Each mask gets its own name, so each write creates a new file. The number is printed in
        // decimal: 077 gives new-63.ini.
        const std::string path = m_dir.File("new-" + std::to_string(newMask) + ".ini");
        const mode_t mask = umask(newMask);
        const bool bWritten = CFileUtil::WriteFileAtomic(path, "abc");
        // The umask holds for the whole process, so it is put back before an assertion can leave
        // the test. The expected modes are 0600, 0664 and 0640.
        umask(mask);
        ASSERT_TRUE(bWritten) << newMask;
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0666u & ~newMask) << newMask;
        EXPECT_EQ(ReadTextFile(path), "abc");
    }
    EXPECT_EQ(EntriesInFolder(), 3u) << "no temporary file is left";
}

TEST_F(WriteFileAtomic, WritesThroughASymlinkAndKeepsIt) {
    const std::string real = m_dir.File("real.ini");
    const std::string link = m_dir.File("link.ini");
    WriteTextFile(real, "old");
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    ASSERT_TRUE(CFileUtil::WriteFileAtomic(link, "new"));
    // Renaming a temporary file onto the link's own path would turn the link into a regular file
    // and leave real.ini with its old text.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadTextFile(real), "new");
}

TEST_F(WriteFileAtomic, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    const std::string folderInTheWay = m_dir.File("taken");
    ASSERT_TRUE(CFileUtil::CreateDirectories(folderInTheWay));
    // A file cannot be renamed over a folder, so this write fails at its target; the single entry
    // counted below is the folder itself.
    EXPECT_FALSE(CFileUtil::WriteFileAtomic(folderInTheWay, "x"));
    EXPECT_TRUE(CFileUtil::GetIsDirectoryExist(folderInTheWay));
    EXPECT_EQ(EntriesInFolder(), 1u);
    EXPECT_FALSE(CFileUtil::WriteFileAtomic(m_dir.File("missing/file.ini"), "x"));
}

} // namespace
