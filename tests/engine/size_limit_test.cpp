// A size limit at the start: a limit that cannot hold the source at the lowest quality allowed,
// or a profile without a bit rate to set, is refused before the converter runs, with the values
// people need to choose another; a limit that can be met reaches the converter.
#include "engine/command_line.h"
#include "engine/conversion_run.h"
#include "engine/convert_controller.h"
#include "engine/convert_process.h"
#include "engine/size_limit_check.h"
#include "engine/start_result.h"

#include "engine_app_fixture.h"

#include <algorithm>
#include <filesystem>

namespace {

class SizeLimitStartTest : public EngineAppTest {
protected:
    // Ten seconds of 320x240 at 25 frames per second with a stereo tone.
    void SetUp() override {
        ASSERT_TRUE(testsupport::MakeMediaFixture(
            {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=10", "-f", "lavfi", "-i",
             "sine=frequency=440:duration=10:sample_rate=48000", "-ac", "2", "-c:v", "libx264",
             "-c:a", "aac"},
            m_media.File("ten.mp4")));
    }

    int Prepare(const std::string& profile, long long llLimit, CConvertTask& task,
                CCommandLine& command) {
        CProfileParams params;
        CConvertController::FillProfileParams(profile, 1, params);
        params.m_llMaxSize = llLimit;
        std::string destination = m_media.File("out");
        return CConvertProcess().Prepare(m_media.File("ten.mp4"), destination, params, &task,
                                         command);
    }
};

TEST_F(SizeLimitStartTest, AnImpossibleLimitIsRefusedWithWhatWouldBeNeeded) {
    const struct {
        const char* profile;
        long long llLimit;
        int nResult;
        CRunReason reason; // in the task's outcome
    } cases[] = {
        // (0.04 bpp * 320 * 240 * 25 + 160 kbit/s) * 10 s, the overhead and the margin.
        {"MP4 H.264",
         100000,
         START_SIZE_REFUSED,
         {REASON_SIZE_LIMIT_TOO_SMALL, {"100 kB", "0:10", "320\u00d7240", "310 kB"}}},
        // The 720p profile writes four times the picture in the same time.
        {"MP4 H.264 720p (AAC)",
         300000,
         START_SIZE_REFUSED,
         {REASON_SIZE_LIMIT_TOO_SMALL, {"300 kB", "0:10", "1280\u00d7720", "1.4 MB"}}},
        {"MP3 audio 192 kbit/s",
         20000,
         START_SIZE_REFUSED,
         {REASON_SOUND_LIMIT_TOO_SMALL, {"20 kB", "0:10", "41.1 kB"}}},
        {"MP4 H.264", 25000000, START_OK, {}},
        {"MP3 audio 192 kbit/s", 1000000, START_OK, {}},
        {"PNG picture (first frame)", 25000000, START_NO_SIZE_LIMIT, {}},
        {"FLAC audio (lossless)", 25000000, START_NO_SIZE_LIMIT, {}},
        {"Animated GIF (320 px wide, 10 fps)", 25000000, START_NO_SIZE_LIMIT, {}},
    };
    for (const auto& c : cases) {
        CConvertTask task;
        CCommandLine command;
        EXPECT_EQ(Prepare(c.profile, c.llLimit, task, command), c.nResult) << c.profile;
        EXPECT_EQ(task.m_outcome.m_reason, c.reason)
            << c.profile << ": " << task.m_outcome.m_reason.ToEnglish();
        const auto at = std::find(command.m_args.begin(), command.m_args.end(), "-max_size");
        EXPECT_EQ(at != command.m_args.end(), c.nResult == START_OK) << c.profile;
        if (at != command.m_args.end()) {
            EXPECT_EQ(*(at + 1), std::to_string(c.llLimit));
        }
    }
    EXPECT_EQ(
        CRunReason({REASON_SIZE_LIMIT_TOO_SMALL, {"25 MB", "1:52:00", "1280\u00d7720", "438 MB"}})
            .ToEnglish(),
        "25 MB is too small for 1:52:00 of 1280\u00d7720 video; at least 438 MB is needed, "
        "or choose a smaller picture profile");
    EXPECT_EQ(DescribeStartResult(START_NO_SIZE_LIMIT, "a.mkv", "PNG").ToEnglish(),
              "the profile \"PNG\" cannot be fitted in a size: it has no bit rate to set (a "
              "picture, lossless sound or a fixed format)");
}

// Through the run object: refused at the start, nothing written, the reason whole.
TEST_F(SizeLimitStartTest, TheRunEndsNotDoneBeforeTheConverterStarts) {
    CConversionRun run;
    run.SetMaxSize(100000);
    const std::string output = m_media.File("never.mp4");
    run.Start(CRunRequest{m_media.File("ten.mp4"), output, "MP4 H.264", CTrim()});
    ASSERT_TRUE(testsupport::WaitUntil([&] { return CConversionRun::IsEnd(run.Poll()); },
                                       std::chrono::seconds(60)));
    EXPECT_EQ(run.GetState(), RUN_NOT_DONE);
    EXPECT_EQ(run.GetOutcome().m_reason.m_code, REASON_SIZE_LIMIT_TOO_SMALL);
    EXPECT_FALSE(std::filesystem::exists(output));
}

} // namespace
