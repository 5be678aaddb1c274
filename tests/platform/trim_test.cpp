/*
 * Checks how CTrim reads times typed by a user, writes them back and works out how long the chosen
 * part of a source is. Times are whole microseconds in an int64_t, while source and part lengths
 * are seconds in a double. One table of accepted and refused texts is run under the locale in
 * force and again under a German one, so both must give identical results. The written forms are
 * fed back into the parser, which ties the two directions together.
 */
#include "platform/trim.h"

#include <clocale>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>

namespace {

// One second in the unit of CTrim, so that the tables can be written in seconds.
constexpr int64_t S = CTrim::MICROSECONDS;

// What a user may type for --start, --end, --duration and the window's boxes; -1: refused.
const struct {
    // The first field of a clock time may be large, but those after a colon need two digits below
    // 60: "90:00" is 5400 s, while "1:60" and "1:5" are refused. A fraction has one to six digits,
    // down to a single microsecond. 20000 hours would still fit into int64_t, so the parser's
    // bound is tighter than that of the type.
    const char* text;
    int64_t expected;
} kTimes[] = {
    {"90", 90 * S},
    {"12.5", 12 * S + S / 2},
    {"0", 0},
    {"0.000001", 1},
    {"7.123456", 7 * S + 123456},
    {"1:30", 90 * S},
    {"0:05", 5 * S},
    {"90:00", 5400 * S},
    {"0:01:30.250", 90 * S + 250000},
    {"2:00:00", 7200 * S},
    {"00:00:05.5", 5 * S + S / 2},
    {"-1", -1},
    {"1:60", -1},
    {"1:5", -1},
    {"1:05:60", -1},
    {"1:60:00", -1},
    {"abc", -1},
    {"1,5", -1}, // a decimal comma is no decimal point, whatever the locale
    {"1.5s", -1},
    {"", -1},
    {" 5", -1},
    {"5 ", -1},
    {".5", -1},
    {"5.", -1},
    {"1.2345678", -1},
    {"+5", -1},
    {"1::30", -1},
    {":30", -1},
    {"1:30:", -1},
    {"99999999999999999999", -1},
    {"20000:00:00", -1},
};

void ExpectTheTable() {
    for (const auto& c : kTimes) {
        // The value is compared only after a successful read; what a refused text leaves in it is
        // not tested.
        int64_t llValue = -1;
        const bool bRead = CTrim::ParseTime(c.text, llValue);
        EXPECT_EQ(bRead, c.expected >= 0) << '"' << c.text << '"';
        if (bRead) {
            EXPECT_EQ(llValue, c.expected) << '"' << c.text << '"';
        }
    }
}

TEST(Trim, ReadsSecondsAndClockTimesAndNothingElse) {
    ExpectTheTable();
}

TEST(Trim, ReadsTheSameUnderALocaleWithADecimalComma) {
    // The text is copied because a later setlocale call may overwrite the string the returned
    // pointer refers to.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "no de_DE.UTF-8 locale here";
    }
    ExpectTheTable();
    int64_t llValue = 0;
    ASSERT_TRUE(CTrim::ParseTime("12.5", llValue));
    EXPECT_EQ(CTrim::FormatSeconds(llValue), "12.5");
    std::setlocale(LC_ALL, before.c_str());
}

TEST(Trim, WritesSecondsForFfmpegAndClockTimesForPeople) {
    const struct {
        int64_t value;
        const char* seconds;
        const char* clock;
    } cases[] = {
        {0, "0", "0:00"},
        {90 * S, "90", "1:30"},
        {12 * S + S / 2, "12.5", "0:12.5"},
        {90 * S + 250000, "90.25", "1:30.25"},
        {7 * S + 1, "7.000001", "0:07.000001"},
        {3723 * S, "3723", "1:02:03"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CTrim::FormatSeconds(c.value), c.seconds);
        EXPECT_EQ(CTrim::FormatClock(c.value), c.clock);
        // Both written forms must read back to the very same microsecond, so neither may round: 7
        // s and 1 µs is written as 7.000001.
        int64_t llBack = -1;
        EXPECT_TRUE(CTrim::ParseTime(CTrim::FormatSeconds(c.value), llBack) && llBack == c.value);
        EXPECT_TRUE(CTrim::ParseTime(CTrim::FormatClock(c.value), llBack) && llBack == c.value)
            << c.clock;
    }
}

TEST(Trim, ThePartsLengthStaysInsideTheSource) {
    // A part is cut at the end of the source: 5 s from second 8 of a 10 s source leaves 2 s, and a
    // start beyond the end leaves 0, not a negative length. A source length of 0 sets no such
    // bound, so the half-second part keeps its 0.5 s.
    const struct {
        CTrim trim;
        double source;
        double expected;
    } cases[] = {
        {CTrim(), 10.0, 10.0},
        {CTrim(), 0.0, 0.0},
        {CTrim::FromStartEnd(3 * S, CTrim::NO_END), 10.0, 7.0},
        {CTrim::FromStartEnd(3 * S, 7 * S), 10.0, 4.0},
        {CTrim::FromStartLength(8 * S, 5 * S), 10.0, 2.0},
        {CTrim::FromStartLength(2 * S, S / 2), 0.0, 0.5},
        {CTrim::FromStartEnd(12 * S, CTrim::NO_END), 10.0, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(c.trim.PartSeconds(c.source), c.expected);
    }
    EXPECT_TRUE(CTrim().IsWhole());
    EXPECT_FALSE(CTrim::FromStartEnd(0, 5 * S).IsWhole());
    EXPECT_EQ(CTrim::FromStartLength(2 * S, 3 * S).GetEnd(), 5 * S);
}

} // namespace
