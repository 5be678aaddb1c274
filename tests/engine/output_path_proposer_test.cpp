/*
 * Checks the paths COutputPathProposer::Propose returns for sources in temporary folders. The name
 * starts as the source's title with the new extension; while it is taken, it gets the postfix and
 * then a rising number. The folder is the source's own if it can be written, then the default
 * folder passed in, then the documents folder. Cases with a read-only folder depend on real
 * permissions, so they ask as an unprivileged user and set the mode back afterwards.
 */
#include "engine/output_path_proposer.h"

#include "support/scoped_env.h"
#include "support/test_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

namespace {

using testsupport::TempDir;
using testsupport::WriteTextFile;

TEST(OutputPathProposer, CountsOnFromTheTitleWhileNamesAreTaken) {
    TempDir dir;
    const std::string source = dir.File("movie.avi");
    WriteTextFile(source, "x");
    const struct {
        const char* existing;
        const char* proposed;
    } steps[] = {
        {nullptr, "movie.mp4"},
        {"movie.mp4", "movie_P.mp4"},
        {"movie_P.mp4", "movie_P(1).mp4"},
        {"movie_P(1).mp4", "movie_P(2).mp4"},
    };
    // The files pile up from row to row, so the order of the rows matters: at the last call
    // movie.mp4, movie_P.mp4 and movie_P(1).mp4 all exist, and movie_P(2).mp4 is the first free
    // name.
    for (const auto& step : steps) {
        if (step.existing != nullptr) {
            WriteTextFile(dir.File(step.existing), "x");
        }
        EXPECT_EQ(COutputPathProposer::Propose(source, "mp4", "_P", "/nowhere"),
                  dir.File(step.proposed));
    }
}

// Each source's output goes beside it, whatever was proposed or written before; a source that is
// itself a proposal counts on instead of taking the postfix twice. As an ordinary user, since root
// may write into the read-only folder.
TEST(OutputPathProposer, TheOutputGoesBesideItsSourceAndAProposalCountsOn) {
    TempDir dir;
    TempDir documents;
    ScopedEnv env;
    env.Set("XDG_DOCUMENTS_DIR", documents.Path().c_str());
    // Each source in a folder of its own.
    const struct {
        const char* source;
        std::vector<const char*> present; // beside the source
        std::string proposed;
    } cases[] = {
        {"a/clip.mov", {}, dir.File("a/clip.mp4")},
        {"b/clip.mp4", {}, dir.File("b/clip_P.mp4")},
        {"c/clip_P.mp4", {}, dir.File("c/clip_P(1).mp4")},
        {"d/clip_P(1).mp4", {"clip_P(2).mp4"}, dir.File("d/clip_P(3).mp4")},
        {"e/clip_P.mkv", {}, dir.File("e/clip_P.mp4")},
        {"f/clip_P(01).mp4", {}, dir.File("f/clip_P(01)_P.mp4")},
        {"locked/clip.mov", {}, documents.File("clip.mp4")},
    };
    std::string expected;
    for (const auto& c : cases) {
        const std::string source = dir.File(c.source);
        std::filesystem::create_directories(std::filesystem::path(source).parent_path());
        WriteTextFile(source, "x");
        for (const char* name : c.present) {
            WriteTextFile(std::filesystem::path(source).parent_path() / name, "x");
        }
        expected += std::string(c.source) + " -> " + c.proposed + "\n";
    }
    // Only after the loop, which had to write clip.mov into this folder. Mode 0555 lets the folder
    // be read and searched but takes no new file.
    chmod(dir.File("locked").c_str(), 0555);
    const auto proposals = testsupport::AsUnprivilegedUser(
        [&] {
            std::string shown;
            for (const auto& c : cases) {
                shown += std::string(c.source) + " -> " +
                         COutputPathProposer::Propose(dir.File(c.source), "mp4", "_P", "") + "\n";
            }
            return shown;
        },
        {dir.Path(), documents.Path()});
    // Removing a folder's entries needs write permission on it, so it is given back before dir
    // goes out of scope.
    chmod(dir.File("locked").c_str(), 0755);
    EXPECT_EQ(proposals, expected);
}

// As an ordinary user who owns both folders: root may write into any folder.
TEST(OutputPathProposer, FallsBackToTheDefaultFolderWhenTheFolderIsNotWritable) {
    TempDir sources;
    TempDir fallback;
    const std::string source = sources.File("clip.mov");
    WriteTextFile(source, "x");
    chmod(sources.Path().c_str(), 0555);
    EXPECT_EQ(
        testsupport::AsUnprivilegedUser(
            [&] { return COutputPathProposer::Propose(source, "mp4", "_P", fallback.Path()); },
            {sources.Path(), fallback.Path()}),
        fallback.File("clip.mp4"));
    chmod(sources.Path().c_str(), 0755);
}

TEST(OutputPathProposer, FallsBackToTheDefaultFolderWhenTheFolderIsMissing) {
    TempDir fallback;
    // A folder that does not exist refuses root as well, so no change of user is needed.
    EXPECT_EQ(
        COutputPathProposer::Propose("/no/such/folder/clip.mov", "mp4", "_P", fallback.Path()),
        fallback.File("clip.mp4"));
}

TEST(OutputPathProposer, WithoutADefaultFolderTheDocumentsFolderIsUsedNeverTheRoot) {
    TempDir documents;
    ScopedEnv env;
    env.Set("XDG_DOCUMENTS_DIR", documents.Path().c_str());
    // An empty default folder simply joined to the name would give /clip.mp4, so it has to count
    // as not set.
    EXPECT_EQ(COutputPathProposer::Propose("/no/such/folder/clip.mov", "mp4", "_P", ""),
              documents.File("clip.mp4"));
}

// No trailing dot without an extension; a source without one takes the profile's.
TEST(OutputPathProposer, AMissingExtensionLeavesNoTrailingDot) {
    TempDir dir;
    const struct {
        const char* source;
        const char* extension;
        const char* proposed;
    } cases[] = {
        {"clip.mov", "", "clip"},
        {"noext", "", "noext"},
        {"noext", "mp4", "noext.mp4"},
    };
    // The sources are never written, so noext is a free name in the second row although it is the
    // source's own path.
    for (const auto& c : cases) {
        EXPECT_EQ(COutputPathProposer::Propose(dir.File(c.source), c.extension, "_P", "/x"),
                  dir.File(c.proposed))
            << c.source << " " << c.extension;
    }
}

} // namespace
