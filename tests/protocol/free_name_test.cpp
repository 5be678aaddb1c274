/*
 * Checks how CFreeName builds file names and finds one that is not taken. An attempt number
 * selects the candidate: 0 is the name as given, 1 adds the postfix before the ending, and higher
 * numbers add a counter as well. Find asks a callback about one candidate after another, where
 * true means taken, and starts from the attempt that FindAttempt recognises in the name. The
 * callbacks here record or count the questions, so no file has to exist.
 */
#include "protocol/free_name.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

TEST(FreeName, AFileNameHasADotOnlyBeforeAnExtension) {
    const struct {
        const char* title;
        const char* extension;
        const char* name;
    } cases[] = {
        {"clip", "mp4", "clip.mp4"},
        {"noext", "", "noext"},
        {"a.b", "mkv", "a.b.mkv"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CFreeName::MakeFileName(c.title, c.extension), c.name) << c.title;
    }
}

// Every attempt keeps the name's own ending: an extension, a dot the user typed, or nothing.
TEST(FreeName, CandidatesKeepTheNamesEnding) {
    // Attempt n carries the counter n - 1 from the second on, so attempt 2 ends in "(1)". The
    // leading dot of ".hidden" starts no extension, and the postfix goes to the end of that name.
    const struct {
        const char* path;
        const char* attempts[3];
    } cases[] = {
        {"/v/movie.mp4", {"/v/movie.mp4", "/v/movie_c.mp4", "/v/movie_c(1).mp4"}},
        {"/v/noext", {"/v/noext", "/v/noext_c", "/v/noext_c(1)"}},
        {"/v/typed.", {"/v/typed.", "/v/typed_c.", "/v/typed_c(1)."}},
        {"/v/.hidden", {"/v/.hidden", "/v/.hidden_c", "/v/.hidden_c(1)"}},
        {"bare.mp4", {"bare.mp4", "bare_c.mp4", "bare_c(1).mp4"}},
    };
    for (const auto& c : cases) {
        for (int nAttempt = 0; nAttempt < 3; ++nAttempt) {
            EXPECT_EQ(CFreeName::MakeCandidatePath(c.path, "_c", nAttempt), c.attempts[nAttempt])
                << c.path << " attempt " << nAttempt;
        }
    }
}

// A tampered catalogue's postfix is a part of the name: whatever it holds, every candidate
// stays in the output's folder.
TEST(FreeName, APostfixNeverLeadsOutOfTheFolder) {
    // Slashes and pairs of dots are dropped from the postfix while a single dot stays. From
    // "/../../x" only the x remains, and "..." leaves one dot, which gives "movie..mp4". A postfix
    // of which nothing remains makes attempt 1 equal to the plain name.
    const struct {
        const char* postfix;
        const char* second;
    } cases[] = {
        {"/../../x", "/out/moviex.mp4"},  {"..", "/out/movie.mp4"},
        {"/", "/out/movie.mp4"},          {"a/b", "/out/movieab.mp4"},
        {"_v1.2", "/out/movie_v1.2.mp4"}, {"...", "/out/movie..mp4"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CFreeName::MakeCandidatePath("/out/movie.mp4", c.postfix, 1), c.second)
            << c.postfix;
        for (const char* path : {"/out/movie.mp4", "/out/movie", "/out/.hidden"}) {
            // Attempt 0 does not use the postfix, so the loop starts at 1.
            for (int nAttempt = 1; nAttempt < 4; ++nAttempt) {
                const std::filesystem::path candidate =
                    CFreeName::MakeCandidatePath(path, c.postfix, nAttempt);
                // The parent folder is compared as well as the last component, because a name of
                // ".." would have the right parent and still lead out.
                EXPECT_EQ(candidate.parent_path(), "/out") << c.postfix << " " << path;
                EXPECT_NE(candidate.filename(), "..") << c.postfix << " " << path;
            }
        }
    }
}

