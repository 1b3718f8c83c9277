// The day-number arithmetic over the month tables, and the due rule on it.
#include "calendar/day_number.h"

#include <array>
#include <cstdint>
#include <string>

#include "checklist/checklist_entry.h"
#include "console/console.h"
#include "text/error_numbers.h"
#include "text/number_value.h"
#include "text/run_error.h"
#include "text/rounding.h"

namespace cadencer {
namespace {


// The common-year table and then the leap-year table, as one sequence: a
// lookup that starts in the first may run on into the second.
constexpr std::array<float, 24> monthOffsets{
    0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334,  // common year
    0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335,  // leap year
};
constexpr std::size_t leapTableStart = 12;

float fieldValue(std::string_view date, std::size_t first, std::size_t length) {
    // A date cut short gives 0 for each part it lacks; substr would throw for a start beyond the
    // end.
    if (first >= date.size()) return 0;
    return numberValue(date.substr(first, length));
}

std::int32_t wholeYear(float year) {
    const double rounded = nearestWhole(static_cast<double>(year));
    // Checked before the cast, since converting a double outside the int32 range is undefined.
    if (rounded < INT32_MIN || rounded > INT32_MAX) throw RunError(overflow);
    return static_cast<std::int32_t>(rounded);
}

}  // namespace

// Adds the days before the year, the days before the month and the day itself: 03-15-1994 gives
// 728309 + 59 + 15 = 728383. An error raised on the way can leave `values` partly updated.
DayNumber dayNumberOf(std::string_view date, CalendarValues& values) {
    const float year = fieldValue(date, 6, 4);
    const float yearBefore = year - 1.0f;
    // For 1994, 1993 / 4 * 1461 is 727943.25, taken down to 727943; the 366 days of leap year 0
    // bring it to 728309.
    values.yearPart = static_cast<float>(wholeBelow(static_cast<double>(yearBefore) / 4.0 * 1461.0) + 366.0);

    const float month = fieldValue(date, 0, 2);
    const std::size_t start = wholeYear(year) % 4 > 0 ? 0 : leapTableStart;
    values.monthOffset = 0;
    // A month below 1 leaves the offset at 0, and the bound check inside ends the loop early for a
    // huge month.
    for (std::size_t k = 1; static_cast<float>(k) <= month; ++k) {
        if (start + k > monthOffsets.size()) throw RunError(monthBeyondTables);
        values.monthOffset = monthOffsets[start + k - 1];
    }

    values.day = fieldValue(date, 3, 2);
    values.dayNumber = static_cast<float>(static_cast<double>(values.yearPart) + values.monthOffset + values.day);
    return values.dayNumber;
}

DayNumber dayNumberOf(std::string_view date) {
    CalendarValues values;
    return dayNumberOf(date, values);
}

DayNumber computeToday(Console& console) { return dayNumberOf(console.systemDate()); }

bool isDue(const ChecklistEntry& entry, DayNumber today, CalendarValues& values) {
    const DayNumber last = dayNumberOf(entry.lastRun, values);
    const bool neverRun = last == 0;
    // Worked in double so that the subtraction is not rounded to single precision: a last run on
    // 728383 with interval 30 has elapsed from day 728413 on.
    const bool elapsed = static_cast<double>(last) <= static_cast<double>(today) - static_cast<double>(entry.intervalDays);
    return neverRun != elapsed;
}

}  // namespace cadencer
