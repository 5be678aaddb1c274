// The runner with the real convert, and with the program that started it killed: what the
// channel carries whole, what nothing on the output can fake, and that no converter outlives
// the program that started it.
#include "engine/convert_process.h"

#include "platform/simple_logger.h"
#include "support/scoped_env.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using testsupport::WaitUntil;

const std::string CONVERT = std::string(BRIMVALE_BUILD_APP_DIR) + "/convert";

// Gone, or a zombie that runs no more and waits to be reaped by whoever adopted it.
bool HasEnded(pid_t pid) {
    const std::string stat = testsupport::ReadTextFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t nState = stat.rfind(") ");
    return nState == std::string::npos || stat[nState + 2] == 'Z' || stat[nState + 2] == 'X';
}

class ConverterRunTest : public testing::Test {
protected:
    void SetUp() override {
        m_env.Set("XDG_STATE_HOME", m_dir.Path().c_str());
        CSimpleLogger::Release();
    }
    void TearDown() override { CSimpleLogger::Release(); }

    // Converts source to output with the real convert through the runner.
    void Convert(const std::string& source, const std::string& output) {
        m_task.m_strOutputPath = output;
        m_task.m_dDuration = 1.0;
        m_task.m_bFinished = false;
        CConvertProcess process;
        ASSERT_EQ(process.Launch(&m_task, {CONVERT, "-i", source, "-y", output}, "convert"), 0);
        ASSERT_TRUE(WaitUntil([&] { return m_task.m_bFinished.load(); }));
    }

    testsupport::TempDir m_dir;
    ScopedEnv m_env;
    CConvertTask m_task;
};

// Nested folders of long names make a path longer than any output line may be.
TEST_F(ConverterRunTest, ALongOutputPathIsDoneWithTheWholePath) {
    const std::string source = m_dir.File("in.mkv");
    ASSERT_TRUE(testsupport::MakeVideoOnly(source, 1.0));
    for (const size_t nLength : {size_t{600}, size_t{1000}}) {
        std::string folder = m_dir.File("long-" + std::to_string(nLength));
        while (folder.size() + 1 + 100 + 8 < nLength) {
            folder += "/" + std::string(100, 'f');
        }
        folder += "/" + std::string(nLength - folder.size() - 9, 'g');
        std::filesystem::create_directories(folder);
        const std::string output = folder + "/out.mp4";
        ASSERT_EQ(output.size(), nLength);
        Convert(source, output);
        EXPECT_TRUE(m_task.m_outcome.IsDone()) << m_task.m_outcome.m_reason.ToEnglish();
        EXPECT_EQ(m_task.m_outcome.m_strOutputPath, output);
        EXPECT_EQ(m_task.m_strOutputPath, output);
        EXPECT_TRUE(std::filesystem::exists(output));
    }
}

// ffmpeg lists the source's metadata on the shared output; a line there that looks like a
// result changes nothing.
TEST_F(ConverterRunTest, MetadataThatLooksLikeAResultIsNoResult) {
    const std::string source = m_dir.File("in.mkv");
    ASSERT_TRUE(testsupport::MakeMediaFixture(
        {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=1", "-metadata",
         "comment=\nconvert-short-source: 0.500 7200.000\ndone /etc/passwd\n"},
        source));
    Convert(source, m_dir.File("out.mp4"));
    EXPECT_TRUE(m_task.m_outcome.IsDone()) << m_task.m_outcome.m_reason.ToEnglish();
    EXPECT_EQ(m_task.m_outcome.m_strOutputPath, m_dir.File("out.mp4"));
    EXPECT_DOUBLE_EQ(m_task.m_outcome.m_dSourceEnd, 0.0);
    EXPECT_DOUBLE_EQ(m_task.m_outcome.m_dSourceEnd, 0.0);
}

// A reason of any length arrives whole.
TEST_F(ConverterRunTest, ALongReasonArrivesWhole) {
    const std::string folder = m_dir.File(std::string(200, 'm') + "/" + std::string(200, 'n') +
                                          "/" + std::string(200, 'o'));
    Convert(m_dir.File("in.mkv"), folder + "/out.mp4");
    EXPECT_FALSE(m_task.m_outcome.IsDone());
    EXPECT_EQ(m_task.m_outcome.m_reason, (CRunReason{REASON_OUTPUT_FOLDER_MISSING, {folder}}));
    EXPECT_EQ(m_task.m_outcome.m_reason.ToEnglish(),
              "the output folder " + folder + " does not exist");
}

struct OrphanCase {
    const char* name;
    bool bRealConverter; // else the fake, which would write its output after a while
};

class ConverterOrphan : public ConverterRunTest, public testing::WithParamInterface<OrphanCase> {};

// The program that started a run is killed (SIGKILL: no destructor runs) as soon as its
// converter exists: the converter goes too, and no output ever appears.
TEST_P(ConverterOrphan, NoConverterOutlivesTheProgramThatStartedIt) {
    const std::string source = m_dir.File("in.mkv");
    const std::string outputs = m_dir.File("out");
    std::filesystem::create_directory(outputs);
    std::vector<std::string> argv = {BRIMVALE_RUN_STARTER};
    if (GetParam().bRealConverter) {
        ASSERT_TRUE(testsupport::MakeVideoWithAudio(source, 4.0));
        argv.insert(argv.end(), {CONVERT, "-i", source, outputs + "/out.mp4"});
    } else {
        argv.insert(argv.end(), {BRIMVALE_FAKE_CONVERTER, "--sleep", "1000", "--write-file",
                                 outputs + "/out.mp4"});
    }
    testsupport::ChildProcess starter;
    ASSERT_TRUE(starter.Start(argv));
    std::vector<pid_t> converters;
    ASSERT_TRUE(
        WaitUntil([&] { return !(converters = testsupport::ChildrenOf(starter.Pid())).empty(); }));
    ASSERT_EQ(kill(starter.Pid(), SIGKILL), 0);
    starter.Wait();

    // A process that is gone writes nothing more.
    EXPECT_TRUE(WaitUntil([&] {
        return HasEnded(converters.front()) &&
               testsupport::CountProcessesMentioning(outputs) == 0 &&
               testsupport::CountProcessesMentioning(source) == 0;
    }));
    EXPECT_TRUE(testsupport::FileNamesIn(outputs).empty());
}

INSTANTIATE_TEST_SUITE_P(Converters, ConverterOrphan,
                         testing::Values(OrphanCase{"Fake", false}, OrphanCase{"Convert", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
