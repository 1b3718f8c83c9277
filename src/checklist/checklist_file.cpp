#include "checklist/checklist_file.h"

#include <cmath>

#include "checklist/entry_io.h"
#include "checklist/field_reader.h"
#include "checklist/field_writer.h"
#include "checklist/text_file.h"
#include "console/console.h"

namespace cadencer {

LoadOutcome loadChecklist(Console& console, FileCalls& calls, Checklist& checklist, float& lineCount,
                          float& entryCount) {
    const std::string bytes = readWholeFile(calls, checklistFileName);

    FieldReader counter(bytes);
    lineCount = 0;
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
        entry = readEntry(reader);
        console.pollEvents();
    }
    return LoadOutcome::Loaded;
}

void saveChecklist(Console& console, FileCalls& calls, const Checklist& checklist) {
    Console::InterruptHold hold(console);
    FieldWriter writer;
    for (const ChecklistEntry& entry : checklist) writeEntry(writer, entry);
    replaceFile(calls, checklistFileName, writer.bytes());
}

}  // namespace cadencer
