// Matching log records to entries by number and command.
#include "listedit/run_results.h"

#include "listedit/entry_columns.h"
#include "runlog/run_log.h"
#include "text/run_error.h"

namespace cadencer {

std::vector<LogRecord> runLogRecords(FileCalls& calls, const Directory& directory) {
    try {
        return readRunLog(calls, directory);
    } catch (const RunError&) {
        // Only a RunError becomes an empty list, so callers cannot tell an unreadable log from one
        // without records.
        return {};
    }
}

std::vector<LogRecord> recordsOfEntry(const std::vector<LogRecord>& records, std::size_t number,
                                      const ChecklistEntry& entry) {
    const std::string command = withoutPadding(entry.command);
    std::vector<LogRecord> found;
    // Walking backwards gives newest first only if the records come in oldest first. Number and
    // command must both match: once an entry moves from 2 to 3, its records under 2 no longer
    // count.
    for (auto record = records.rbegin(); record != records.rend(); ++record)
        if (record->isJob && record->entryNumber == static_cast<int>(number) && record->commandLine == command)
            found.push_back(*record);
    return found;
}

std::string lastResultOf(const std::vector<LogRecord>& records, std::size_t number, const ChecklistEntry& entry) {
    const std::vector<LogRecord> found = recordsOfEntry(records, number, entry);
    // The emptiness test must come first, as front() on an empty vector is undefined.
    return found.empty() ? "" : shortResult(found.front());
}

std::string recordsText(const std::vector<LogRecord>& records) {
    std::string text;
    // The added newline leaves an empty line only where the record's text already ends in one.
    for (const LogRecord& record : records) text += record.text + "\n";
    return text;
}

}  // namespace cadencer
