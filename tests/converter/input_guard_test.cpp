/*
 * Checks what CInputGuard lets through to a conversion. Playlists are recognised by their content
 * and refused, as is an output that is also the input, while plain text, media and missing files
 * pass. Each test builds its files in a temporary folder, calls Check and then reads the reason
 * from the same guard.
 */
#include "converter/input_guard.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::TempDir;

struct PlaylistCase {
    // Used as a file name in the temporary folder, so it also appears in the expected message.
    const char* name;
    const char* content;
    const char* format; // empty: an ordinary input that passes
};

class InputGuardFormatTest : public testing::TestWithParam<PlaylistCase> {};

TEST_P(InputGuardFormatTest, RefusesInputsThatNameOtherFiles) {
    TempDir dir;
    const std::string input = dir.File(GetParam().name);
    testsupport::WriteTextFile(input, GetParam().content);
    CInputGuard guard;
    // The output is a path only; no out.mp4 is created before the check.
    const int nResult = guard.Check({input}, dir.File("out.mp4"));
    if (std::string(GetParam().format).empty()) {
        EXPECT_EQ(nResult, CInputGuard::INPUT_OK) << guard.GetError().ToEnglish();
    } else {
        EXPECT_EQ(nResult, CInputGuard::INPUT_REFUSED);
        EXPECT_EQ(guard.GetError().ToEnglish(), "the input '" + input + "' is a playlist (" +
                                                    GetParam().format +
                                                    "), whose entries are not followed");
    }
}

// Shared by two rows so that only the file name differs. No seg.ts is written, so the refusal
// cannot depend on the entry being there.
constexpr const char* HLS_PLAYLIST = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\nseg.ts\n"
                                     "#EXT-X-ENDLIST\n";

// No name generator here: the file names hold dots, which gtest does not accept in test names, so
// the rows are numbered.
INSTANTIATE_TEST_SUITE_P(
    Playlists, InputGuardFormatTest,
    testing::Values(
        PlaylistCase{"list.m3u8", HLS_PLAYLIST, "hls"},
        // The content decides, not the name.
        PlaylistCase{"holiday.avi", HLS_PLAYLIST, "hls"},
        PlaylistCase{"list.txt", "ffconcat version 1.0\nfile seg.ts\nfile /etc/passwd\n", "concat"},
        PlaylistCase{"stream.mpd",
                     "<?xml version=\"1.0\"?>\n<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" "
                     "profiles=\"urn:mpeg:dash:profile:isoff-live:2011\" type=\"static\">\n"
                     "</MPD>\n",
                     "dash"},
        PlaylistCase{"notes.txt", "just some words\n", ""}));

TEST(InputGuardTest, LetsMediaAndMissingFilesThrough) {
    TempDir dir;
    const std::string media = dir.File("clip.mp4");
    // Must stop the test on failure: missing files pass the guard, so without the clip the check
    // below would prove nothing about media.
    ASSERT_TRUE(testsupport::MakeVideoWithAudio(media, 1.0));
    CInputGuard guard;
    EXPECT_EQ(guard.Check({media, dir.File("missing.mp4")}, dir.File("out.mp4")),
              CInputGuard::INPUT_OK)
        << guard.GetError().ToEnglish();
}

TEST(InputGuardTest, RefusesTheOutputAsInputWhateverItsSpelling) {
    TempDir dir;
    const std::string media = dir.File("clip.mp4");
    ASSERT_TRUE(testsupport::MakeVideoWithAudio(media, 1.0));
    // Same file, different text: comparing the two paths as strings would miss it. The message
    // repeats the output as it was given.
    const std::string sameFile = dir.Path() + "/./clip.mp4";
    CInputGuard guard;
    EXPECT_EQ(guard.Check({media}, sameFile), CInputGuard::INPUT_REFUSED);
    EXPECT_EQ(guard.GetError().ToEnglish(), "the output '" + sameFile + "' is the input file");
}

} // namespace
