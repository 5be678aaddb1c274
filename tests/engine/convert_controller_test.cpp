/*
 * Runs conversions through CConvertController on real media files and checks both the code
 * StartConversion returns and the record its task holds afterwards. A test starts a conversion,
 * waits on the task from GetTask, and only then reads m_outcome, because the record can still
 * change while the run goes on. The destination is passed as a variable, which the call may
 * rewrite to the name really used. Some tests also read the OptCode registry value, and the
 * long-run tests look at processes and the media folder to see what a stopped, replaced or
 * destroyed run leaves.
 */
#include "engine/convert_controller.h"

#include "configuration/product_config.h"
#include "engine_app_fixture.h"
#include "platform/reg_util.h"

#include <chrono>
#include <filesystem>
#include <vector>

namespace {

// The tests hand this path to the controller's registry marks and OptCode() reads from it, so both
// must use the same one.
const std::string kRegPath = "Software\\Brimvale\\Converter";

std::string OptCode() {
    return CRegUtil().GetCStringRegSZValue(RegRoot::CurrentUser, kRegPath, "OptCode");
}

// The three sources differ in their streams: clip.mkv has picture and sound, silent.mkv only
// picture, tone.mp3 only sound. A refusal can therefore be tied to the one stream that is missing.
class ConvertController : public EngineAppTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(testsupport::MakeVideoWithAudio(m_media.File("clip.mkv")));
        ASSERT_TRUE(testsupport::MakeVideoOnly(m_media.File("silent.mkv")));
        ASSERT_TRUE(testsupport::MakeAudioOnly(m_media.File("tone.mp3")));
    }
};

TEST_F(ConvertController, RefusesAProfileWhoseStreamIsMissingAndMarksEveryAttempt) {
    // The result tells the causes apart: -11 when an audio profile meets a source without sound,
    // -12 when a video profile meets one without picture, -1 when the source does not exist.
    const struct {
        const char* source;
        const char* profile;
        int result;
    } cases[] = {
        {"silent.mkv", "MP3 audio 192 kbit/s", -11},
        {"tone.mp3", "MP4 H.264", -12},
        {"missing.mkv", "MP4 H.264", -1},
    };
    // Each pass has its own controller, whose destruction writes "q". A "c" found in the next pass
    // was therefore written by that pass's start, even though the start was refused.
    for (const auto& c : cases) {
        CConvertController controller;
        controller.GetRegistryMarks().SetRegPath(kRegPath);
        std::string destination = m_media.File("out.mp4");
        EXPECT_EQ(controller.StartConversion(m_media.File(c.source), destination, c.profile, 1),
                  c.result)
            << c.source << " with " << c.profile;
        EXPECT_EQ(OptCode(), "c");
    }
    EXPECT_EQ(OptCode(), "q"); // written again by the last controller's destruction
}

TEST_F(ConvertController, VideoOnlyAndPictureProfilesNeedNoParticularStream) {
    CConvertController controller;
    std::string destination = m_media.File("tone-picture.jpg");
    // The same silent source that gives -11 with the MP3 profile is accepted here, as this profile
    // asks for no sound.
    EXPECT_EQ(controller.StartConversion(m_media.File("silent.mkv"), destination,
                                         "MP4 H.264 video only (no sound)", 1),
              0);
    ASSERT_TRUE(WaitUntilFinished(*controller.GetTask()));
    EXPECT_TRUE(controller.GetTask()->m_outcome.IsDone())
        << controller.GetTask()->m_outcome.m_reason.ToEnglish();
}

// Without its options a run would write whatever ffmpeg makes of the name: it is refused.
TEST_F(ConvertController, AnUnknownProfileIsRefusedAndNothingRuns) {
    CConvertController controller;
    std::string destination = m_media.File("plain.mkv");
    // clip.mkv is a good source, so the profile name alone can cause the refusal.
    EXPECT_EQ(controller.StartConversion(m_media.File("clip.mkv"), destination, "No such", 1),
              START_UNKNOWN_PROFILE);
    EXPECT_EQ(testsupport::CountProcessesMentioning(m_media.Path()), 0);
    EXPECT_FALSE(std::filesystem::exists(destination));
}