TEST(FreeName, FindTriesTheCandidatesInOrderUntilOneIsFree) {
    std::vector<std::string> tried;
    const std::string found =
        CFreeName::Find("/v/movie.mp4", "_c", [&tried](const std::string& candidate) {
            // The candidate is added before the size is tested, so the first two questions are
            // answered with taken and the third with free.
            tried.push_back(candidate);
            return tried.size() < 3;
        });
    EXPECT_EQ(found, "/v/movie_c(1).mp4");
    EXPECT_EQ(tried, (std::vector<std::string>{"/v/movie.mp4", "/v/movie_c.mp4", found}));

    // When every name is taken, Find gives up with an empty string after MAX_ATTEMPTS questions,
    // the one about the plain name included. Callers have to handle that result.
    int nAsked = 0;
    EXPECT_EQ(CFreeName::Find("/v/movie.mp4", "_c",
                              [&nAsked](const std::string&) {
                                  ++nAsked;
                                  return true;
                              }),
              "");
    EXPECT_EQ(nAsked, CFreeName::MAX_ATTEMPTS);
}

// A name this rule made is counted on from where it stands, never given the postfix again.
TEST(FreeName, ANameThatIsAlreadyAFreeNameCountsOn) {
    // nAttempt is the attempt that would produce the given path, and first is the name at attempt
    // 0. "movie_c(4)" is attempt 5 of "movie", so the search continues with "(5)".
    const struct {
        const char* path;
        const char* postfix;
        int nAttempt;
        const char* first;
        const char* next;
    } cases[] = {
        {"/v/movie.mp4", "_c", 0, "/v/movie.mp4", "/v/movie_c.mp4"},
        {"/v/movie_c.mp4", "_c", 1, "/v/movie.mp4", "/v/movie_c(1).mp4"},
        {"/v/movie_c(4).mp4", "_c", 5, "/v/movie.mp4", "/v/movie_c(5).mp4"},
        {"/v/movie_c", "_c", 1, "/v/movie", "/v/movie_c(1)"},
        {"/v/a.b_c.mkv", "_c", 1, "/v/a.b.mkv", "/v/a.b_c(1).mkv"},
        // Not a counter this rule writes, or nothing before the postfix: a title of its own.
        {"/v/movie_c(04).mp4", "_c", 0, "/v/movie_c(04).mp4", "/v/movie_c(04)_c.mp4"},
        {"/v/movie_c().mp4", "_c", 0, "/v/movie_c().mp4", "/v/movie_c()_c.mp4"},
        {"/v/movie(2).mp4", "_c", 0, "/v/movie(2).mp4", "/v/movie(2)_c.mp4"},
        {"/v/_c.mp4", "_c", 0, "/v/_c.mp4", "/v/_c_c.mp4"},
        // Without a postfix a counter may be part of the title ("Episode(2009)").
        {"/v/movie(2).mp4", "", 0, "/v/movie(2).mp4", "/v/movie(2)(1).mp4"},
    };
    for (const auto& c : cases) {
        std::string first;
        EXPECT_EQ(CFreeName::FindAttempt(c.path, c.postfix, first), c.nAttempt) << c.path;
        EXPECT_EQ(first, c.first) << c.path;
        std::vector<std::string> tried;
        const std::string found = CFreeName::Find(c.path, c.postfix, [&](const std::string& name) {
            tried.push_back(name);
            // Both the given name and the plain one count as taken, so neither can be the result,
            // and a search that falls back to the plain name has to move on.
            return name == c.path || name == c.first;
        });
        EXPECT_EQ(found, c.next) << c.path;
        EXPECT_EQ(tried.front(), c.path) << "the name itself is tried first";
    }
}

TEST(FreeName, ATitleIsCutToLeaveRoomForTheRest) {
    const std::string accented = "\xc3\xa9\xc3\xa9\xc3\xa9"; // three é, two bytes each
    // The second argument is the number of bytes to keep free for postfix, counter and extension
    // within a name of 255 bytes: 255 - 5 leaves 250 of the 300 letters. If the rest alone needs
    // more than 255, the title is empty.
    EXPECT_EQ(CFreeName::FitTitle("short", 10), "short");
    EXPECT_EQ(CFreeName::FitTitle(std::string(300, 'a'), 5), std::string(250, 'a'));
    EXPECT_EQ(CFreeName::FitTitle(std::string(300, 'a'), 300), "");
    // Never inside a character: 255 - 250 leaves five bytes, so two whole characters.
    EXPECT_EQ(CFreeName::FitTitle(accented, 250), "\xc3\xa9\xc3\xa9");
}

} // namespace
