// The columns of an entry as the list screen and --list show them.
#pragma once

#include <string>
#include <vector>

#include "calendar/day_number.h"
#include "checklist/checklist_entry.h"
#include "runlog/run_record.h"
#include "text/text_width.h"

namespace cadencer {

struct EntryColumns {
    std::string number;
    std::string lastRun;   // the date, or "never"
    std::string interval;  // the number text
    std::string nextDue;   // a date, "due now", "never" or "error N"
    std::string firstLine;
    std::string command;
    std::string lastResult;  // from cadencer.log: "ok", "exit 1", or empty
};

EntryColumns columnsOf(const ChecklistEntry& entry, std::size_t number, DayNumber today);

// One row of the list screen: 80 columns, the first text line cut at a
// character's end with an ellipsis where it is longer than its column.
// With results (once there is a log), the last result stands beside the
// last run.
enum class ResultColumn { Without, With };
std::string listRow(const EntryColumns& columns, CharacterSet set = CharacterSet::Utf8,
                    ResultColumn results = ResultColumn::Without);
std::string listHeading(ResultColumn results = ResultColumn::Without);

// The entries as a plain table, one a line, for standard output, its
// columns aligned by the cells their texts take. A text shows as on the
// screen: in UTF-8, a text that is not UTF-8 as its code page 437 glyphs.
// With cadencer.log's records, each entry's last result beside its last run.
std::string entryTable(const Checklist& checklist, DayNumber today, CharacterSet set = CharacterSet::Utf8,
                       const std::vector<LogRecord>& runLog = {});

// The same in 80 columns, for a screen: the rows of the list screen, each
// entry's command on a line of its own below it, long texts cut with an
// ellipsis, and a last line that says so where any was.
std::string narrowEntryTable(const Checklist& checklist, DayNumber today, CharacterSet set = CharacterSet::Utf8,
                             const std::vector<LogRecord>& runLog = {});

}  // namespace cadencer
