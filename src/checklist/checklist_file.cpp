/*
 * Loads the checklist in two passes over one copy of the bytes: the first only counts fields, and
 * the second fills entries once the count fits. Saving goes the other way, building the whole file
 * in memory before replaceFile gets it. Console events are polled after each field and entry while
 * loading.
 */
#include "checklist/checklist_file.h"

#include <cmath>

#include "checklist/entry_io.h"
#include "checklist/field_reader.h"
#include "checklist/field_writer.h"
#include "console/console.h"
#include "files/text_file.h"

namespace cadencer {

LoadOutcome loadChecklist(Console& console, FileCalls& calls, const Directory& directory, Checklist& checklist,
                          float& lineCount, float& entryCount) {
    const FileContent content = readWholeFile(calls, directory, checklistFileName);
    // Far more than ten entries hold: counting it would only take long.
    if (!content.complete) return LoadOutcome::TooManyEntries;
    const std::string& bytes = content.bytes;

    FieldReader counter(bytes);
    lineCount = 0;
    // The first read comes before the atEnd test, so an empty file raises error 62 instead of
    // counting as no entries.
    do {
        counter.readText();
        lineCount += 1;
        console.pollEvents();
    } while (!counter.atEnd());
    entryCount = lineCount / 6;

    if (std::fmod(lineCount, 6.0f) > 0) return LoadOutcome::NotSixLinesPerEntry;
    if (entryCount > static_cast<float>(maxEntries)) return LoadOutcome::TooManyEntries;

    checklist.assign(static_cast<std::size_t>(entryCount), ChecklistEntry{});
    FieldReader reader(bytes);
    for (ChecklistEntry& entry : checklist) {
        // An interval out of range throws here, leaving the earlier entries filled and the rest at
        // their defaults.
        entry = readEntry(reader);
        console.pollEvents();
    }
    return LoadOutcome::Loaded;
}

void saveChecklist(Console& console, FileCalls& calls, const Directory& directory, const Checklist& checklist) {
    Console::InterruptHold hold(console);
    FieldWriter writer;
    for (const ChecklistEntry& entry : checklist) writeEntry(writer, entry);
    replaceFile(calls, directory, checklistFileName, writer.bytes());
}

}  // namespace cadencer
