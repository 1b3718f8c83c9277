// The entries as machine-readable rows for scripts: --list --tsv and
// --list --json. Every field of a row is named in one place, recordOf.
#pragma once

#include <string>
#include <vector>

#include "calendar/day_number.h"
#include "checklist/checklist_entry.h"
#include "runlog/run_record.h"

namespace cadencer {

// One field of a row: its name, what kind of value it holds, and the value
// as text (a number's JSON text; "true" or "false"; the bytes of a text).
struct RecordField {
    enum class Kind { Text, Number, Flag, None };
    std::string name;
    Kind kind = Kind::Text;
    std::string value;
};
using EntryRecord = std::vector<RecordField>;

// `runLog`: cadencer.log's records, for the entry's last result.
EntryRecord recordOf(const ChecklistEntry& entry, std::size_t number, DayNumber today,
                     const std::vector<LogRecord>& runLog);

// A header line of the names, then one line per entry; a TAB, line end or
// backslash in a text is written \t, \n, \r or \\, a field without a value
// is empty, a flag is true or false.
std::string tsvOf(const Checklist& checklist, DayNumber today, const std::vector<LogRecord>& runLog = {});
// An array of objects, one per entry, with a field per name: numbers and
// flags as JSON's, none as null. A text that is not UTF-8 is null, and its
// bytes stand in hexadecimal in a field of its name and "_bytes".
std::string jsonOf(const Checklist& checklist, DayNumber today, const std::vector<LogRecord>& runLog = {});

// What the next start runs, in order: one line per due entry.
std::string dueList(const Checklist& checklist, DayNumber today);

}  // namespace cadencer
