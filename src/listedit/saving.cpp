#include "listedit/saving.h"

#include "checklist/checklist_file.h"
#include "checklist/system_errors.h"
#include "checklist/text_file.h"
#include "console/run_error.h"

namespace cadencer {

std::optional<std::string> readChecklistBytes(FileCalls& calls) {
    try {
        return readWholeFile(calls, checklistFileName);
    } catch (const RunError& error) {
        if (error.number() == fileNotFound) return std::nullopt;
        throw;
    }
}

SaveResult saveEdits(Console& console, FileCalls& calls, const Checklist& checklist,
                     std::optional<std::string>& onDisk) {
    if (checklist.empty()) return {SaveOutcome::NoEntries, 0};
    if (checklist.size() > maxEntries) return {SaveOutcome::TooManyEntries, 0};
    try {
        // Cadencer holds the same lock from before loading to after its rewrite.
        DirectoryLock lock(calls);
        if (readChecklistBytes(calls) != onDisk) return {SaveOutcome::ChangedOnDisk, 0};
        saveChecklist(console, calls, checklist);
        onDisk = readChecklistBytes(calls);
    } catch (const RunError& error) {
        if (error.number() == fileLocked) return {SaveOutcome::CadencerRuns, error.number()};
        return {SaveOutcome::Failed, error.number()};
    }
    return {SaveOutcome::Saved, 0};
}

}  // namespace cadencer
