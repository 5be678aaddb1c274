// The run object's states from start to end with the real converter: a whole run, refusals,
// a stop while starting and while running, a new start over a run still going or stopping.
#include "engine/conversion_run.h"

#include "engine_app_fixture.h"

#include <filesystem>
#include <set>
#include <thread>

namespace {

const char* const kQuick = "MP4 H.264";
// Upscaling a long source to 1080p keeps the converter busy for many seconds.
const char* const kSlow = "MP4 H.264 1080p (AAC)";

class ConversionRunTest : public EngineAppTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(testsupport::MakeVideoWithAudio(m_media.File("clip.mkv")));
    }

    // Polls the run as its owner would, until it reaches an end; the states seen on the way.
    static std::vector<RunState> PollToEnd(CConversionRun& run) {
        std::vector<RunState> seen{run.GetState()};
        EXPECT_TRUE(testsupport::WaitUntil([&] {
            const RunState state = run.Poll();
            if (state != seen.back()) {
                seen.push_back(state);
            }
            return CConversionRun::IsEnd(state);
        }));
        return seen;
    }
    static bool PollUntil(CConversionRun& run, RunState state) {
        return testsupport::WaitUntil([&] { return run.Poll() == state; });
    }
    // A source the probe takes long to read: the zeros after a short MPEG stream.
    std::string MakeSlowSource() const {
        const std::string path = m_media.File("slow.mpg");
        EXPECT_TRUE(testsupport::MakeMediaFixture(
            {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=1", "-f", "mpeg"}, path));
        std::filesystem::resize_file(path, 1ULL << 40);
        return path;
    }
    CRunRequest Request(const std::string& source, const std::string& output,
                        const char* profile = kQuick) const {
        return CRunRequest{m_media.File(source), m_media.File(output), profile};
    }
    int Converters() const { return testsupport::CountProcessesMentioning(m_media.Path()); }
};

TEST_F(ConversionRunTest, AWholeRunGoesFromStartingThroughRunningToDone) {
    testsupport::WriteTextFile(m_media.File("clip.mp4"), "keep me");
    CConversionRun run;
    EXPECT_EQ(run.GetState(), RUN_IDLE);
    run.Start(Request("clip.mkv", "clip.mp4"));
    EXPECT_EQ(run.GetState(), RUN_STARTING);
    EXPECT_EQ(PollToEnd(run), (std::vector<RunState>{RUN_STARTING, RUN_RUNNING, RUN_DONE}));
    const CRunOutcome& outcome = run.GetOutcome();
    EXPECT_TRUE(outcome.IsDone());
    EXPECT_EQ(outcome.m_strOutputPath, m_media.File("clip_converted.mp4"));
    EXPECT_EQ(run.GetLaunchedPath(), m_media.File("clip_converted.mp4"));
    EXPECT_EQ(run.GetProgressPercent(), 100);
    EXPECT_GT(run.GetDuration(), 0.0);
    EXPECT_GT(std::filesystem::file_size(outcome.m_strOutputPath), 1000u);
    EXPECT_EQ(testsupport::ReadTextFile(m_media.File("clip.mp4")), "keep me");
}

TEST_F(ConversionRunTest, ARefusedStartEndsNotDoneWithItsReason) {
    ASSERT_TRUE(testsupport::MakeAudioOnly(m_media.File("tone.mp3")));
    testsupport::WriteTextFile(m_media.File("noise.mkv"), std::string(4096, 'x'));
    std::filesystem::create_directory(m_media.File("folder.mkv"));
    const struct {
        const char* source;
        const char* profile;
        ReasonCode code;
        std::string value;
    } cases[] = {
        {"tone.mp3", kQuick, REASON_SOURCE_NO_VIDEO, m_media.File("tone.mp3")},
        {"noise.mkv", kQuick, REASON_SOURCE_CANNOT_OPEN, m_media.File("noise.mkv")},
        {"missing.mkv", kQuick, REASON_SOURCE_MISSING, m_media.File("missing.mkv")},
        {"folder.mkv", kQuick, REASON_SOURCE_NOT_REGULAR, m_media.File("folder.mkv")},
        {"clip.mkv", "No such profile", REASON_UNKNOWN_PROFILE, "No such profile"},
    };
    for (const auto& c : cases) {
        CConversionRun run;
        run.Start(Request(c.source, "out.mp4", c.profile));
        EXPECT_EQ(PollToEnd(run), (std::vector<RunState>{RUN_STARTING, RUN_NOT_DONE})) << c.source;
        EXPECT_EQ(run.GetOutcome().m_end, RUN_END_NOT_DONE) << c.source;
        EXPECT_EQ(run.GetOutcome().m_reason, (CRunReason{c.code, {c.value}})) << c.source;
        EXPECT_FALSE(std::filesystem::exists(m_media.File("out.mp4"))) << c.source;
    }
}

TEST_F(ConversionRunTest, AStopWhileStartingEndsTheProbeAndNothingRuns) {
    const std::string slow = MakeSlowSource();
    CConversionRun run;
    run.Start(CRunRequest{slow, m_media.File("slow.mp4"), kQuick});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(run.Poll(), RUN_STARTING);
    run.Stop();
    EXPECT_EQ(run.GetState(), RUN_STOPPING);
    EXPECT_EQ(PollToEnd(run), (std::vector<RunState>{RUN_STOPPING, RUN_STOPPED}));
    EXPECT_EQ(run.GetOutcome().m_end, RUN_END_STOPPED);
    EXPECT_EQ(run.GetOutcome().m_reason.m_code, REASON_STOPPED);
    EXPECT_EQ(Converters(), 0);
    EXPECT_FALSE(std::filesystem::exists(m_media.File("slow.mp4")));
}

class ConversionRunLongTest : public ConversionRunTest {
protected:
    void SetUp() override {
        ConversionRunTest::SetUp();
        ASSERT_TRUE(testsupport::MakeLongVideoWithAudio(m_media.File("long.mkv")));
    }
    // Started on the long source and polled until its converter reports a media time.
    void StartLong(CConversionRun& run) const {
        run.Start(Request("long.mkv", "long.mp4", kSlow));
        ASSERT_TRUE(PollUntil(run, RUN_RUNNING));
        ASSERT_TRUE(testsupport::WaitUntil([&] { return run.GetMediaTime() > 0.0; }));
    }
};

TEST_F(ConversionRunLongTest, AStopWhileRunningEndsStoppedAndLeavesNothing) {
    CConversionRun run;
    StartLong(run);
    EXPECT_TRUE(run.GetSecondsTaken() > 0.0);
    run.Stop();
    EXPECT_EQ(run.GetState(), RUN_STOPPING);
    run.Stop(); // a second stop changes nothing
    EXPECT_EQ(PollToEnd(run), (std::vector<RunState>{RUN_STOPPING, RUN_STOPPED}));
    EXPECT_EQ(run.GetOutcome().m_end, RUN_END_STOPPED);
    EXPECT_EQ(run.GetProgressPercent(), 0);
    EXPECT_EQ(Converters(), 0);
    EXPECT_EQ(testsupport::FileNamesIn(m_media.Path()),
              (std::set<std::string>{"clip.mkv", "long.mkv"}));
}

// A new start over a run still going (or still stopping) ends that run first; only the new
// run's end is reported, and the old one leaves no output.
TEST_F(ConversionRunLongTest, ANewStartOverARunStillGoingOrStoppingEndsItFirst) {
    for (const bool bStopFirst : {false, true}) {
        CConversionRun run;
        StartLong(run);
        if (bStopFirst) {
            run.Stop();
            EXPECT_EQ(run.GetState(), RUN_STOPPING);
        }
        run.Start(Request("clip.mkv", "clip.mp4"));
        EXPECT_EQ(run.GetState(), RUN_STARTING);
        EXPECT_EQ(PollToEnd(run), (std::vector<RunState>{RUN_STARTING, RUN_RUNNING, RUN_DONE}))
            << bStopFirst;
        EXPECT_EQ(run.GetOutcome().m_strOutputPath, m_media.File("clip.mp4"));
        EXPECT_EQ(Converters(), 0);
        EXPECT_EQ(testsupport::FileNamesIn(m_media.Path()),
                  (std::set<std::string>{"clip.mkv", "long.mkv", "clip.mp4"}));
        std::filesystem::remove(m_media.File("clip.mp4"));
    }
}

// A start over a start still reading its source waits for that one to be cancelled; a stop
// then takes the waiting start back too.
TEST_F(ConversionRunTest, AStartOverASlowStartFollowsItAndAStopTakesItBack) {
    const std::string slow = MakeSlowSource();
    for (const bool bStop : {false, true}) {
        CConversionRun run;
        run.Start(CRunRequest{slow, m_media.File("slow.mp4"), kQuick});
        run.Start(Request("clip.mkv", "clip.mp4"));
        EXPECT_EQ(run.GetState(), RUN_STARTING);
        if (bStop) {
            run.Stop();
            EXPECT_EQ(PollToEnd(run), (std::vector<RunState>{RUN_STOPPING, RUN_STOPPED}));
            EXPECT_FALSE(std::filesystem::exists(m_media.File("clip.mp4")));
            continue;
        }
        EXPECT_EQ(PollToEnd(run), (std::vector<RunState>{RUN_STARTING, RUN_RUNNING, RUN_DONE}));
        EXPECT_EQ(run.GetRequest().m_strSource, m_media.File("clip.mkv"));
        EXPECT_TRUE(std::filesystem::exists(m_media.File("clip.mp4")));
        std::filesystem::remove(m_media.File("clip.mp4"));
    }
    EXPECT_FALSE(std::filesystem::exists(m_media.File("slow.mp4")));
}

// Whatever it is doing, a run's destruction ends it: no converter outlives it.
TEST_F(ConversionRunLongTest, ClosingARunEndsItsConverter) {
    {
        CConversionRun run;
        StartLong(run);
    }
    EXPECT_EQ(Converters(), 0);
    EXPECT_EQ(testsupport::FileNamesIn(m_media.Path()),
              (std::set<std::string>{"clip.mkv", "long.mkv"}));
}

} // namespace
