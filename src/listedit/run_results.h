// What cadencer.log tells listedit of each entry: the records of its jobs,
// matched by the entry's number and its command, and its last result.
#pragma once

#include <string>
#include <vector>

#include "checklist/checklist_entry.h"
#include "files/text_file.h"
#include "runlog/run_record.h"

namespace cadencer {

// The log's complete records; none when there is no log or it cannot be read.
std::vector<LogRecord> runLogRecords(FileCalls& calls, const Directory& directory);

// The records of the jobs of entry `number` that ran this command, newest first.
std::vector<LogRecord> recordsOfEntry(const std::vector<LogRecord>& records, std::size_t number,
                                      const ChecklistEntry& entry);

// "ok", "exit 1", "signal 9", "cut short", or empty when the log has no record of it.
std::string lastResultOf(const std::vector<LogRecord>& records, std::size_t number, const ChecklistEntry& entry);

// Records as the log holds them, one after the other with an empty line after each.
std::string recordsText(const std::vector<LogRecord>& records);

}  // namespace cadencer
