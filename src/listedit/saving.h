// Saving the edited checklist: under Cadencer's directory lock, through
// Cadencer's own rewrite, and never over a file that changed on disk since
// it was loaded.
#pragma once

#include <optional>
#include <string>

#include "checklist/checklist_entry.h"
#include "files/file_calls.h"

namespace cadencer {

class Console;
class Directory;

enum class SaveOutcome {
    Saved,
    CadencerRuns,   // the directory lock is held
    ChangedOnDisk,  // the file is no longer what was loaded
    NoEntries,
    TooManyEntries,
    Failed,  // errorNumber says why
};

struct SaveResult {
    SaveOutcome outcome = SaveOutcome::Failed;
    int errorNumber = 0;
    // Saved, but the directory could not be flushed after the rename: a
    // crash may yet bring the old file back.
    bool unflushed = false;
};

// `onDisk` holds the file's bytes as loaded or last saved (none when there
// was no file); after a save, the bytes now on disk.
SaveResult saveEdits(Console& console, FileCalls& calls, const Directory& directory, const Checklist& checklist,
                     std::optional<std::string>& onDisk);

// The file's bytes, none when nothing stands under the name; other failures
// are raised, a name that is no regular file (after links) with error 53.
// A file longer than any checklist can be is refused with error 57: it is
// never taken as a checklist, nor saved over.
std::optional<std::string> readChecklistBytes(FileCalls& calls, const Directory& directory);

}  // namespace cadencer
