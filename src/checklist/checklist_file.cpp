#include "checklist/checklist_file.h"

#include <algorithm>
#include <string>

#include "checklist/entry_io.h"
#include "console/console.h"
#include "files/text_file.h"
#include "text/field_reader.h"
#include "text/field_writer.h"
#include "text/error_numbers.h"
#include "text/run_error.h"

namespace cadencer {
namespace {

// "the interval of entry 2 (line 8) is 1E40, larger than any number of
// days", from a reader standing at the entry's first field.
std::string intervalOutOfRange(FieldReader reader, int entryNumber) {
    reader.readText();
    const std::size_t at = reader.position();
    const std::string text = reader.readText();
    const auto line = 1 + std::count(reader.input().begin(), reader.input().begin() + static_cast<long>(at), '\n');
    return "the interval of entry " + std::to_string(entryNumber) + " (line " + std::to_string(line) + ") is " + text +
           (text.starts_with('-') ? ", below any number of days" : ", larger than any number of days");
}

}  // namespace

LoadOutcome loadChecklist(Console& console, FileCalls& calls, const Directory& directory, Checklist& checklist,
                          float& lineCount, float& entryCount) {
    const FileContent content = readWholeFile(calls, directory, checklistFileName);
    // Far more than ten entries hold: counting it would only take long.
    if (!content.complete) return LoadOutcome::TooLong;
    return loadChecklistText(console, content.bytes, checklist, lineCount, entryCount);
}

LoadOutcome loadChecklistText(Console& console, std::string_view bytes, Checklist& checklist, float& lineCount,
                              float& entryCount) {
    FieldReader counter(bytes);
    // An empty file's first read runs past its end.
    if (counter.atEnd()) throw RunError::ofFile(inputPastEnd, checklistFileName, "is empty");
    lineCount = 0;
    do {
        counter.readText();
        lineCount += 1;
        console.pollEvents();
    } while (!counter.atEnd());
    entryCount = lineCount / 6;

    // The count is a whole number, and one that a float holds exactly: adding
    // one would stop changing it only at 2^24 lines, far beyond a whole file.
    if (static_cast<long>(lineCount) % 6 > 0) return LoadOutcome::NotSixLinesPerEntry;
    if (entryCount > static_cast<float>(maxEntries)) return LoadOutcome::TooManyEntries;

    checklist.assign(static_cast<std::size_t>(entryCount), ChecklistEntry{});
    FieldReader reader(bytes);
    int number = 0;
    for (ChecklistEntry& entry : checklist) {
        ++number;
        const FieldReader before = reader;
        try {
            entry = readEntry(reader, console.characterSet());
        } catch (const RunError& error) {
            if (error.number() != overflow) throw;
            throw RunError::stated(overflow, intervalOutOfRange(before, number));
        }
        console.pollEvents();
    }
    return LoadOutcome::Loaded;
}

void saveChecklist(Console& console, FileCalls& calls, const Directory& directory, const Checklist& checklist) {
    Console::InterruptHold hold(console);
    FieldWriter writer;
    for (const ChecklistEntry& entry : checklist) writeEntry(writer, entry, console.characterSet());
    replaceFile(calls, directory, checklistFileName, writer.bytes());
}

}  // namespace cadencer
