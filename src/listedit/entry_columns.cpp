// An entry's columns cut and aligned by cells for the list screen and --list.
#include "listedit/entry_columns.h"

#include <algorithm>
#include <array>

#include "console/glyphs.h"
#include "listedit/due_dates.h"
#include "listedit/run_results.h"
#include "text/number_text.h"

namespace cadencer {
namespace {

// The text in `width` columns: padded, or cut at a character's end with
// an ellipsis in the last column (a tilde where the text is not shown as
// UTF-8, as an ellipsis would not be either).
std::string left(const std::string& text, std::size_t width, CharacterSet set = CharacterSet::Utf8) {
    const std::size_t cells = textWidth(text, set);
    if (cells <= width) return text + std::string(width - cells, ' ');
    const bool utf8 = set == CharacterSet::Utf8 && isValidUtf8(text);
    return fixedText(std::string(keptText(text, width - 1, set)) + (utf8 ? "…" : "~"), width, set);
}

std::string right(const std::string& text, std::size_t width, CharacterSet set = CharacterSet::Utf8) {
    const std::size_t cells = textWidth(text, set);
    if (cells >= width) return left(text, width, set);
    return std::string(width - cells, ' ') + text;
}

// A text as the screen shows it, for a terminal that takes the bytes as
// they are: UTF-8 of the glyphs, or on an 8-bit terminal the bytes with a
// ? for each control.
std::string shown(const std::string& text, CharacterSet set) {
    std::string out;
    if (set == CharacterSet::SingleByte) {
        for (char byte : text) {
            const auto code = static_cast<unsigned char>(byte);
            out.push_back(code < 0x20 || (code >= 0x7f && code < 0xa0) ? '?' : byte);
        }
        return out;
    }
    for (char32_t glyph : decodeText(text)) appendUtf8(out, glyph);
    return out;
}

constexpr std::size_t firstLineWidth = 80 - 39;
constexpr std::size_t resultWidth = 9;  // "cut short", "signal 15"

}  // namespace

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

// " No." (3), last run (10), its result (9, where shown), interval (8), next
// due (10), the first text line.
std::string listRow(const EntryColumns& columns, CharacterSet set, ResultColumn results) {
    const bool withResult = results == ResultColumn::With;
    const std::string lastRun = withResult ? left(columns.lastRun, 10, set) + " " + left(columns.lastResult, resultWidth)
                                           : left(columns.lastRun, 10, set);
    return right(columns.number, 3) + "  " + lastRun + "  " + right(columns.interval, 8) + "  " +
           left(columns.nextDue, 10) + "  " +
           left(columns.firstLine, firstLineWidth - (withResult ? resultWidth + 1 : 0), set);
}

std::string listHeading(ResultColumn results) {
    return left(results == ResultColumn::With ? "No.  Last run   Result     Interval  Next due    First text line"
                                              : "No.  Last run    Interval  Next due    First text line",
                80);
}

std::string entryTable(const Checklist& checklist, DayNumber today, CharacterSet set,
                       const std::vector<LogRecord>& runLog) {
    // The last result stands beside the last run once there is a log.
    const bool withResult = !runLog.empty();
    const std::size_t interval = withResult ? 3 : 2;
    std::vector<std::vector<std::string>> rows{{"No.", "Last run", "Interval", "Next due", "First text line", "Command"}};
    if (withResult) rows.front().insert(rows.front().begin() + 2, "Result");
    for (std::size_t k = 0; k < checklist.size(); ++k) {
        const EntryColumns c = columnsOf(checklist[k], k + 1, today);
        rows.push_back({c.number, shown(c.lastRun, set), c.interval, c.nextDue, shown(c.firstLine, set),
                        shown(c.command, set)});
        if (withResult) rows.back().insert(rows.back().begin() + 2, lastResultOf(runLog, k + 1, checklist[k]));
    }
    // What is shown is UTF-8, or the bytes of an 8-bit terminal.
    std::vector<std::size_t> widths(rows.front().size());
    for (const auto& row : rows)
        for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], textWidth(row[i], set));
    std::string table;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            const bool number = i == 0 || i == interval;
            line += (number && &row != &rows.front()) ? right(row[i], widths[i], set) : left(row[i], widths[i], set);
            if (i + 1 < row.size()) line += "  ";
        }
        table += withoutPadding(line) + "\n";
    }
    return table;
}

std::string narrowEntryTable(const Checklist& checklist, DayNumber today, CharacterSet set,
                             const std::vector<LogRecord>& runLog) {
    const ResultColumn results = runLog.empty() ? ResultColumn::Without : ResultColumn::With;
    constexpr std::size_t commandIndent = 5;
    std::string table = withoutPadding(listHeading(results)) + "\n";
    bool cut = false;
    for (std::size_t k = 0; k < checklist.size(); ++k) {
        EntryColumns c = columnsOf(checklist[k], k + 1, today);
        c.lastRun = shown(c.lastRun, set);
        c.firstLine = shown(c.firstLine, set);
        c.lastResult = lastResultOf(runLog, k + 1, checklist[k]);
        const std::string command = shown(c.command, set);
        const std::size_t firstLineRoom = firstLineWidth - (results == ResultColumn::With ? resultWidth + 1 : 0);
        cut = cut || textWidth(c.firstLine, set) > firstLineRoom || textWidth(command, set) > 80 - commandIndent;
        table += withoutPadding(listRow(c, set, results)) + "\n";
        table += withoutPadding(std::string(commandIndent, ' ') + left(command, 80 - commandIndent, set)) + "\n";
    }
    if (cut) table += "Long texts are cut to fit 80 columns; listedit --list --wide shows them whole.\n";
    return table;
}

}  // namespace cadencer
