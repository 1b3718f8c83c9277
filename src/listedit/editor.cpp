// The editor from its start to its end: opening the file (or offering a new
// one, or saying why it cannot be used), saving with the questions a save
// asks, and the screen left clean.
#include "listedit/editor.h"

#include <optional>
#include <utility>

#include "checklist/checklist_file.h"
#include "console/console.h"
#include "files/text_file.h"
#include "listedit/edit_keys.h"
#include "listedit/command_line.h"
#include "listedit/editing_host.h"
#include "listedit/editor_state.h"
#include "listedit/entry_columns.h"
#include "listedit/entry_form.h"
#include "listedit/file_check.h"
#include "listedit/list_screen.h"
#include "listedit/merge.h"
#include "listedit/run_check.h"
#include "listedit/run_results.h"
#include "listedit/saving.h"
#include "listedit/screen_parts.h"
#include "text/error_numbers.h"
#include "text/run_error.h"

namespace cadencer {
namespace {


std::vector<Problem> problemsOf(const std::vector<Finding>& findings) {
    std::vector<Problem> problems;
    for (const Finding& finding : findings) problems.push_back({finding.line, finding.text});
    return problems;
}

void takeFile(Editor& editor, Checklist entries, std::vector<Problem> problems, std::optional<std::string> bytes,
              std::string saveQuestion = "") {
    editor.saveQuestion = std::move(saveQuestion);
    editor.entries = std::move(entries);
    editor.base = editor.entries;
    editor.origins = originsOf(editor.entries);
    editor.problems = std::move(problems);
    editor.onDisk = std::move(bytes);
    editor.selected = 0;
    editor.changed = false;
    editor.undo.clear();
}

struct Settled {
    MergeChoice choice = MergeChoice::Mine;
    bool overwrite = false;  // the user's whole checklist over the file on disk
};

// Shows an entry changed or deleted here and on disk, and asks which to
// keep; none when the user would rather not save now.
std::optional<Settled> settle(Editor& editor, const MergeConflict& conflict) {
    for (;;) {
        drawList(editor);
        int row = firstProblemRow - 1;
        for (const std::string& line : conflictRows(conflict, editor.today)) {
            if (row > firstProblemRow + problemRows - 1) break;
            drawRow(editor.console, row, line, row == firstProblemRow - 1 ? 6 : 7, 0);
            ++row;
        }
        drawMessage(editor.console, conflictQuestion(conflict));
        const EditKey key = decodeEditKey(editor.console.takeKey());
        if (isAnswer(key, 'h')) return Settled{MergeChoice::Mine};
        if (isAnswer(key, 'd')) return Settled{MergeChoice::Disk};
        if (isAnswer(key, 'o')) return Settled{MergeChoice::Mine, true};
        if (key.kind == EditKeyKind::Escape || key.kind == EditKeyKind::Interrupt) return std::nullopt;
    }
}

enum class Merged { Yes, Overwrite, NotNow };

// The file changed on disk since it was loaded: merges the edits with it,
// or, where there is nothing to merge with, asks before writing over it.
Merged mergeWithDisk(Editor& editor, std::string& said) {
    std::optional<std::string> bytes = readChecklistBytes(editor.calls, editor.here);
    const RunCheck disk = checkAsCadencerRuns(editor.console, editor.calls, editor.here, editor.today);
    if (!bytes) {
        if (!askYes(editor, checklistFileName + " was deleted since it was loaded. Save yours as a new " +
                                checklistFileName + " (y/n)?"))
            return Merged::NotNow;
        editor.onDisk = std::nullopt;
        said = "made " + checklistFileName + " anew, as it had been deleted";
        return Merged::Overwrite;
    }
    if (!disk.loaded) {
        if (!askYes(editor, checklistFileName + " changed on disk into a file Cadencer cannot read. Write yours over it (y/n)?"))
            return Merged::NotNow;
        editor.onDisk = std::move(bytes);
        said = "written over the file as it was on disk";
        return Merged::Overwrite;
    }
    MergeResult result = mergeChecklists(editor.base, editor.entries, editor.origins, disk.entries);
    std::vector<MergeChoice> choices;
    for (const MergeConflict& conflict : result.conflicts) {
        const auto settled = settle(editor, conflict);
        if (!settled) return Merged::NotNow;
        if (settled->overwrite) {
            if (!askYes(editor, "Write all of yours over " + checklistFileName + ", dropping its changes on disk (y/n)?"))
                return Merged::NotNow;
            editor.onDisk = std::move(bytes);
            said = "written over the file as it was on disk";
            return Merged::Overwrite;
        }
        choices.push_back(settled->choice);
    }
    result = settleConflicts(std::move(result), choices);
    editor.remember();
    editor.entries = std::move(result.merged);
    editor.origins = std::move(result.origins);
    editor.base = disk.entries;
    editor.onDisk = std::move(bytes);
    if (editor.selected >= editor.entries.size()) editor.selected = editor.entries.empty() ? 0 : editor.entries.size() - 1;
    // The save's message starts "Saved 10 entries; " and ends with a full stop.
    said = mergeSummary(result, screenColumns - std::string("Saved 10 entries; .").size());
    return Merged::Yes;
}

// Whether the words for a failed lock name its holder ("cadencer, process
// 12", as the lock file tells it) rather than the system's reason.
bool namesProcess(const std::string& words) {
    const std::size_t at = words.rfind("process ");
    if (at == std::string::npos || at + 8 == words.size()) return false;
    return words.find_first_not_of("0123456789", at + 8) == std::string::npos;
}

// Who holds the directory's lock: a run holds it for its length, a listedit
// while it saves.
std::string lockHolderText(const std::string& holder) {
    if (!namesProcess(holder)) return "a run of Cadencer, or another listedit saving, holds this directory's lock";
    if (holder.starts_with("cadencer")) return "Cadencer is running in this directory (" + holder + ")";
    if (holder.starts_with("listedit")) return "another listedit is saving in this directory (" + holder + ")";
    return holder + " holds this directory's lock";
}

}  // namespace

std::string entryName(std::size_t index) { return "entry " + std::to_string(index + 1); }

std::string checklistPath(const std::string& directory) {
    const bool backslashes = directory.find('\\') != std::string::npos && directory.find('/') == std::string::npos;
    const char separator = backslashes ? '\\' : '/';
    if (!directory.empty() && directory.back() == separator) return directory + checklistFileName;
    return directory + separator + checklistFileName;
}

bool save(Editor& editor) {
    // Never a file Cadencer would stop on.
    for (std::size_t k = 0; k < editor.entries.size(); ++k)
        if (!stopOfDate(editor.entries[k], editor.today).empty()) {
            editor.selected = k;
            editor.message = "Not saved: Cadencer stops on the last-run date of " + entryName(k) + "; change it first.";
            return false;
        }
    if (!editor.saveQuestion.empty()) {
        if (!askYes(editor, editor.saveQuestion)) {
            editor.message = "Not saved; your changes are kept.";
            return false;
        }
        editor.saveQuestion.clear();
    }
    std::string merged;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const SaveResult result = saveEdits(editor.console, editor.calls, editor.here, editor.entries, editor.onDisk);
        switch (result.outcome) {
        case SaveOutcome::Saved:
        case SaveOutcome::SavedUnchecked: {
            editor.changed = false;
            editor.unreadableOnDisk = false;
            editor.problems.clear();
            editor.base = editor.entries;
            editor.origins = originsOf(editor.entries);
            editor.undo.clear();
            // A run that changed the file on disk may have logged a result since.
            editor.runLog = runLogRecords(editor.calls, editor.here);
            const std::string saved = "Saved " + std::to_string(editor.entries.size()) +
                                      (editor.entries.size() == 1 ? " entry" : " entries");
            const std::string unchecked = result.outcome == SaveOutcome::SavedUnchecked
                                              ? " Reading it back to check it failed: " +
                                                    failureText(result.errorNumber, result.reason) + "."
                                              : "";
            editor.message =
                saved + (merged.empty() ? " to " + checklistFileName + "." : "; " + merged + ".") + unchecked;
            // Which entries came from where is left out where the rows cannot hold it.
            if (editor.message.size() > messageLength)
                editor.message = saved + "; merged the changes on disk." + unchecked;
            if (result.unflushed)
                editor.message = saved + ", but the directory could not be flushed: a crash may undo it." + unchecked;
            return true;
        }
        case SaveOutcome::DirectoryLocked:
            editor.message = "Not saved: " + lockHolderText(result.reason) + "; changes kept. F2 again later.";
            return false;
        case SaveOutcome::NoEntries:
            editor.message = "A checklist needs at least one entry: press Ins to add one.";
            return false;
        case SaveOutcome::TooManyEntries:
            editor.message = "Cadencer reads ten entries at most: delete " +
                             std::to_string(editor.entries.size() - maxEntries) + " before saving.";
            return false;
        case SaveOutcome::ChangedOnDisk:
            if (mergeWithDisk(editor, merged) == Merged::NotNow) {
                editor.message = "Not saved; your changes are kept.";
                return false;
            }
            continue;
        case SaveOutcome::Failed:
            break;
        }
        editor.message = "Not saved: " + failureText(result.errorNumber, result.reason) + "; changes kept.";
        return false;
    }
    editor.message = checklistFileName + " keeps changing on disk: not saved, changes kept. F2 again later.";
    return false;
}

