#include "checklist/checklist_file.h"

#include "checklist/entry_io.h"
#include "console/console.h"
#include "files/text_file.h"
#include "text/field_reader.h"
#include "text/field_writer.h"

namespace cadencer {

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
    for (ChecklistEntry& entry : checklist) {
        entry = readEntry(reader, console.characterSet());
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
