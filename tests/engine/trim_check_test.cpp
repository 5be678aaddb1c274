/*
 * Checks the decision whether a requested part fits its source, using numbers alone and no media
 * file. The whole CRunReason is compared, so the code, the time texts and their order all count;
 * an accepted part gives an empty reason. The English sentences are checked last.
 */
#include "engine/start_result.h"

#include <gtest/gtest.h>

namespace {

// Trim times are whole microseconds, while the source length is a double in seconds. S / 2 is
// therefore exactly half a second, and 5 * S + S / 2 reads "0:05.5".
constexpr int64_t S = CTrim::MICROSECONDS;

// A part is refused before anything runs when it is empty or lies past the source's end.
TEST(CheckTrim, RefusesAPartOutsideTheSourceWithItsTimes) {
    // A length of 0.0 means unknown: a start at 80 s is then accepted, but an end that is not
    // after its start is still refused. Both limits are exclusive, so a start at exactly 10 s of a
    // 10 s source is refused too.
    const struct {
        const char* name;
        CTrim trim;
        double source;
        CRunReason expected;
    } cases[] = {
        {"the whole file", CTrim(), 10.0, {}},
        {"inside", CTrim::FromStartEnd(2 * S, 5 * S), 10.0, {}},
        {"an end past the source's", CTrim::FromStartEnd(8 * S, 30 * S), 10.0, {}},
        {"a source of unknown length", CTrim::FromStartEnd(80 * S, CTrim::NO_END), 0.0, {}},
        {"a start past the end",
         CTrim::FromStartEnd(12 * S, CTrim::NO_END),
         10.0,
         {REASON_TRIM_START_PAST_END, {"0:12", "0:10"}}},
        {"a start at the end",
         CTrim::FromStartEnd(10 * S, CTrim::NO_END),
         10.0,
         {REASON_TRIM_START_PAST_END, {"0:10", "0:10"}}},
        {"an end before the start",
         CTrim::FromStartEnd(90 * S, 30 * S),
         600.0,
         {REASON_TRIM_END_BEFORE_START, {"0:30", "1:30"}}},
        {"an end at the start",
         CTrim::FromStartEnd(5 * S + S / 2, 5 * S + S / 2),
         0.0,
         {REASON_TRIM_END_BEFORE_START, {"0:05.5", "0:05.5"}}},
        {"no length",
         CTrim::FromStartLength(3 * S, 0),
         10.0,
         {REASON_TRIM_END_BEFORE_START, {"0:03", "0:03"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckTrim(c.trim, c.source), c.expected) << c.name;
    }
    EXPECT_EQ(CRunReason({REASON_TRIM_START_PAST_END, {"0:12", "0:10"}}).ToEnglish(),
              "the part to convert starts at 0:12, but the source ends at 0:10");
    // For this reason the end comes first and the start second, in the order the sentence uses
    // them.
    EXPECT_EQ(CRunReason({REASON_TRIM_END_BEFORE_START, {"0:30", "1:30"}}).ToEnglish(),
              "the part to convert ends at 0:30, not after its start at 1:30");
}

} // namespace
