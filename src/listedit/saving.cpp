// Saving's protocol: take the directory lock, compare the file with what
// was loaded, and only when it is unchanged write through Cadencer's own
// rewrite; otherwise the caller merges first.
#include "listedit/saving.h"

#include "checklist/checklist_file.h"
#include "checklist/entry_io.h"
#include "console/console.h"
#include "files/text_file.h"
#include "text/error_numbers.h"
#include "text/field_writer.h"
#include "text/run_error.h"

namespace cadencer {

std::optional<std::string> readChecklistBytes(FileCalls& calls, const Directory& directory) {
    try {
        FileContent content = readWholeFile(calls, directory, checklistFileName);
        if (!content.complete) throw RunError(deviceIoError);
        return std::move(content.bytes);
    } catch (const RunError& error) {
        // Only a free name is no checklist yet: whatever else stands there is never created over.
        if (error.number() == fileNotFound && isFree(calls, directory, checklistFileName)) return std::nullopt;
        throw;
    }
}

SaveResult saveEdits(Console& console, FileCalls& calls, const Directory& directory, const Checklist& checklist,
                     std::optional<std::string>& onDisk) {
    if (checklist.empty()) return {SaveOutcome::NoEntries, 0};
    if (checklist.size() > maxEntries) return {SaveOutcome::TooManyEntries, 0};
    bool unflushed = false;
    try {
        // Cadencer holds the same lock from before loading to after its rewrite.
        const DirectoryLock lock(calls, directory);
        if (readChecklistBytes(calls, directory) != onDisk) return {SaveOutcome::ChangedOnDisk, 0};
        unflushed = !saveChecklist(console, calls, directory, checklist).empty();
    } catch (const RunError& error) {
        // The lock's holder, where its lock file names a process that runs.
        if (error.number() == fileLocked) return {SaveOutcome::DirectoryLocked, error.number(), calls.lastFailureText()};
        return {SaveOutcome::Failed, error.number(), error.reason()};
    }
    // The new file is in place; what follows only checks it.
    try {
        onDisk = readChecklistBytes(calls, directory);
    } catch (const RunError& error) {
        FieldWriter written;  // as saveChecklist wrote them
        for (const ChecklistEntry& entry : checklist) writeEntry(written, entry, console.characterSet());
        onDisk = written.bytes();
        return {SaveOutcome::SavedUnchecked, error.number(), error.reason()};
    }
    return {SaveOutcome::Saved, 0, "", unflushed};
}

std::string failureText(int errorNumber, const std::string& reason) {
    std::string words = errorNumber == accessRefused ? "access refused"
                        : errorNumber == diskFull    ? "disk full"
                                                     : reason;
    if (words.empty() && errorNumber == deviceIoError) words = "the device or the system failed";
    if (!words.empty() && words[0] >= 'A' && words[0] <= 'Z') words[0] = static_cast<char>(words[0] - 'A' + 'a');
    return "error " + std::to_string(errorNumber) + (words.empty() ? "" : " (" + words + ")");
}

}  // namespace cadencer
