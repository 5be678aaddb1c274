#include "engine/output_naming.h"
#include "protocol/free_name.h"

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
        // A name without an extension gets no trailing dot.
        {"no extension", "movie", "_new", {{"movie", "movie_new"}, {"movie_new", "movie_new(1)"}}},
        {"title with dots", "a.b.mkv", "_x", {{"a.b.mkv", "a.b_x.mkv"}}},
        {"nothing there yet", "movie.mp4", "_new", {{nullptr, "movie.mp4"}}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        for (const auto& [existing, expected] : c.steps) {
            if (existing != nullptr) {
                WriteTextFile(dir.File(existing), "x");
            }
            EXPECT_EQ(COutputNaming::MakeUniqueOutputPath(dir.File(c.path), c.postfix),
                      dir.File(expected))
                << c.name;
        }
    }
}

// A title too long for a file name is cut, never the postfix, the counter or the extension,
// and never inside a UTF-8 character.
TEST(OutputNaming, AnOverLongTitleIsShortenedToFitAFileName) {
    const std::string ascii(251, 'a');
    std::string accented;
    for (int i = 0; i < 130; ++i) {
        accented += "\xc3\xa9"; // é, two bytes
    }
    for (const std::string& title : {ascii, accented}) {
        for (int nAttempt = 0; nAttempt < 3; ++nAttempt) {
            const std::string path =
                CFreeName::MakeCandidatePath("/v/" + title + ".mp4", "_converted", nAttempt);
            const std::string name = path.substr(3);
            EXPECT_LE(name.size(), 255u) << nAttempt;
            const char* ending = nAttempt == 0   ? ".mp4"
                                 : nAttempt == 1 ? "_converted.mp4"
                                                 : "_converted(1).mp4";
            EXPECT_TRUE(name.ends_with(ending)) << name;
            const std::string head = name.substr(0, name.size() - std::string(ending).size());
            EXPECT_EQ(title.substr(0, head.size()), head);
            EXPECT_GE(head.size(), 230u);
            EXPECT_NE(static_cast<unsigned char>(title[head.size()]) & 0xC0, 0x80) << nAttempt;
        }
    }
    EXPECT_EQ(CFreeName::MakeCandidatePath("/v/short.mp4", "_c", 2), "/v/short_c(1).mp4");
}

TEST(OutputNaming, AMissingFolderGivesTheFirstCandidate) {
    EXPECT_EQ(COutputNaming::MakeUniqueOutputPath("/no/such/folder/movie.mp4", "_new"),
              "/no/such/folder/movie.mp4");
}

TEST(OutputNaming, AFolderIsNotAFile) {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.File("movie.mp4").c_str(), 0755), 0);
    EXPECT_EQ(COutputNaming::MakeUniqueOutputPath(dir.File("movie.mp4"), "_new"),
              dir.File("movie.mp4"));
}

// A bare file name must stay in the current folder, not move to the root of the file system.
TEST(OutputNaming, ABareNameStaysInTheCurrentFolder) {
    TempDir dir;
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    WriteTextFile("movie.mp4", "x");
    const std::string free = COutputNaming::MakeUniqueOutputPath("movie.mp4", "_new");
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_EQ(free, "movie_new.mp4");
}

} // namespace
