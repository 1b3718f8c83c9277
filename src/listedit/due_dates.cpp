// Next due dates and how far off they are, in words.
#include "listedit/due_dates.h"

#include <algorithm>
#include <cstdio>

#include "checklist/checklist_entry.h"
#include "text/date_text.h"
#include "text/run_error.h"
#include "text/rounding.h"

namespace cadencer {
namespace {

// Turns day numbers into dates and works out when an entry next falls due, and in what words.
// nextDueText asks isDue about today first and looks ahead from the last run only when that says
// no. dueOutlook builds on its text and tells the cases apart by the words "error", "due now" and
// "never", so a change to those words must be made in both.
constexpr long lastYear = 9999;

// Day number of 01-01 of the year: 01-01-0000 is day 1 and year y starts
// 366 days, plus 1461 for every four years before it, after that.
long firstDayOfYear(long year) {
    if (year == 0) return 1;
    return static_cast<long>(wholeBelow(static_cast<double>(year - 1) / 4.0 * 1461.0)) + 367;
}

long daysInMonth(long year, int month) {
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // There is no exception for centuries: 1900 has a 29 February here, in step with the 1461 days
    // per four years of firstDayOfYear.
    return month == 2 && year % 4 == 0 ? 29 : days[month - 1];
}

}  // namespace

std::string dateOfDayNumber(long day) {
    // Day 3652500, 12-31-9999, is the last to pass.
    if (day < 1 || day >= firstDayOfYear(lastYear + 1)) return "";
    long year = (day - 1) * 4 / 1461;
    while (year > 0 && firstDayOfYear(year) > day) --year;
    while (firstDayOfYear(year + 1) <= day) ++year;
    long rest = day - firstDayOfYear(year);
    int month = 1;
    // Day 60 leaves a rest of 59 in year 0; January takes 31, and the 28 left is below February's
    // 29, so the date is 02-29-0000.
    while (rest >= daysInMonth(year, month)) {
        rest -= daysInMonth(year, month);
        ++month;
    }
    return dateText(month, static_cast<int>(rest + 1), static_cast<int>(year));
}

std::string takenDateText(DayNumber day) {
    if (day == 0) return "no date at all, day 0";
    // The limit of 1e7 lies beyond the last date and keeps huge values out of the cast to long.
    const std::string date = day >= 1 && day < 1e7f ? dateOfDayNumber(static_cast<long>(day)) : "";
    return date.empty() ? "day " + std::to_string(static_cast<long long>(day)) + " of its calendar, which has no date"
                        : date;
}

DayNumber dayNumberOfOrZero(const std::string& date) {
    try {
        return dayNumberOf(date);
    } catch (const RunError&) {
        return 0;
    }
}

std::string nextDueText(const ChecklistEntry& entry, DayNumber today) {
    try {
        CalendarValues values;
        if (isDue(entry, today, values)) return "due now";
        const DayNumber last = dayNumberOf(entry.lastRun);
        // A never-run entry is due only while the interval exceeds the day,
        // which only moves further away.
        if (last == 0) return "never";
        const double first = wholeAbove(static_cast<double>(last) + static_cast<double>(entry.intervalDays));
        // The negated comparison also catches NaN, so neither that nor too large a sum reaches the
        // cast below.
        if (!(first < static_cast<double>(firstDayOfYear(lastYear + 1)))) return "never";
        // Today was just found not due, so tomorrow is the earliest answer.
        long day = std::max(static_cast<long>(first), static_cast<long>(today) + 1);
        // The rule compares in single precision; step on until it agrees.
        for (int step = 0; step < 3 && !isDue(entry, static_cast<DayNumber>(day), values); ++step) ++day;
        const std::string date = dateOfDayNumber(day);
        return date.empty() ? "never" : date;
    } catch (const RunError& error) {
        return "error " + std::to_string(error.number());
    }
}

namespace {

std::string daysText(long days) { return std::to_string(days) + (days == 1 ? " day" : " days"); }

}  // namespace

DueOutlook dueOutlook(const ChecklistEntry& entry, DayNumber today) {
    DueOutlook outlook;
    outlook.nextDue = nextDueText(entry, today);
    // Leaving here matters because the dayNumberOf calls below have no catch around them.
    if (outlook.nextDue.starts_with("error")) {
        outlook.meaning = "Cadencer stops on this date";
        return outlook;
    }
    const DayNumber last = dayNumberOf(entry.lastRun);
    if (last == 0) {
        outlook.meaning = outlook.nextDue == "due now" ? "due at every start" : "never due: no last-run date";
        if (outlook.nextDue == "due now") outlook.away = "today";
        return outlook;
    }
    outlook.meaning = entry.intervalDays > 0 ? intervalMeaning(entry.intervalDays) : "due at every start";
    if (outlook.nextDue == "never") return outlook;
    if (outlook.nextDue == "due now") {
        // Without this case the oldest date would show as hundreds of thousands of days overdue.
        if (entry.lastRun.starts_with(nextStartDate)) {
            outlook.away = "next start";
            return outlook;
        }
        const double first = wholeAbove(static_cast<double>(last) + static_cast<double>(entry.intervalDays));
        // Last run on day 1000 with interval 7 gives 1007, so day 1010 is 3 days overdue. A
        // negative interval can reach below day 1, hence the lower limit.
        const long overdue = static_cast<long>(today) - static_cast<long>(std::max(first, 1.0));
        outlook.away = overdue <= 0 ? "today" : daysText(overdue) + " overdue";
        return outlook;
    }
    // Only a date is left in nextDue by now, so it can be read back as a day number.
    const long days = static_cast<long>(dayNumberOf(outlook.nextDue)) - static_cast<long>(today);
    outlook.away = "in " + daysText(days);
    // With no positive interval, an entry not yet due is waiting for a date still ahead.
    if (entry.intervalDays <= 0) outlook.meaning += " from " + outlook.nextDue + " on";
    return outlook;
}

std::string intervalMeaning(float intervalDays) {
    const double days = wholeAbove(static_cast<double>(intervalDays));
    if (days <= 0) return "due on every run";
    if (days == 1) return "due 1 day after its last run";
    char text[64];
    std::snprintf(text, sizeof text, "due %.0f days after its last run", days);
    return text;
}

}  // namespace cadencer
