// Day numbers of mm-dd-yyyy dates (day 1 is 01-01-0000, every fourth year a
// leap year) and the rule that decides whether an entry is due.
#pragma once

#include <string_view>

namespace cadencer {

class Console;
struct ChecklistEntry;

using DayNumber = float;

// The parts of the day number in hand, kept in the run-wide record.
struct CalendarValues {
    DayNumber dayNumber = 0;
    float yearPart = 0;
    float monthOffset = 0;
    float day = 0;
};

// Never validates: every text gives some day number. Raises error 6 for a
// year beyond the whole-number range and error 4 for a month beyond the tables.
DayNumber dayNumberOf(std::string_view date, CalendarValues& values);
DayNumber dayNumberOf(std::string_view date);

DayNumber computeToday(Console& console);

// Due when exactly one holds: the last run's day number is 0, or the
// interval has elapsed since it (equality counts as elapsed).
bool isDue(const ChecklistEntry& entry, DayNumber today, CalendarValues& values);

}  // namespace cadencer
