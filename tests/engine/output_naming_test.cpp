#include "engine/command_line_builder.h"

#include "support/test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::TempDir;
using testsupport::WriteTextFile;

// Each step adds a file, then asks for a free name beside the first one.
struct NamingCase {
    const char* name;
    const char* path;
    const char* postfix;
    std::vector<std::pair<const char*, const char*>> steps; // file added, name expected
};

TEST(OutputNaming, CountsOnFromTheTitleUntilANameIsFree) {
    const NamingCase cases[] = {
        {"postfix",
         "movie.mp4",
         "_new",
         {{"movie.mp4", "movie_new.mp4"},
          {"movie_new.mp4", "movie_new(1).mp4"},
          {"movie_new(1).mp4", "movie_new(2).mp4"}}},
        // Without a postfix the second try repeats the title before the counter starts.
        {"empty postfix",
         "movie.mp4",
         "",
         {{"movie.mp4", "movie(1).mp4"}, {"movie(1).mp4", "movie(2).mp4"}}},
        {"no extension",
         "movie",
         "_new",
         {{"movie.", "movie_new."}, {"movie_new.", "movie_new(1)."}}},
        {"title with dots", "a.b.mkv", "_x", {{"a.b.mkv", "a.b_x.mkv"}}},
        {"nothing there yet", "movie.mp4", "_new", {{nullptr, "movie.mp4"}}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        for (const auto& [existing, expected] : c.steps) {
            if (existing != nullptr) {
                WriteTextFile(dir.File(existing), "x");
            }
            EXPECT_EQ(CCommandLineBuilder::MakeUniqueOutputPath(dir.File(c.path), c.postfix),
                      dir.File(expected))
                << c.name;
        }
    }
}

TEST(OutputNaming, AMissingFolderGivesTheFirstCandidate) {
    EXPECT_EQ(CCommandLineBuilder::MakeUniqueOutputPath("/no/such/folder/movie.mp4", "_new"),
              "/no/such/folder/movie.mp4");
}

TEST(OutputNaming, AFolderIsNotAFile) {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.File("movie.mp4").c_str(), 0755), 0);
    EXPECT_EQ(CCommandLineBuilder::MakeUniqueOutputPath(dir.File("movie.mp4"), "_new"),
              dir.File("movie.mp4"));
}

// A bare file name must stay in the current folder, not move to the root of the file system.
TEST(OutputNaming, ABareNameStaysInTheCurrentFolder) {
    TempDir dir;
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    WriteTextFile("movie.mp4", "x");
    const std::string free = CCommandLineBuilder::MakeUniqueOutputPath("movie.mp4", "_new");
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_EQ(free, "movie_new.mp4");
}

} // namespace