// Automatic quality searches a crf; a profile without one is refused before the source is read.
TEST_F(ConvertController, AutomaticQualityIsForCrfProfilesOnly) {
    std::vector<std::string> titles;
    CProductConfig::GetInstance()->GetProfileTitles(titles);
    // With no titles the loop below would pass without checking anything.
    ASSERT_FALSE(titles.empty());
    for (const auto& title : titles) {
        CProfileParams params;
        CConvertController::FillProfileParams(title, 1, params);
        // The expected answer comes from the title's text: "MP4 H.264" gives true, "MP4 MPEG-4
        // Part 2 (AAC)" gives false. A profile with a crf whose title names another codec needs
        // its own term here.
        const bool bCrf = title.find("H.264") != std::string::npos ||
                          title.find("H.265") != std::string::npos ||
                          title.find("VP9") != std::string::npos;
        EXPECT_EQ(CConvertProcess::SuitsAutoQuality(params), bCrf) << title;
    }
    CConvertController controller;
    controller.SetQuality(QUALITY_AUTO);
    std::string destination = m_media.File("out.mp4");
    // The source is missing on purpose. That alone would give -1, so START_NO_AUTO_QUALITY shows
    // that the quality check comes first.
    EXPECT_EQ(controller.StartConversion(m_media.File("missing.mkv"), destination,
                                         "MP4 MPEG-4 Part 2 (AAC)", 1),
              START_NO_AUTO_QUALITY);
    EXPECT_EQ(testsupport::CountProcessesMentioning(m_media.Path()), 0);
    EXPECT_FALSE(std::filesystem::exists(destination));
}

// The choice reaches the converter, and its report of the crf reaches the record.
TEST_F(ConvertController, AutomaticQualityReportsTheCrfItChose) {
    for (const QualityChoice quality : {QUALITY_PROFILE, QUALITY_AUTO}) {
        CConvertController controller;
        controller.SetQuality(quality);
        std::string destination = m_media.File("auto.mp4");
        ASSERT_EQ(controller.StartConversion(m_media.File("clip.mkv"), destination, "MP4 H.264", 1),
                  START_OK);
        const CConvertTask& task = *controller.GetTask();
        ASSERT_TRUE(WaitUntilFinished(task));
        EXPECT_TRUE(task.m_outcome.IsDone()) << task.m_outcome.m_reason.ToEnglish();
        if (quality == QUALITY_AUTO) {
            // The crf scale of H.264 here runs from 0 to 51; -1, expected in the other branch,
            // means that none was chosen.
            EXPECT_GE(task.m_outcome.m_nChosenCrf, 0);
            EXPECT_LE(task.m_outcome.m_nChosenCrf, 51);
            EXPECT_TRUE(task.m_outcome.m_strQualityChoice.starts_with("auto quality chose crf"))
                << task.m_outcome.m_strQualityChoice;
        } else {
            EXPECT_EQ(task.m_outcome.m_nChosenCrf, -1);
            EXPECT_EQ(task.m_outcome.m_strQualityChoice, "");
        }
        // Frees the name auto.mp4, so the next pass does not have to give way to this one's
        // output.
        std::filesystem::remove(task.m_outcome.m_strOutputPath);
    }
}

TEST_F(ConvertController, RenamesInsteadOfOverwritingAndWatchesTheNewFile) {
    const std::string taken = m_media.File("clip.mp4");
    testsupport::WriteTextFile(taken, "keep me");
    CConvertController controller;
    // A copy, because the start rewrites destination to clip_converted.mp4 while taken must still
    // name the old file for the last check.
    std::string destination = taken;
    ASSERT_EQ(controller.StartConversion(m_media.File("clip.mkv"), destination, "MP4 H.264", 1), 0);
    EXPECT_EQ(destination, m_media.File("clip_converted.mp4"));
    // The record may change to where the output went once the run ends, so it is read after.
    ASSERT_TRUE(WaitUntilFinished(*controller.GetTask()));
    EXPECT_EQ(controller.GetTask()->m_outcome.m_strOutputPath, destination);
    EXPECT_TRUE(controller.GetTask()->m_outcome.IsDone());
    EXPECT_EQ(testsupport::ReadTextFile(taken), "keep me");
}

TEST_F(ConvertController, AFailedRunIsNotASuccess) {
    // A destination folder that does not exist: the converter cannot write, exits non-zero.
    CConvertController controller;
    std::string destination = m_media.File("no-such-folder/clip.mp4");
    // The start itself succeeds: the missing folder shows only once the converter runs, so the
    // failure has to be read from the finished task.
    ASSERT_EQ(controller.StartConversion(m_media.File("clip.mkv"), destination, "MP4 H.264", 1), 0);
    ASSERT_TRUE(WaitUntilFinished(*controller.GetTask()));
    EXPECT_FALSE(controller.GetTask()->m_outcome.IsDone());
    EXPECT_NE(controller.GetTask()->m_nExitCode, 0);
    EXPECT_FALSE(controller.GetTask()->m_outcome.m_reason.ToEnglish().empty());
}

class ConvertControllerLongRun : public EngineAppTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(testsupport::MakeLongVideoWithAudio(m_media.File("long.mkv")));
    }

    // A slow profile on a long source, so the run is surely still going when we look.
    int StartLong(CConvertController& controller, const std::string& name) {
        std::string destination = m_media.File(name);
        return controller.StartConversion(m_media.File("long.mkv"), destination,
                                          "MP4 H.264 1080p (AAC)", 1);
    }

    // Once ffmpeg reports a media time, it surely runs and writes.
    static bool WaitUntilEncoding(const CConvertTask& task) {
        // Nothing has to be polled on the controller here: the task's time advances by itself
        // while the test waits.
        return testsupport::WaitUntil([&] { return task.m_dTime > 0; });
    }

    std::vector<std::string> PartialFiles(const std::string& title = "") const {
        return testsupport::PartialFilesIn(m_media.Path(), title);
    }
};

