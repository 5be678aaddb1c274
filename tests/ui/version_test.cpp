// brimvale --version, from the real program.
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Qt on X11 without a display ends the program: --version must answer before Qt starts.
TEST(BrimvaleVersion, NeedsNoDisplay) {
    const std::string version = testsupport::ProductVersionFromCMakeLists();
    const std::string libraries = testsupport::LibraryVersionsFromFfmpeg();
    ASSERT_FALSE(version.empty());
    ASSERT_FALSE(libraries.empty());
    const testsupport::RunResult result =
        testsupport::Run({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=xcb",
                          std::string(BRIMVALE_BUILD_APP_DIR) + "/brimvale", "--version"});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, "brimvale (Brimvale) " + version + "\n" + libraries + "\n");
}

} // namespace
