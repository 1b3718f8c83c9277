/*
 * Checks the arithmetic that turns a last-run date and an interval into the day an entry next
 * falls due, as text for the screen. The conversion between day numbers and dates is tested first,
 * since the due-date cases build on it; the dates they expect are then tested again against isDue,
 * the rule itself.
 */
#include "listedit/due_dates.h"

#include <gtest/gtest.h>

namespace cadencer {
namespace {

// Day 1 is 01-01-0000, and numbers below it have no date. The table's numbers follow from a leap
// day every fourth year, 1900 included: 1900 * 365 days, 475 leap days before that year and 60
// days within it make 694035.
TEST(DueDates, DatesOfDayNumbersFollowCadencersCalendar) {
    const struct {
        long day;
        const char* date;
    } cases[] = {
        {1, "01-01-0000"},      {723196, "01-01-1980"}, {728309, "12-31-1993"}, {728383, "03-15-1994"},
        {729099, "02-29-1996"}, {729100, "03-01-1996"}, {694035, "02-29-1900"}, {767025, "12-31-2099"},
        {0, ""},                {-5, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day);
        EXPECT_EQ(dateOfDayNumber(c.day), c.date);
    }
    EXPECT_EQ(dateOfDayNumber(static_cast<long>(dayNumberOf("12-31-9999"))), "12-31-9999");
    EXPECT_EQ(dateOfDayNumber(static_cast<long>(dayNumberOf("12-31-9999")) + 1), "");
}

TEST(DueDates, EveryDayOfFourCenturiesComesBackToItsNumber) {
    for (long day = dayNumberOf("01-01-1800"); day <= dayNumberOf("12-31-2200"); ++day) {
        const std::string date = dateOfDayNumber(day);
        // Stops at the first day that fails, because one slip in the calendar could otherwise
        // report every later day too.
        ASSERT_EQ(static_cast<long>(dayNumberOf(date)), day) << date;
    }
}

ChecklistEntry entryOf(const std::string& lastRun, float interval) {
    ChecklistEntry entry;
    entry.lastRun = fixedText(lastRun, dateWidth);
    entry.intervalDays = interval;
    return entry;
}

TEST(DueDates, NextDueIsTheFirstDayTheDueRuleHolds) {
    const DayNumber today = dayNumberOf("03-15-1994");
    // The interval counts from the last run, even a future one: 03-20 with 0 waits until 03-20,
    // but with -10 the day is 03-10, already past.
    const struct {
        const char* lastRun;
        float interval;
        const char* shown;
    } cases[] = {
        {"03-08-1994", 7, "due now"},      // exactly elapsed
        {"03-09-1994", 7, "03-16-1994"},   // one day short
        {"03-15-1994", 30, "04-14-1994"},
        {"03-15-1994", 6.5f, "03-22-1994"},  // a fraction falls due on the next whole day
        {"03-15-1994", 0, "due now"},
        {"03-20-1994", 0, "03-20-1994"},     // stamped in the future
        {"03-20-1994", -10, "due now"},
        {"12-31-1995", 1, "01-01-1996"},
        {"02-28-1996", 1, "02-29-1996"},
        {"", 7, "never"},                  // a blank date never falls due
        {"", 1e7f, "due now"},             // unless the interval exceeds today
        {"12-31-9999", 5, "never"},        // past the last date there is
        {"13-01-1996", 7, "error 4"},      // Cadencer stops here
        {"01-01-9E99", 7, "error 6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lastRun) + " every " + std::to_string(c.interval));
        const ChecklistEntry entry = entryOf(c.lastRun, c.interval);
        const std::string shown = nextDueText(entry, today);
        EXPECT_EQ(shown, c.shown);
        // Ten characters mean a mm-dd-yyyy date; "due now", "never" and the error texts are
        // shorter and name no day to test.
        if (shown.size() == 10) {
            // The rule holds on that day and not on the day before.
            CalendarValues values;
            EXPECT_TRUE(isDue(entry, dayNumberOf(shown), values));
            EXPECT_FALSE(isDue(entry, dayNumberOf(shown) - 1, values));
        }
    }
}

// Fractions round up here as in the due rule, so 6.5 reads as 7 days.
TEST(DueDates, IntervalsAreShownAsTheWholeDaysTheyMean) {
    EXPECT_EQ(intervalMeaning(7), "due 7 days after its last run");
    EXPECT_EQ(intervalMeaning(1), "due 1 day after its last run");
    EXPECT_EQ(intervalMeaning(6.5f), "due 7 days after its last run");
    EXPECT_EQ(intervalMeaning(0), "due on every run");
    EXPECT_EQ(intervalMeaning(-3), "due on every run");
}

}  // namespace
}  // namespace cadencer
