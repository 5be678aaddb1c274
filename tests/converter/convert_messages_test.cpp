#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

// The engine shows a failed run's last line, so a refusal must fit on that one line.
TEST(ConvertMessages, ARefusalIsOneLineThatSaysWhy) {
    const testsupport::RunResult result =
        testsupport::Run({BRIMVALE_CONVERT, "-i", "/tmp/in.mkv", "-s", "wide", "/tmp/out.mp4"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.output.find('\n'), result.output.size() - 1) << result.output;
    EXPECT_EQ(result.output.rfind("convert: ", 0), 0u) << result.output;
    EXPECT_NE(result.output.find("wide"), std::string::npos) << result.output;
}

} // namespace
