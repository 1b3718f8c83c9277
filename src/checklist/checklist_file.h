// Loading the checklist file at the start of a run and rewriting it at the end.
#pragma once

#include <string>
#include <string_view>

#include "checklist/checklist_entry.h"
#include "files/file_calls.h"

namespace cadencer {

class Console;
class Directory;
class ReplacementRoom;

inline const std::string checklistFileName = "cadencer.cfg";

enum class LoadOutcome {
    Loaded,
    NotSixLinesPerEntry,  // the field count is not a multiple of six
    TooManyEntries,       // more than maxEntries entries
    TooLong,              // longer than any checklist can be: too many entries at once
};

// What loading came to: the outcome, the entries read (none unless Loaded),
// and the counts the run keeps, which are set on every outcome but TooLong.
struct LoadedChecklist {
    LoadOutcome outcome = LoadOutcome::Loaded;
    Checklist checklist;
    float lineCount = 0;
    float entryCount = 0;
};

// Counts the fields of the file in the directory, checks the count, then
// reads the entries. Failures to open or read are raised as error numbers.
LoadedChecklist loadChecklist(Console& console, FileCalls& calls, const Directory& directory);

// The same two passes over the file's bytes, for a caller that has them:
// what the loader makes of a file is decided here alone. `console` is
// polled between steps and gives the character set of the texts. Raises
// what the reader raises (62 past the end, 6 an interval out of range).
LoadedChecklist loadChecklistText(Console& console, std::string_view bytes);

// Rewrites the file in the directory with every entry in its full written
// form, into `room` where it was taken. Esc, Break and termination are held
// off until it is done. Returns what replaceFile returns: a sentence where
// the save may not survive a crash.
std::string saveChecklist(Console& console, FileCalls& calls, const Directory& directory, const Checklist& checklist,
                          ReplacementRoom* room = nullptr);

// Takes the room on the disk that saveChecklist needs for the checklist
// once any of its entries have new dates, as ReplacementRoom does.
ReplacementRoom takeRoomForSave(Console& console, FileCalls& calls, const Directory& directory,
                                const Checklist& checklist);

}  // namespace cadencer
