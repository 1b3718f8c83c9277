/*
 * Turns checklist entries into text columns and lays them out in two ways. columnsOf makes the
 * texts for one entry; listRow fits them into fixed widths for the screen, and entryTable measures
 * them first so that its columns are as wide as their longest text.
 */
#include "listedit/entry_columns.h"

#include <algorithm>
#include <array>

#include "console/number_text.h"
#include "listedit/due_dates.h"

namespace cadencer {
namespace {

// resize does both jobs: it pads a short text with blanks and cuts a long one.
std::string left(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

// The first test also keeps the subtraction from wrapping. With width 3, "7" becomes "  7".
std::string right(const std::string& text, std::size_t width) {
    if (text.size() >= width) return text.substr(0, width);
    return std::string(width - text.size(), ' ') + text;
}

// The 39 columns before it are 3 + 10 + 8 + 10 for the fields and four gaps of 2, which leaves 41.
constexpr std::size_t firstLineWidth = 80 - 39;

}  // namespace

std::string withoutPadding(const std::string& text) {
    const auto last = text.find_last_not_of(' ');
    return last == std::string::npos ? "" : text.substr(0, last + 1);
}

EntryColumns columnsOf(const ChecklistEntry& entry, std::size_t number, DayNumber today) {
    EntryColumns columns;
    columns.number = std::to_string(number);
    columns.lastRun = withoutPadding(entry.lastRun).empty() ? "never" : withoutPadding(entry.lastRun);
    std::string interval = formatNumber(entry.intervalDays);
    if (interval.starts_with(' ')) interval.erase(0, 1);
    columns.interval = interval;
    columns.nextDue = nextDueText(entry, today);
    columns.firstLine = withoutPadding(entry.screenLines[0]);
    columns.command = withoutPadding(entry.command);
    return columns;
}

// " No." (3), last run (10), interval (8), next due (10), the first text line.
std::string listRow(const EntryColumns& columns) {
    return right(columns.number, 3) + "  " + left(columns.lastRun, 10) + "  " + right(columns.interval, 8) + "  " +
           left(columns.nextDue, 10) + "  " + left(columns.firstLine, firstLineWidth);
}

std::string listHeading() {
    // The spacing repeats the widths in listRow, so the two must change together.
    return left("No.  Last run    Interval  Next due    First text line", 80);
}

std::string entryTable(const Checklist& checklist, DayNumber today) {
    std::vector<std::array<std::string, 6>> rows{{"No.", "Last run", "Interval", "Next due", "First text line", "Command"}};
    for (std::size_t k = 0; k < checklist.size(); ++k) {
        const EntryColumns c = columnsOf(checklist[k], k + 1, today);
        rows.push_back({c.number, c.lastRun, c.interval, c.nextDue, c.firstLine, c.command});
    }
    std::array<std::size_t, 6> widths{};
    for (const auto& row : rows)
        for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
    std::string table;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            const bool number = i == 0 || i == 2;
            // The number columns stand to the right, except in the heading row, which is
            // recognised by its address.
            line += (number && &row != &rows.front()) ? right(row[i], widths[i]) : left(row[i], widths[i]);
            if (i + 1 < row.size()) line += "  ";
        }
        table += withoutPadding(line) + "\n";
    }
    return table;
}

}  // namespace cadencer
