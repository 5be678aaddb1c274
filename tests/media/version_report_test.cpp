/*
 * Compares the version report with independent sources: fixed version numbers, what ffmpeg prints,
 * and the product version in the CMake lists.
 */
#include "media/version_report.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/version.h>
}

namespace {

// The major number is all that lies above the low 16 bits, so 300 must not be cut to a byte, which
// would give 44. The 255s are the largest minor and micro values.
TEST(VersionReport, ALibraryVersionReadsMajorMinorMicro) {
    const struct {
        unsigned version;
        const char* text;
    } cases[] = {
        {AV_VERSION_INT(59, 27, 100), "59.27.100"},   {AV_VERSION_INT(57, 28, 100), "57.28.100"},
        {AV_VERSION_INT(8, 7, 0), "8.7.0"},           {AV_VERSION_INT(0, 0, 0), "0.0.0"},
        {AV_VERSION_INT(61, 255, 255), "61.255.255"}, {AV_VERSION_INT(300, 1, 2), "300.1.2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CVersionReport::FormatLibraryVersion(c.version), c.text) << c.text;
    }
}

// The libraries loaded now, as ffmpeg, which loads the same ones, reports them.
TEST(VersionReport, NamesTheLibrariesThisProcessRunsWith) {
    const std::string fromFfmpeg = testsupport::LibraryVersionsFromFfmpeg();
    // Without this, two empty texts would compare as equal.
    ASSERT_FALSE(fromFfmpeg.empty());
    EXPECT_EQ(CVersionReport::DescribeLibraries(), fromFfmpeg);
}

TEST(VersionReport, TheTextNamesTheProgramTheProductsVersionAndTheLibraries) {
    EXPECT_EQ(CVersionReport::GetText("brimvale-cli"),
              "brimvale-cli (Brimvale) " + testsupport::ProductVersionFromCMakeLists() + "\n" +
                  testsupport::LibraryVersionsFromFfmpeg() + "\n");
}

} // namespace
