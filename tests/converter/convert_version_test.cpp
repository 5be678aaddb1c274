// convert --version: the product, the libraries it runs with, and the ffmpeg it would run.
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using testsupport::TempDir;

// Compares the whole output of convert --version with a head that is the same in every case plus
// one line about ffmpeg that depends on the environment. Small shell scripts written by
// WriteScript play ffmpeg, so a case can choose the first line convert reads. The 0755 mode is
// what makes a script count as a program: the file written without it is expected to be reported
// as not found.
void WriteScript(const std::string& path, const std::string& body) {
    testsupport::WriteTextFile(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
}

TEST(ConvertVersion, NamesTheFfmpegItWouldRunAndItsFirstLine) {
    const std::string head = "convert (Brimvale) " + testsupport::ProductVersionFromCMakeLists() +
                             "\n" + testsupport::LibraryVersionsFromFfmpeg() + "\n";
    // command -v is built into the shell, so it needs sh -c. Its answer ends in a newline, which
    // has to be cut off before the path can be run.
    const testsupport::RunResult which = testsupport::Run({"sh", "-c", "command -v ffmpeg"});
    const std::string realFfmpeg = which.output.substr(0, which.output.find('\n'));
    const testsupport::RunResult real = testsupport::Run({realFfmpeg, "-version"});
    const std::string realLine = real.output.substr(0, real.output.find('\n'));
    // Stops the test here if no working ffmpeg is on PATH, since the first case is built from this
    // line.
    ASSERT_EQ(realLine.rfind("ffmpeg version ", 0), 0u) << real.output;

    TempDir dir;
    std::filesystem::create_directories(dir.File("bin"));
    // Put ahead of bin on PATH, this folder shows that the search goes on past a folder without
    // ffmpeg.
    std::filesystem::create_directories(dir.File("empty"));
    WriteScript(dir.File("bin/ffmpeg"), "printf 'ffmpeg version 9.9-test\\nbuilt with care\\n'\n");
    WriteScript(dir.File("crlf"), "printf 'ffmpeg version 9.8-crlf\\r\\nnext\\r\\n'\n");
    WriteScript(dir.File("silent"), "exit 1\n");
    testsupport::WriteTextFile(dir.File("not-executable"), "#!/bin/sh\necho no\n");
    const struct {
        const char* name;
        std::vector<std::string> env;
        std::string line;
    } cases[] = {
        {"the ffmpeg named by BRIMVALE_FFMPEG",
         {"BRIMVALE_FFMPEG=" + realFfmpeg},
         "ffmpeg " + realFfmpeg + ": " + realLine},
        {"the first ffmpeg on PATH",
         {"BRIMVALE_FFMPEG", "PATH=" + dir.File("empty") + ":" + dir.File("bin")},
         "ffmpeg " + dir.File("bin/ffmpeg") + ": ffmpeg version 9.9-test"},
        {"a line ended by CR LF",
         {"BRIMVALE_FFMPEG=" + dir.File("crlf")},
         "ffmpeg " + dir.File("crlf") + ": ffmpeg version 9.8-crlf"},
        {"an ffmpeg that says nothing",
         {"BRIMVALE_FFMPEG=" + dir.File("silent")},
         "ffmpeg " + dir.File("silent") + ": gives no version line"},
        {"BRIMVALE_FFMPEG naming no program",
         {"BRIMVALE_FFMPEG=" + dir.File("not-executable")},
         "ffmpeg: not found (set BRIMVALE_FFMPEG or put ffmpeg on PATH)"},
        {"no ffmpeg on PATH",
         {"BRIMVALE_FFMPEG", "PATH=" + dir.File("empty")},
         "ffmpeg: not found (set BRIMVALE_FFMPEG or put ffmpeg on PATH)"},
    };
    for (const auto& c : cases) {
        testsupport::ChildProcess convert;
        ASSERT_TRUE(convert.Start({BRIMVALE_CONVERT, "--version"}, {.env = c.env})) << c.name;
        // A missing or silent ffmpeg is reported in the text and is no failure of --version.
        EXPECT_EQ(convert.Wait(), 0) << c.name << ": " << convert.Output();
        EXPECT_EQ(convert.Output(), head + c.line + "\n") << c.name;
    }
}

} // namespace
