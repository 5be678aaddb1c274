/*
 * Checks CConvertTask on its own, with no process or thread: the tests set its fields, call one
 * method and look at the result. ParseProgressLine turns a status line into m_dTime, and
 * GetProgressPercent sets that time against m_dDuration. Once m_outcome says done, the percentage
 * is 100 whatever the time is.
 */
#include "engine/convert_task.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The time a task holds before and after one line. Rows whose line must be ignored start from a
// value other than 0, so a time left alone can be told from one reset to zero.
struct TimeCase {
    const char* line;
    double before;
    double after;
};

class ConvertTaskTime : public testing::TestWithParam<TimeCase> {};

TEST_P(ConvertTaskTime, ReadsTheMediaTimeOfAProgressLine) {
    CConvertTask task;
    task.m_dTime = GetParam().before;
    task.ParseProgressLine(GetParam().line);
    EXPECT_DOUBLE_EQ(task.m_dTime, GetParam().after);
}

// A time counts when time= is followed later in the line by bitrate=. Clock forms are summed into
// seconds: 01:00:00.00 gives 3600 and 00:01:30.25 gives 60 + 30.25 = 90.25.
INSTANTIATE_TEST_SUITE_P(
    Lines, ConvertTaskTime,
    testing::Values(
        TimeCase{"frame=  100 fps= 25 q=2.0 size=     512kb time=4.00 bitrate=1048.6kbits/s", 0,
                 4.0},
        TimeCase{"size=     100kb time=3.50 bitrate= 233.8kbits/s", 0, 3.5},
        TimeCase{"frame=  250 fps= 25 q=4.0 size=    1024kb time=00:00:12.34 bitrate= 838.9kbits/s",
                 0, 12.34},
        TimeCase{"size=    1024kb time=01:00:00.00 bitrate= 838.9kbits/s", 0, 3600.0},
        TimeCase{"size=    1024kb time=00:01:30.25 bitrate= 838.9kbits/s", 0, 90.25},
        // The converter writes N/A before its first frame: the time stays.
        TimeCase{"frame=    0 fps=0.0 q=0.0 size=       0kb time=n/a bitrate=n/a speed=n/a", 7.0,
                 7.0},
        TimeCase{"frame=  100 fps= 25 size=  512kb time=4.00", 2.0, 2.0},             // no bitrate=
        TimeCase{"frame=  100 fps= 25 size=  512kb bitrate=1048.6kbits/s", 2.0, 2.0}, // no time=
        TimeCase{"frame=  100 bitrate=1.0kbits/s time=4.00", 2.0, 2.0}, // bitrate= before time=
        TimeCase{"", 2.0, 2.0}));

// The window runs under the user's locale; one with a decimal comma must not cut "12.34" to 12.
TEST(ConvertTask, ReadsTheTimeUnderADecimalCommaLocale) {
    // The locale holds while this object lives, so it must stay in scope until the line has been
    // parsed.
    const testsupport::ScopedCommaLocale commaLocale;
    // Without the locale the test would pass and prove nothing, so it is reported as skipped.
    if (!commaLocale.IsSet()) {
        GTEST_SKIP() << "localedef could not build de_DE.UTF-8";
    }
    CConvertTask task;
    task.ParseProgressLine("size=    1024kb time=00:00:12.34 bitrate= 838.9kbits/s");
    EXPECT_DOUBLE_EQ(task.m_dTime, 12.34);
}

struct PercentCase {
    double duration;
    double time;
    int percent;
};

class ConvertTaskPercent : public testing::TestWithParam<PercentCase> {};

TEST_P(ConvertTaskPercent, DerivesThePercentageWhileRunning) {
    CConvertTask task;
    task.m_dDuration = GetParam().duration;
    task.m_dTime = GetParam().time;
    EXPECT_EQ(task.GetProgressPercent(), GetParam().percent);
}

// The rows agree with time divided by the whole seconds of the duration plus one: 9.5 counts as
// 10, so 2.5 gives 25, and 0 counts as 1, so 0.5 gives 50. A time past that length gives 99, not
// 105 for 10.5, and negative durations or times give 0.
INSTANTIATE_TEST_SUITE_P(Table, ConvertTaskPercent,
                         testing::Values(PercentCase{9.5, 0, 0}, PercentCase{9.5, 2.5, 25},
                                         PercentCase{9.5, 9.99, 99}, PercentCase{9.5, 10, 100},
                                         PercentCase{9.5, 10.5, 99}, PercentCase{0, 0.5, 50},
                                         PercentCase{0, 3, 99}, PercentCase{-5, 3, 0},
                                         PercentCase{9.5, -1, 0}));

// Only the converter's word makes a run complete: a file at the output's path and exit 0 do not.
TEST(ConvertTask, EndedRunIsCompleteOnlyWhenTheConverterSaidDone) {
    testsupport::TempDir dir;
    CConvertTask task;
    task.m_dDuration = 9.5;
    task.m_dTime = 2.5;
    task.m_strOutputPath = dir.File("out.mp4");
    testsupport::WriteTextFile(task.m_strOutputPath, "data");
    task.m_nExitCode = 0;
    task.m_bFinished = true;
    EXPECT_EQ(task.GetProgressPercent(), 25);
    EXPECT_FALSE(task.m_outcome.IsDone());

    task.m_outcome.m_end = RUN_END_DONE;
    // No file is created at this path, so the 100 percent below rests on the outcome and not on a
    // look at the disk.
    task.m_outcome.m_strOutputPath = dir.File("elsewhere.mp4");
    EXPECT_EQ(task.GetProgressPercent(), 100);
    EXPECT_TRUE(task.m_outcome.IsDone());

    task.m_outcome = CRunOutcome::Ended(RUN_END_STOPPED, {REASON_STOPPED, {"SIGTERM"}});
    // The percentage is worked out anew on each call: with done replaced by a stop it falls back
    // to 2.5 of 10 seconds.
    EXPECT_EQ(task.GetProgressPercent(), 25);
    EXPECT_FALSE(task.m_outcome.IsDone());
}

} // namespace
