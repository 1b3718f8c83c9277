// When an entry next falls due, by Cadencer's own due rule and calendar, and
// dates of day numbers in that calendar.
#pragma once

#include <string>

#include "calendar/day_number.h"
#include "checklist/checklist_entry.h"

namespace cadencer {

// The mm-dd-yyyy text of a day number from 01-01-0000 to 12-31-9999 in the
// calendar where every fourth year is a leap year; empty outside that span.
std::string dateOfDayNumber(long day);

// The day of Cadencer's calendar as a person reads it: its date, or "no
// date at all, day 0", or "day N of its calendar" outside its dates.
std::string takenDateText(DayNumber day);

// The day number of a date text, or 0 where Cadencer stops on it.
DayNumber dayNumberOfOrZero(const std::string& date);

// What the list shows for the entry on the day `today`: "due now", "never",
// the date it falls due, or "error N" when Cadencer stops on its date.
std::string nextDueText(const ChecklistEntry& entry, DayNumber today);

// What an interval means, in whole days, for the entry form.
std::string intervalMeaning(float intervalDays);

// When the entry falls due and what that means, from the due rule alone, so
// that what the form and the list say always agree.
struct DueOutlook {
    std::string nextDue;  // as nextDueText
    std::string meaning;  // "due 7 days after its last run", "due at every start", ...
    std::string away;     // "in 6 days", "today", "3 days overdue"; empty for never or an error
};
DueOutlook dueOutlook(const ChecklistEntry& entry, DayNumber today);

// The oldest date of the calendar: an entry that last ran then is due at the next start.
inline constexpr const char* nextStartDate = "01-01-0000";

}  // namespace cadencer
