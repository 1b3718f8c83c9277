// The entries as machine-readable rows for scripts: --list --tsv and
// --list --json. Every field of a row is named in one place, recordOf.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "calendar/day_number.h"
#include "checklist/checklist_entry.h"
#include "runlog/run_record.h"

namespace cadencer {

// One entry's fields, in order, as name and full text.
using EntryRecord = std::vector<std::pair<std::string, std::string>>;

// `runLog`: cadencer.log's records, for the entry's last result.
EntryRecord recordOf(const ChecklistEntry& entry, std::size_t number, DayNumber today,
                     const std::vector<LogRecord>& runLog);

// A header line of the names, then one line per entry; a TAB, line end or
// backslash in a text is written \t, \n, \r or \\.
std::string tsvOf(const Checklist& checklist, DayNumber today, const std::vector<LogRecord>& runLog = {});
// An array of objects, one per entry, with a field per name.
std::string jsonOf(const Checklist& checklist, DayNumber today, const std::vector<LogRecord>& runLog = {});

// What the next start runs, in order: one line per due entry.
std::string dueList(const Checklist& checklist, DayNumber today);

}  // namespace cadencer
