// brimvale-pfile run as the build and a developer run it.
#include "platform/encode_proxy.h"
#include "support/test_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using testsupport::ReadTextFile;
using testsupport::RunResult;
using testsupport::WriteTextFile;

// The two items fix what the check test expects: the text "2 profiles" and both titles. Only the
// second item has a type attribute. The ü and ß in the comment take more than one byte each in
// UTF-8, so comparing whole texts after a round trip also covers non-ASCII bytes.
const char* const kCatalogue = R"(<?xml version="1.0" encoding="UTF-8"?>
<config>
  <!-- Grüße: text outside ASCII survives -->
  <pfile>
    <item title="MP4 H.264"><parameter name="extension" value="mp4"/></item>
    <item title="MP3 audio" type="audio"><parameter name="extension" value="mp3"/></item>
  </pfile>
</config>
)";

class PfileToolTest : public ::testing::Test {
protected:
    // Takes the arguments by value because the program's path is inserted in front of them.
    // Callers therefore pass only what follows the program name, and an empty list runs the tool
    // with no arguments.
    static RunResult Tool(std::vector<std::string> args) {
        args.insert(args.begin(), BRIMVALE_PFILE_TOOL);
        return testsupport::Run(args);
    }
    // Encodes in this process instead of through the tool, because the tool's encode command
    // refuses broken XML and the check tests need such XML inside a properly encoded file. The
    // check is an EXPECT since gtest's ASSERT macros cannot be used in a function that returns a
    // value.
    std::string Encoded(const std::string& xml) const {
        const std::string path = m_dir.File("in.cf");
        EXPECT_EQ(CEncodeProxy().Encode(xml, path), 0);
        return path;
    }
    testsupport::TempDir m_dir;
};

TEST_F(PfileToolTest, EncodeThenDecodeGivesTheSameText) {
    WriteTextFile(m_dir.File("in.xml"), kCatalogue);
    ASSERT_EQ(Tool({"encode", m_dir.File("in.xml"), m_dir.File("out.cf")}).exitCode, 0);

    // The tool's output is first decoded by the class itself, then by the tool, so an encoder and
    // decoder that agreed only within the tool would still be noticed.
    std::string decoded;
    ASSERT_EQ(CEncodeProxy().Decode(m_dir.File("out.cf"), decoded), 0);
    EXPECT_EQ(decoded, kCatalogue);

    ASSERT_EQ(Tool({"decode", m_dir.File("out.cf"), m_dir.File("back.xml")}).exitCode, 0);
    EXPECT_EQ(ReadTextFile(m_dir.File("back.xml")), kCatalogue);

    // With no output name, decode prints the text. The comparison is exact, so one extra line or
    // status message in the captured output would fail it.
    const RunResult toStdout = Tool({"decode", m_dir.File("out.cf")});
    EXPECT_EQ(toStdout.exitCode, 0);
    EXPECT_EQ(toStdout.output, kCatalogue);
}

TEST_F(PfileToolTest, CheckListsTheProfilesOfAValidFile) {
    const RunResult result = Tool({"check", Encoded(kCatalogue)});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("2 profiles"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("MP4 H.264"), std::string::npos);
    EXPECT_NE(result.output.find("MP3 audio"), std::string::npos);
}

struct BrokenCase {
    const char* name;
    const char* xml;         // encoded as it stands; nullptr: not an encoded file at all
    const char* mustMention; // part of the message
};

// Joins the fixture's helpers with gtest's parameter interface, which TEST_P needs for GetParam.
// Being a class of its own, it leaves the plain TEST_F cases without a parameter.
class PfileCheckTest : public PfileToolTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(PfileCheckTest, RefusesAFileThatIsNotValid) {
    std::string path = m_dir.File("in.cf");
    if (GetParam().xml != nullptr) {
        path = Encoded(GetParam().xml);
    } else {
        // The text is the valid catalogue, so the missing encoding is all that is wrong with this
        // file.
        WriteTextFile(path, kCatalogue);
    }
    const RunResult result = Tool({"check", path});
    EXPECT_NE(result.exitCode, 0) << result.output;
    // A non-zero exit code alone would also accept a failure for some unrelated reason; the
    // expected words tie the refusal to the fault of this case.
    EXPECT_NE(result.output.find(GetParam().mustMention), std::string::npos) << result.output;
}

INSTANTIATE_TEST_SUITE_P(
    Files, PfileCheckTest,
    ::testing::Values(
        BrokenCase{"NotEncoded", nullptr, "not an encoded product configuration"},
        BrokenCase{"NotWellFormed", "<config>\n<pfile>\n</config>", "line 3"},
        BrokenCase{"WrongRoot", "<Config><pfile><item title=\"a\"/></pfile></Config>", "<config>"},
        BrokenCase{"NoProfiles", "<config><pfile/></config>", "no profile"},
        BrokenCase{"DuplicateTitle",
                   "<config><pfile><item title=\"Twin\"><parameter name=\"extension\" "
                   "value=\"mp4\"/></item><item title=\"Twin\"><parameter name=\"extension\" "
                   "value=\"avi\"/></item></pfile></config>",
                   "duplicate profile title \"Twin\""},
        BrokenCase{"NoExtension", "<config><pfile><item title=\"Bare\"/></pfile></config>",
                   "\"Bare\" needs a title and an extension"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PfileToolTest, CheckOfATruncatedFileFails) {
    const std::string path = Encoded(kCatalogue);
    const std::string bytes = ReadTextFile(path);
    // Only the last five bytes go; the start of the file still looks like an encoded one.
    WriteTextFile(path, bytes.substr(0, bytes.size() - 5));
    EXPECT_NE(Tool({"check", path}).exitCode, 0);
}

TEST_F(PfileToolTest, EncodeRefusesBrokenXmlAndWritesNothing) {
    WriteTextFile(m_dir.File("in.xml"), "<config><pfile></config>");
    const RunResult result = Tool({"encode", m_dir.File("in.xml"), m_dir.File("out.cf")});
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(result.output.find("in.xml"), std::string::npos) << result.output;
    // A refused input must not leave an output file behind. The second half relies on this too:
    // out.cf is still absent when the missing input is tried.
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("out.cf")));

    EXPECT_NE(Tool({"encode", m_dir.File("absent.xml"), m_dir.File("out.cf")}).exitCode, 0);
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("out.cf")));
}

TEST_F(PfileToolTest, UsageIsShownOnRequestAndOnWrongArguments) {
    const RunResult help = Tool({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("brimvale-pfile encode IN.xml OUT.cf"), std::string::npos);
    // The cases are no command at all, a command short of one argument, one with none, and an
    // unknown command. Each must exit with 2, whereas help that was asked for exits with 0.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {}, {"encode", "only-one"}, {"check"}, {"frobnicate", "x"}}) {
        const RunResult result = Tool(args);
        EXPECT_EQ(result.exitCode, 2) << args.size();
        EXPECT_NE(result.output.find("Usage:"), std::string::npos);
    }
}

} // namespace
