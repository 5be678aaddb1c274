#include "converter/convert_options.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

const std::string CONVERT = BRIMVALE_CONVERT;

// The engine shows a failed run's last line, so a refusal must fit on that one line.
TEST(ConvertMessages, ARefusalIsOneLineThatSaysWhy) {
    const testsupport::RunResult result =
        testsupport::Run({CONVERT, "-i", "/tmp/in.mkv", "-s", "wide", "/tmp/out.mp4"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.output.find('\n'), result.output.size() - 1) << result.output;
    EXPECT_EQ(result.output.rfind("convert: ", 0), 0u) << result.output;
    EXPECT_NE(result.output.find("wide"), std::string::npos) << result.output;
}

// A name that holds an escape sequence would move the cursor or retitle the terminal.
TEST(ConvertMessages, NamesNeverCarryRawControlCharacters) {
    testsupport::TempDir dir;
    const std::string folder = dir.File("\x1b]0;owned\x07\x1b[2J");
    const testsupport::RunResult result =
        testsupport::Run({CONVERT, "-i", dir.File("in.mkv"), folder + "/out.mp4"});
    EXPECT_NE(result.exitCode, 0);
    EXPECT_EQ(result.output.find('\x1b'), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find('\x07'), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("\\e]0;owned\\x07\\e[2J does not exist"), std::string::npos)
        << result.output;
}

// The help is made from the table the parser reads: each option it shows is known to the
// parser, and no paragraph stands in it twice.
TEST(ConvertMessages, TheHelpShowsTheParsersOptionsOnce) {
    const testsupport::RunResult help = testsupport::Run({CONVERT, "--help"});
    ASSERT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.output, CConvertOptions::HelpText());
    for (const char* name : {"-ab", "-s", "-croptop", "-padcolor", "-deinterlace", "-vol", "-sameq",
                             "-auto_quality", "-rename_postfix", "-result_fd"}) {
        ASSERT_NE(CConvertOptions::Find(name), nullptr) << name;
        EXPECT_NE(help.output.find_first_of(" /,", help.output.find(std::string("  ") + name) + 2 +
                                                       std::string(name).size() - 1),
                  std::string::npos)
            << name;
    }
    size_t start = 0;
    std::set<std::string> paragraphs;
    for (size_t end = help.output.find("\n\n"); end != std::string::npos;
         start = end + 2, end = help.output.find("\n\n", start)) {
        EXPECT_TRUE(paragraphs.insert(help.output.substr(start, end - start)).second)
            << help.output.substr(start, end - start);
    }
    for (size_t at = 0, end = 0; (end = help.output.find('\n', at)) != std::string::npos;
         at = end + 1) {
        EXPECT_LE(end - at, 96u) << help.output.substr(at, end - at);
    }
}

} // namespace
