// The loader's two passes (count, then read) and the rewrite through the atomic writer.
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

LoadedChecklist loadChecklist(Console& console, FileCalls& calls, const Directory& directory) {
    const FileContent content = readWholeFile(calls, directory, checklistFileName);
    // Far more than ten entries hold: counting it would only take long.
    if (!content.complete) return LoadedChecklist{LoadOutcome::TooLong, {}, 0, 0};
    return loadChecklistText(console, content.bytes);
}

LoadedChecklist loadChecklistText(Console& console, std::string_view bytes) {
    LoadedChecklist loaded;
    FieldReader counter(bytes);
    // An empty file's first read runs past its end.
    if (counter.atEnd()) throw RunError::ofFile(inputPastEnd, checklistFileName, "is empty");
    do {
        counter.readText();
        loaded.lineCount += 1;
        console.pollEvents();
    } while (!counter.atEnd());
    loaded.entryCount = loaded.lineCount / 6;

    // The count is a whole number, and one that a float holds exactly: adding
    // one would stop changing it only at 2^24 lines, far beyond a whole file.
    if (static_cast<long>(loaded.lineCount) % 6 > 0) {
        loaded.outcome = LoadOutcome::NotSixLinesPerEntry;
        return loaded;
    }
    if (loaded.entryCount > static_cast<float>(maxEntries)) {
        loaded.outcome = LoadOutcome::TooManyEntries;
        return loaded;
    }

    loaded.checklist.assign(static_cast<std::size_t>(loaded.entryCount), ChecklistEntry{});
    FieldReader reader(bytes);
    int number = 0;
    for (ChecklistEntry& entry : loaded.checklist) {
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
    return loaded;
}

std::string saveChecklist(Console& console, FileCalls& calls, const Directory& directory, const Checklist& checklist,
                          ReplacementRoom* room) {
    Console::InterruptHold hold(console);
    FieldWriter writer;
    for (const ChecklistEntry& entry : checklist) writeEntry(writer, entry, console.characterSet());
    if (room != nullptr) return room->replaceWith(writer.bytes());
    return replaceFile(calls, directory, checklistFileName, writer.bytes());
}

ReplacementRoom takeRoomForSave(Console& console, FileCalls& calls, const Directory& directory,
                                const Checklist& checklist) {
    auto sizeOf = [&console](const ChecklistEntry& entry) {
        FieldWriter writer;
        writeEntry(writer, entry, console.characterSet());
        return writer.bytes().size();
    };
    // Every date is written as long as any other, so one stands for them all.
    std::size_t size = 0;
    for (ChecklistEntry entry : checklist) {
        const std::size_t kept = sizeOf(entry);
        entry.lastRun = "01-01-2000";
        size += std::max(kept, sizeOf(entry));
    }
    return ReplacementRoom(calls, directory, checklistFileName, size);
}

}  // namespace cadencer
