// Loading the checklist file at the start of a run and rewriting it at the end.
#pragma once

#include <string>
#include <string_view>

#include "checklist/checklist_entry.h"
#include "files/file_calls.h"

namespace cadencer {

class Console;
class Directory;

inline const std::string checklistFileName = "cadencer.cfg";

enum class LoadOutcome {
    Loaded,
    NotSixLinesPerEntry,  // the field count is not a multiple of six
    TooManyEntries,       // more than maxEntries entries
    TooLong,              // longer than any checklist can be: too many entries at once
};

// Counts the fields of the file in the directory, checks the count, then
// reads the entries. On any outcome but Loaded nothing is read into the
// checklist. Failures to open or read are raised as error numbers.
LoadOutcome loadChecklist(Console& console, FileCalls& calls, const Directory& directory, Checklist& checklist,
                          float& lineCount, float& entryCount);

// The same two passes over the file's bytes, for a caller that has them:
// what the loader makes of a file is decided here alone. `console` is
// polled between steps and gives the character set of the texts. Raises
// what the reader raises (62 past the end, 6 an interval out of range).
LoadOutcome loadChecklistText(Console& console, std::string_view bytes, Checklist& checklist, float& lineCount,
                              float& entryCount);

// Rewrites the file in the directory with every entry in its full written
// form. Esc, Break and termination are held off until it is done.
void saveChecklist(Console& console, FileCalls& calls, const Directory& directory, const Checklist& checklist);

}  // namespace cadencer
