// brimvale-cli estimate: the prediction as JSON, close to what the real conversion writes, and
// under a limit the way the run will go.
#include "cli_fixture.h"
#include "support/test_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using testsupport::RunResult;

class BrimvaleCliEstimate : public CliWithClipTest {};

TEST_F(BrimvaleCliEstimate, TheJsonPredictsTheRealConversionsSize) {
    // ten.mkv is the ten-second clip the fixture makes before each test. Parsing the whole output
    // as JSON also checks that nothing else is printed with it, since a stray line would make
    // parse throw.
    const RunResult estimate =
        Cli({"estimate", "--profile", "MP4 H.264", "--json", m_media.File("ten.mkv")});
    ASSERT_EQ(estimate.exitCode, 0) << estimate.output;
    const auto json = nlohmann::json::parse(estimate.output);
    const long long llBytes = json.at("bytes").get<long long>();
    EXPECT_LE(json.at("bytes_low").get<long long>(), llBytes);
    EXPECT_GE(json.at("bytes_high").get<long long>(), llBytes);
    EXPECT_GT(json.at("seconds").get<double>(), 0.0);
    EXPECT_LE(json.at("seconds_low").get<double>(), json.at("seconds").get<double>());
    EXPECT_GE(json.at("seconds_high").get<double>(), json.at("seconds").get<double>());
    // Without --max-size there is nothing to fit into, so the key has to be absent, not false: a
    // reader can then tell "no limit asked" from "does not fit".
    EXPECT_FALSE(json.contains("fits_at_normal_quality"));
    // Nothing is written beside the source.
    EXPECT_EQ(testsupport::FileNamesIn(m_media.Path()), std::set<std::string>{"ten.mkv"});

    // The real run comes after the folder check above, because its out.mp4 lands in that same
    // folder and would break it.
    const RunResult convert = Cli(
        {"convert", "--profile", "MP4 H.264", m_media.File("ten.mkv"), m_media.File("out.mp4")});
    ASSERT_EQ(convert.exitCode, 0) << convert.output;
    const auto llReal = static_cast<long long>(std::filesystem::file_size(m_media.File("out.mp4")));
    // Together the two checks keep the estimate strictly between half and twice the real size: for
    // a real file of 1,000,000 bytes, 500,001 to 1,999,999 pass. Multiplying either side by two
    // avoids the rounding of an integer division.
    EXPECT_LT(llBytes, 2 * llReal);
    EXPECT_GT(2 * llBytes, llReal);
}

TEST_F(BrimvaleCliEstimate, ALimitSaysWhetherTheNormalQualityFits) {
    // Heavy grain: its normal quality is well above the least a limit may be.
    ASSERT_TRUE(testsupport::MakeMediaFixture(
        {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25,noise=alls=60:allf=t", "-f", "lavfi",
         "-i", "sine=frequency=440:sample_rate=48000", "-t", "6", "-c:v", "libx264", "-crf", "10",
         "-c:a", "aac"},
        m_media.File("grain.mp4")));
    // The two sizes lie far from the turning point on either side: over six seconds 500 MB allows
    // about 667 Mbit/s, and 1 MB about 1.3 Mbit/s for picture and sound together.
    const struct {
        const char* size;
        bool bFits;
        const char* line;
    } cases[] = {
        {"500M", true, "fits in 500 MB at the profile's normal quality"},
        {"1M", false, "needs two passes to fit in 1 MB"},
    };
    for (const auto& c : cases) {
        const RunResult json = Cli({"estimate", "--profile", "MP4 H.264", "--max-size", c.size,
                                    "--json", m_media.File("grain.mp4")});
        ASSERT_EQ(json.exitCode, 0) << json.output;
        // at() throws when the key is missing, so a limit without a verdict fails here too,
        // instead of being read as false.
        EXPECT_EQ(nlohmann::json::parse(json.output).at("fits_at_normal_quality").get<bool>(),
                  c.bFits)
            << c.size;
        const RunResult text = Cli({"estimate", "--profile", "MP4 H.264", "--max-size", c.size,
                                    m_media.File("grain.mp4")});
        EXPECT_NE(text.output.find(c.line), std::string::npos) << text.output;
        EXPECT_NE(text.output.find("to convert"), std::string::npos) << text.output;
    }
}

TEST_F(BrimvaleCliEstimate, RefusalsKeepConvertsExitStatuses) {
    // SOURCE and OUTPUT stand for paths in the temporary folder and are replaced in the loop;
    // other words are passed on as written. A limit of 1k leaves ten seconds of clip only 800
    // bit/s, hence 12, and the last case gets 2 for naming an output, which an estimate has no use
    // for.
    const struct {
        std::vector<std::string> args;
        int nExit;
    } cases[] = {
        {{"--profile", "No Such Profile", "SOURCE"}, 3},
        {{"--profile", "MP4 H.264", "/nonexistent/file.mkv"}, 4},
        {{"--profile", "MP4 H.264", "--max-size", "1k", "SOURCE"}, 12},
        {{"--profile", "MP4 H.264", "SOURCE", "OUTPUT"}, 2},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"estimate"};
        for (const auto& arg : c.args) {
            args.push_back(arg == "SOURCE"   ? m_media.File("ten.mkv")
                           : arg == "OUTPUT" ? m_media.File("out.mp4")
                                             : arg);
        }
        const RunResult run = Cli(args);
        EXPECT_EQ(run.exitCode, c.nExit) << run.output;
    }
}

} // namespace
