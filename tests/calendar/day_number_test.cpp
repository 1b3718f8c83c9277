/*
 * Checks how a ten-character date becomes a day number and how that number decides whether an
 * entry is due. The tables fix the numbering for ordinary, malformed and out-of-range dates,
 * including the error numbers for dates that cannot be converted. The due cases build on this:
 * they take today's number from dayNumberOf and pass isDue an entry with a last run and an
 * interval.
 */
#include "calendar/day_number.h"

#include <gtest/gtest.h>

#include "checklist/checklist_entry.h"
#include "support/error_of.h"

namespace cadencer {
namespace {

using testing::errorOf;

// Overload for a date text: the lambda is no string, so the inner call goes to the helper from
// testing instead of back here. A date that converts gives 0.
int errorOf(const std::string& date) {
    return errorOf([&] { dayNumberOf(date); });
}

TEST(DayNumberOf, TheReferenceTable) {
    const struct {
        const char* date;
        float day;
    } cases[] = {
        {"01-01-0000", 1},      {"01-01-1980", 723196}, {"12-31-1993", 728309}, {"01-01-1994", 728310},
        {"03-15-1994", 728383}, {"12-31-1995", 729039}, {"01-01-1996", 729040}, {"02-29-1996", 729099},
        {"03-01-1996", 729100}, {"01-01-2000", 730501}, {"12-31-2099", 767025}, {"          ", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        EXPECT_EQ(dayNumberOf(c.date), c.day);
    }
}

// Month, day and year come from characters 1-2, 4-5 and 7-10. In "3-8-1994  " the day is therefore
// "-1" and the year "94", which gives 34392, 9 less than the 34401 of "03-08-94  " with day 8.
TEST(DayNumberOf, FieldsAreCutAtFixedPlacesAndNeverValidated) {
    const struct {
        const char* name;
        const char* date;
        float day;
    } cases[] = {
        {"1900 is a leap year", "02-29-1900", 694035},
        {"and 03-01 follows", "03-01-1900", 694036},
        {"month 00 gives offset 0", "00-10-1994", 728319},
        {"same as month 01", "01-10-1994", 728319},
        {"a two-digit year", "03-08-94  ", 34401},
        {"one-digit parts", "3-8-1994  ", 34392},
        {"slashes are not looked at", "03/15/1994", 728383},
        {"month 13 in a common year runs into the leap table", "13-01-1995", dayNumberOf("01-01-1995")},
        {"month 24 in a common year", "24-01-1995", 728675 + 335},
        {"letters read as 0", "ab-cd-efgh", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dayNumberOf(c.date), c.day);
    }
}

// The limits fit 24 offsets with the leap-year ones last: month 13 of a leap year would need the
// 25th, as would month 25 of a common year.
TEST(DayNumberOf, MonthsBeyondTheTablesAreError4AndHugeYearsError6) {
    EXPECT_EQ(errorOf("13-01-1996"), 4) << "above 12 in a leap year";
    EXPECT_EQ(errorOf("25-01-1995"), 4) << "above 24 otherwise";
    EXPECT_EQ(errorOf("12-01-1996"), 0);
    EXPECT_EQ(errorOf("01-01-9E99"), 6) << "beyond single precision";
    EXPECT_EQ(errorOf("01-01-1E10"), 6) << "beyond a 32-bit whole number";
}

// The same values object serves both calls, so an offset of 334 left from December would show up
// in the second. The parts add up: 728309 + 334 + 15 is the number of 12-15-1994.
TEST(DayNumberOf, WorkingValuesStartAtZeroForEveryDate) {
    CalendarValues values;
    dayNumberOf("12-15-1994", values);
    EXPECT_EQ(values.monthOffset, 334);
    dayNumberOf("00-15-1994", values);
    EXPECT_EQ(values.monthOffset, 0) << "a month below 1 never inherits an offset";
    EXPECT_EQ(values.yearPart, 728309);
    EXPECT_EQ(values.day, 15);
}

// An empty date is padded to ten blanks, which count as day 0 and stand for an entry that has
// never run.
ChecklistEntry lastRunEvery(const std::string& date, float interval) {
    ChecklistEntry entry;
    entry.lastRun = fixedText(date, 10);
    entry.intervalDays = interval;
    return entry;
}

// From 03-08 to 03-15 is 7 days, so an interval of 6.5 is due and 7.5 is not. The rows with a
// blank last run go the other way: an interval up to today's 728383 is not due, and one of 728384
// is.
TEST(IsDue, TheIntervalHasElapsedOrTheEntryHasNeverRun) {
    const float today = dayNumberOf("03-15-1994");
    const struct {
        const char* name;
        const char* lastRun;
        float interval;
        bool due;
    } cases[] = {
        {"exactly the interval ago", "03-08-1994", 7, true},
        {"one day short", "03-08-1994", 8, false},
        {"long ago", "01-01-1990", 30, true},
        {"6.5 days: due on the 7th day", "03-08-1994", 6.5f, true},
        {"7.5 days: not yet on the 7th", "03-08-1994", 7.5f, false},
        {"interval 0, ran today", "03-15-1994", 0, true},
        {"negative interval, a date a day ahead", "03-16-1994", -1, true},
        {"negative interval, two days ahead", "03-17-1994", -1, false},
        {"never run, ordinary interval", "", 7, false},
        {"never run, interval 0", "", 0, false},
        {"never run, interval up to today", "", today, false},
        {"never run, interval beyond today", "", today + 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CalendarValues values;
        EXPECT_EQ(isDue(lastRunEvery(c.lastRun, c.interval), today, values), c.due);
    }
}

}  // namespace
}  // namespace cadencer