TEST_F(ConvertControllerLongRun, StopEndsTheConverterLeavesNoFileAndAllowsANewStart) {
    CConvertController controller;
    controller.GetRegistryMarks().SetRegPath(kRegPath);
    ASSERT_EQ(StartLong(controller, "stopped.mp4"), 0);
    ASSERT_TRUE(WaitUntilEncoding(*controller.GetTask()));
    // Shows that the count does see the running converter; otherwise the zero expected after the
    // stop would prove nothing.
    ASSERT_GT(testsupport::CountProcessesMentioning(m_media.Path()), 0);

    // The stop does not wait for the converter, so the window is idle at once; the converter
    // ends on SIGTERM, and one that did not would be killed after the 5 s grace.
    const auto before = std::chrono::steady_clock::now();
    controller.StopConversion();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
    EXPECT_EQ(OptCode(), "q");
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] { return testsupport::CountProcessesMentioning(m_media.Path()) == 0; },
        std::chrono::seconds(7)));
    // The process can be gone before its task is marked finished, so the outcome is read only
    // after the flag is set.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return controller.GetTask()->m_bFinished.load(); },
                                       std::chrono::seconds(7)));
    EXPECT_FALSE(controller.GetTask()->m_outcome.IsDone());
    // Compared before short.mkv is made, so the source alone may be left: no stopped.mp4 and no
    // partial file.
    EXPECT_EQ(testsupport::FileNamesIn(m_media.Path()), std::set<std::string>{"long.mkv"});

    std::string destination = m_media.File("again.mp4");
    ASSERT_TRUE(testsupport::MakeVideoWithAudio(m_media.File("short.mkv")));
    ASSERT_EQ(controller.StartConversion(m_media.File("short.mkv"), destination, "MP4 H.264", 1),
              0);
    ASSERT_TRUE(WaitUntilFinished(*controller.GetTask()));
    EXPECT_TRUE(controller.GetTask()->m_outcome.IsDone());
}

TEST_F(ConvertControllerLongRun, ANewStartEndsTheRunStillGoing) {
    CConvertController controller;
    ASSERT_EQ(StartLong(controller, "first.mp4"), 0);
    ASSERT_TRUE(WaitUntilEncoding(*controller.GetTask()));
    // convert names the output; its ffmpeg names only the temporary file.
    std::vector<pid_t> firstRun;
    // The process ids are collected while the first run is alive, since its command line cannot be
    // searched once it has ended. Two are expected: convert and its one ffmpeg child.
    for (const auto& process : testsupport::ListProcesses()) {
        if (process.commandLine.find(m_media.File("first.mp4")) != std::string::npos) {
            firstRun.push_back(process.pid);
            const std::vector<pid_t> children = testsupport::ChildrenOf(process.pid);
            firstRun.insert(firstRun.end(), children.begin(), children.end());
        }
    }
    ASSERT_EQ(firstRun.size(), 2u);

    ASSERT_EQ(StartLong(controller, "second.mp4"), 0);
    for (const pid_t pid : firstRun) {
        // Checked straight after the second start with no wait, so StartConversion must itself
        // have seen the old run end. On Linux a process keeps its /proc entry until it is reaped,
        // so a killed but unreaped one would fail here too.
        EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(pid) + "/cmdline")) << pid;
    }
    EXPECT_TRUE(WaitUntilEncoding(*controller.GetTask()));
    // The second run is stopped as well, so that the folder's list can be exact and cover both
    // runs.
    controller.StopConversion();
    EXPECT_TRUE(WaitUntilFinished(*controller.GetTask()));
    EXPECT_EQ(testsupport::FileNamesIn(m_media.Path()), std::set<std::string>{"long.mkv"});
}

TEST_F(ConvertControllerLongRun, DestructionMidRunLeavesNoConverterBehind) {
    {
        CConvertController controller;
        ASSERT_EQ(StartLong(controller, "abandoned.mp4"), 0);
        ASSERT_TRUE(WaitUntilEncoding(*controller.GetTask()));
    }
    // The controller was destroyed at the brace above and nothing waits here, so its destructor
    // must not return before the converter has ended. StopConversion differs: it returns at once
    // and lets the converter end later.
    EXPECT_EQ(testsupport::CountProcessesMentioning(m_media.Path()), 0);
    EXPECT_FALSE(std::filesystem::exists(m_media.File("abandoned.mp4")));
    EXPECT_TRUE(PartialFiles().empty());
}

} // namespace
