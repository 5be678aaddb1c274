#include "engine/output_path_proposer.h"

#include "support/scoped_env.h"
#include "support/test_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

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
    for (const auto& step : steps) {
        if (step.existing != nullptr) {
            WriteTextFile(dir.File(step.existing), "x");
        }
        EXPECT_EQ(COutputPathProposer::Propose(source, "", "mp4", "_P", "/nowhere"),
                  dir.File(step.proposed));
    }
}

TEST(OutputPathProposer, KeepsTheDestinationFolderAndTakesTitleAndExtensionAnew) {
    TempDir sources;
    TempDir outputs;
    const std::string source = sources.File("clip.mov");
    EXPECT_EQ(COutputPathProposer::Propose(source, outputs.File("old.avi"), "mkv", "_P", "/x"),
              outputs.File("clip.mkv"));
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
            [&] { return COutputPathProposer::Propose(source, "", "mp4", "_P", fallback.Path()); },
            {sources.Path(), fallback.Path()}),
        fallback.File("clip.mp4"));
    chmod(sources.Path().c_str(), 0755);
}

TEST(OutputPathProposer, FallsBackToTheDefaultFolderWhenTheFolderIsMissing) {
    TempDir fallback;
    EXPECT_EQ(
        COutputPathProposer::Propose("/no/such/folder/clip.mov", "", "mp4", "_P", fallback.Path()),
        fallback.File("clip.mp4"));
}

TEST(OutputPathProposer, WithoutADefaultFolderTheDocumentsFolderIsUsedNeverTheRoot) {
    TempDir documents;
    ScopedEnv env;
    env.Set("XDG_DOCUMENTS_DIR", documents.Path().c_str());
    EXPECT_EQ(COutputPathProposer::Propose("/no/such/folder/clip.mov", "", "mp4", "_P", ""),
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
    for (const auto& c : cases) {
        EXPECT_EQ(COutputPathProposer::Propose(dir.File(c.source), "", c.extension, "_P", "/x"),
                  dir.File(c.proposed))
            << c.source << " " << c.extension;
    }
}

} // namespace