// Starts as run today with an interval of 7 days; the other fields keep their defaults.
ChecklistEntry newEntry(const Editor& editor) {
    ChecklistEntry entry;
    entry.lastRun = fixedText(editor.todayText, dateWidth);
    entry.intervalDays = 7;
    return entry;
}

namespace {

// No checklist here: offers to start one with a first entry.
bool startNewChecklist(Editor& editor) {
    drawBanner(editor.console);
    drawRow(editor.console, 8, "There is no " + checklistFileName + " in " + editor.directory + ".");
    drawRow(editor.console, 10, "Create one? (y/n)");
    drawKeys(editor.console, "y create a checklist  n or Esc leave");
    const EditKey key = decodeEditKey(editor.console.takeKey());
    if (key.kind != EditKeyKind::Character || (key.character != 'y' && key.character != 'Y')) return false;
    const FormResult form = editEntry(editor.console, newEntry(editor), "New entry 1: the first of the checklist",
                                      editor.today);
    if (form.entry) {
        editor.entries.push_back(*form.entry);
        editor.origins.push_back(std::nullopt);
        editor.changed = true;
        editor.message = "Press F2 to save the new checklist.";
    }
    // Ctrl+C in an abandoned first form leaves; there is nothing to save.
    return !form.leave;
}

// Says why the file cannot be used, waits for a key; the exit status.
int refuseFile(Editor& editor, const std::string& why, const std::vector<Problem>& problems) {
    drawBanner(editor.console);
    drawRow(editor.console, 5, checklistPath(editor.directory));
    drawRow(editor.console, 7, why);
    drawProblems(editor.console, problems, 9, 12);
    drawMessage(editor.console, "Nothing was changed.");
    drawKeys(editor.console, "Any key leaves");
    editor.console.takeKey();
    // The reason stays in view; what runs next writes below it.
    drawRow(editor.console, keysRow, "");
    editor.console.locate(keysRow, 1);
    return 1;
}

int edit(Editor& editor) {
    editor.todayText = editor.console.systemDate();
    editor.today = dayNumberOf(editor.todayText);
    std::optional<std::string> bytes;
    try {
        bytes = readChecklistBytes(editor.calls, editor.here);
    } catch (const RunError& error) {
        if (const std::string what = notAFile(editor.calls, editor.here, checklistFileName); !what.empty())
            return refuseFile(editor, "Not a regular file: " + what + ".", {});
        return refuseFile(editor, "listedit cannot read it: error " + std::to_string(error.number()) +
                                      (error.number() == accessRefused  ? " (access refused)."
                                       : error.number() == deviceIoError ? " (not a checklist, or not readable whole)."
                                                                         : "."),
                          {});
    }
    if (!bytes) {
        if (!startNewChecklist(editor)) return 0;
    } else {
        // What --check says of the file is what the list shows under the entries.
        const RunCheck check = checkAsCadencerRuns(editor.console, editor.calls, editor.here, editor.today);
        if (check.loaded) {
            takeFile(editor, check.entries, problemsOf(check.findings), std::move(bytes),
                     check.verdict == CheckVerdict::ReadsWithWarnings
                         ? "Saving keeps what Cadencer reads, warnings and all. Save (y/n)?"
                         : "");
        } else {
            const FileReport report = checkChecklist(*bytes, editor.today, editor.console.characterSet());
            if (report.readability == Readability::Unreadable)
                return refuseFile(editor, "Cadencer cannot read it, and listedit cannot make sense of it:",
                                  report.problems);
            std::vector<Problem> found = problemsOf(reportedFindings(check, &*bytes, editor.today, editor.console.characterSet()));
            takeFile(editor, report.entries, std::move(found), std::move(bytes),
                     "Cadencer cannot read the file; save what listedit made of it (y/n)?");
            editor.unreadableOnDisk = true;
        }
    }
    editor.runLog = runLogRecords(editor.calls, editor.here);
    // A run that stopped is said at the first glance, unless the opening has something to ask.
    if (const std::string stopped = lastRunStopped(editor.runLog); !stopped.empty() && editor.message.empty())
        editor.message = "T" + stopped.substr(1);
    editList(editor);
    return 0;
}

}  // namespace

int runEditor(Host& host, FileCalls& calls, const std::string& directory) {
    EditingHost editingHost(host);
    Console console(editingHost, calls);
    // A paste arrives faster than the screen is drawn.
    console.setTypeAheadCapacity(4096);
    int status = 0;
    try {
        console.clearScreen();
        Editor editor(console, calls, directory);
        status = edit(editor);
        // A refusal stays in view after the end; a normal end leaves a clean screen.
        if (status == 0) {
            console.setColor(7, 0);
            console.clearScreen();
        }
    } catch (const ProgramEnd&) {
    }
    console.presentScreen();
    return status;
}

}  // namespace cadencer
