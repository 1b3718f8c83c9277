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
    SavedUnchecked,  // saved, but reading the new file back failed: errorNumber and reason say why
    DirectoryLocked,  // a run of Cadencer or another listedit saving holds the lock; reason names it where it can
    ChangedOnDisk,  // the file is no longer what was loaded
    NoEntries,
    TooManyEntries,
    Failed,  // errorNumber says why
};

struct SaveResult {
    SaveOutcome outcome = SaveOutcome::Failed;
    int errorNumber = 0;
    std::string reason{};  // the system's words for the failure, or the lock's holder ("cadencer, process 12")
    // Saved, but the directory could not be flushed after the rename: a
    // crash may yet bring the old file back.
    bool unflushed = false;
};

// `onDisk` holds the file's bytes as loaded or last saved (none when there
// was no file); after a save, the bytes now on disk, or where they cannot be
// read back, the bytes written.
SaveResult saveEdits(Console& console, FileCalls& calls, const Directory& directory, const Checklist& checklist,
                     std::optional<std::string>& onDisk);

// The file's bytes, none when nothing stands under the name; other failures
// are raised, a name that is no regular file (after links) with error 53.
// A file longer than any checklist can be is refused with error 57: it is
// never taken as a checklist, nor saved over.
std::optional<std::string> readChecklistBytes(FileCalls& calls, const Directory& directory);

// A failure as a message tells it: "error 61 (disk full)", in the system's
// words where the number has none of its own.
std::string failureText(int errorNumber, const std::string& reason);

}  // namespace cadencer
