/*
 * Drives a converter output through its life in a real temporary folder: create it, write to it by
 * path, then either publish it under a free name or let it go out of scope. The parameterised
 * tests run the same steps for each form of temporary file, so the forms must agree on everything
 * except whether a partial name shows in the folder meanwhile. A last test, outside the
 * parameters, checks the error text when the folder is absent or not writable.
 */
#include "converter/temporary_output.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <set>
#include <unistd.h>

namespace {

using testsupport::FileNamesIn;
using testsupport::TempDir;

// Opens without O_CREAT, so the path must already lead to the file that Create made; a wrong path
// fails here instead of leaving a stray file. A failed ASSERT returns from this helper only, and
// the calling test carries on.
void WriteThrough(const std::string& path, const std::string& content) {
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    close(fd);
}

// The unnamed file, the named one, and the named one published by a claim, as where the file
// system has neither links nor rename flags (FAT, exFAT and NTFS through FUSE).
class TemporaryOutputTest : public testing::TestWithParam<CTemporaryOutput::Form> {
protected:
    bool Unnamed() const { return GetParam() == CTemporaryOutput::FORM_ANY; }
    std::string Partial() const { return m_dir.File(".out.partial-1.mp4"); }

    TempDir m_dir;
};

// Whatever holds the output's name, and the first free name after it, stays as it was.
TEST_P(TemporaryOutputTest, PublishingNeverReplacesAnythingAndTakesTheNextFreeName) {
    testsupport::WriteTextFile(m_dir.File("out.mp4"), "the user's file");
    // A dangling link still occupies its name, though a check that follows links would report
    // nothing there. With out.mp4 and out_c.mp4 both taken, the suffix "_c" leads to out_c(1).mp4.
    std::filesystem::create_symlink(m_dir.File("nowhere"), m_dir.File("out_c.mp4"));
    CTemporaryOutput output;
    ASSERT_EQ(output.Create(m_dir.File("out.mp4"), Partial(), GetParam()),
              CTemporaryOutput::OUTPUT_OK)
        << output.GetError().ToEnglish();
    EXPECT_EQ(output.IsUnnamed(), Unnamed());
    EXPECT_EQ(FileNamesIn(m_dir.Path()).count(".out.partial-1.mp4"), Unnamed() ? 0u : 1u);
    WriteThrough(output.GetWritePath(), "converted");
    EXPECT_EQ(output.GetSize(), 9);

    std::string published;
    ASSERT_EQ(output.Publish(m_dir.File("out.mp4"), "_c", published), CTemporaryOutput::OUTPUT_OK)
        << output.GetError().ToEnglish();
    EXPECT_EQ(published, m_dir.File("out_c(1).mp4"));
    EXPECT_EQ(testsupport::ReadTextFile(published), "converted");
    EXPECT_EQ(testsupport::ReadTextFile(m_dir.File("out.mp4")), "the user's file");
    EXPECT_EQ(std::filesystem::read_symlink(m_dir.File("out_c.mp4")), m_dir.File("nowhere"));
    EXPECT_EQ(FileNamesIn(m_dir.Path()),
              (std::set<std::string>{"out.mp4", "out_c.mp4", "out_c(1).mp4"}));
}

TEST_P(TemporaryOutputTest, WhatIsNotPublishedLeavesNothing) {
    {
        // The inner scope matters: the destructor has to run before the folder is listed.
        CTemporaryOutput output;
        ASSERT_EQ(output.Create(m_dir.File("out.mp4"), Partial(), GetParam()),
                  CTemporaryOutput::OUTPUT_OK);
        WriteThrough(output.GetWritePath(), "half a file");
    }
    EXPECT_TRUE(FileNamesIn(m_dir.Path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Forms, TemporaryOutputTest,
                         testing::Values(CTemporaryOutput::FORM_ANY, CTemporaryOutput::FORM_NAMED,
                                         CTemporaryOutput::FORM_CLAIMING),
                         [](const auto& info) {
                             // GoogleTest accepts only unique names of letters, digits and
                             // underscores here.
                             return info.param == CTemporaryOutput::FORM_ANY     ? "Unnamed"
                                    : info.param == CTemporaryOutput::FORM_NAMED ? "Named"
                                                                                 : "Claiming";
                         });

TEST(TemporaryOutput, AFolderThatCannotTakeTheFileSaysWhy) {
    TempDir dir;
    CTemporaryOutput missing;
    EXPECT_EQ(missing.Create(dir.File("gone/out.mp4"), dir.File("gone/.out.partial-1.mp4"),
                             CTemporaryOutput::FORM_ANY),
              CTemporaryOutput::OUTPUT_FAILED);
    EXPECT_EQ(missing.GetError().ToEnglish(),
              "the output folder " + dir.File("gone") + " does not exist");

    std::filesystem::create_directory(dir.File("locked"));
    // Read and search without write: the folder can be found and entered, but creating an entry in
    // it fails with EACCES. Root would bypass these bits, hence the unprivileged user below.
    std::filesystem::permissions(dir.File("locked"), std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::owner_exec);
    const auto error = testsupport::AsUnprivilegedUser(
        [&] {
            CTemporaryOutput output;
            output.Create(dir.File("locked/out.mp4"), dir.File("locked/.out.partial-1.mp4"),
                          CTemporaryOutput::FORM_ANY);
            return output.GetError().ToEnglish();
        },
        {dir.File("locked")});
    // An empty optional means no text came back, so it must be ruled out before the dereference.
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, "the output folder " + dir.File("locked") +
                          " cannot be written to (Permission denied)");
}

} // namespace
