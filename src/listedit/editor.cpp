#include "listedit/editor.h"

#include <optional>
#include <utility>

#include "checklist/checklist_file.h"
#include "console/console.h"
#include "files/text_file.h"
#include "listedit/command_line.h"
#include "listedit/due_dates.h"
#include "listedit/edit_keys.h"
#include "listedit/editing_host.h"
#include "listedit/entry_columns.h"
#include "listedit/entry_form.h"
#include "listedit/file_check.h"
#include "listedit/log_view.h"
#include "listedit/merge.h"
#include "listedit/run_check.h"
#include "listedit/run_results.h"
#include "listedit/saving.h"
#include "listedit/screen_parts.h"
#include "text/error_numbers.h"
#include "text/run_error.h"

namespace cadencer {
namespace {

constexpr int headingRow = 6;
constexpr int firstEntryRow = 7;
constexpr std::size_t visibleEntries = 10;
constexpr int firstProblemRow = 18;
constexpr int problemRows = 5;

constexpr const char* listKeys = "Enter edit  Ins add  Del delete  -/+ move  T today  N next start  u undo  ? keys";

struct Editor {
    Editor(Console& console_, FileCalls& calls_, std::string directory_)
        : console(console_), calls(calls_), directory(std::move(directory_)), here(calls_, ".") {}
    Console& console;
    FileCalls& calls;
    std::string directory;  // its name, as shown
    const Directory here;   // the one loaded from and saved to
    DayNumber today = 0;
    std::string todayText;

    Checklist entries;
    Checklist base;   // as loaded or last saved
    Origins origins;  // of each entry in `base`
    std::vector<Problem> problems;  // what loading found, until the next save
    std::optional<std::string> onDisk;
    // Asked before the first save of a file whose problems a save makes
    // permanent (a text a shifted field drops, a value listedit made up);
    // empty where there is nothing to ask.
    std::string saveQuestion;
    std::size_t selected = 0;
    bool changed = false;
    std::string message;
    std::vector<LogRecord> runLog;  // cadencer.log's records, for each entry's last result

    // What `u` goes back to: the list before each change since the last save.
    struct Step {
        Checklist entries;
        Origins origins;
        std::size_t selected;
        bool changed;
    };
    std::vector<Step> undo;
    void remember() { undo.push_back({entries, origins, selected, changed}); }
};

std::string entryName(std::size_t index) { return "entry " + std::to_string(index + 1); }

// The checklist's path as the system writes its directory: with the
// directory's own kind of slash (a backslash on Windows), and one only.
std::string checklistPath(const std::string& directory) {
    const bool backslashes = directory.find('\\') != std::string::npos && directory.find('/') == std::string::npos;
    const char separator = backslashes ? '\\' : '/';
    if (!directory.empty() && directory.back() == separator) return directory + checklistFileName;
    return directory + separator + checklistFileName;
}

void drawProblems(Console& console, const std::vector<Problem>& problems, int firstRow, int rows) {
    int row = 0;
    for (std::size_t k = 0; k < problems.size(); ++k) {
        const Problem& problem = problems[k];
        const auto lines = wrappedText((problem.line > 0 ? "line " + std::to_string(problem.line) + ": " : "") +
                                       problem.text, 2);
        // The last row tells of what does not fit.
        const int room = rows - row - (k + 1 < problems.size() ? 1 : 0);
        if (static_cast<int>(lines.size()) > room) {
            drawRow(console, firstRow + row, "and " + std::to_string(problems.size() - k) +
                                                 " more; listedit --check lists them all");
            return;
        }
        for (const std::string& line : lines) drawRow(console, firstRow + row++, line);
    }
}

void drawList(Editor& editor) {
    Console& console = editor.console;
    drawBanner(console);
    drawRow(console, 5, checklistPath(editor.directory) + (editor.changed ? "  (changed, not saved)" : ""));
    const ResultColumn results = editor.runLog.empty() ? ResultColumn::Without : ResultColumn::With;
    drawRow(console, headingRow, listHeading(results));
    const std::size_t first = editor.selected >= visibleEntries ? editor.selected - visibleEntries + 1 : 0;
    for (std::size_t k = first; k < editor.entries.size() && k < first + visibleEntries; ++k) {
        const bool selected = k == editor.selected;
        EntryColumns columns = columnsOf(editor.entries[k], k + 1, editor.today);
        columns.lastResult = lastResultOf(editor.runLog, k + 1, editor.entries[k]);
        drawRow(console, firstEntryRow + static_cast<int>(k - first),
                listRow(columns, editor.console.characterSet(), results), selected ? 0 : 7, selected ? 7 : 0);
        // How far off Next due is stands in the place of the first text line's end.
        const std::string away = dueOutlook(editor.entries[k], editor.today).away;
        if (!away.empty()) {
            const std::string shown = " " + away;
            console.locate(firstEntryRow + static_cast<int>(k - first), screenColumns + 1 - static_cast<int>(shown.size()));
            console.setColor(selected ? 0 : 3, selected ? 7 : 0);
            console.printText(shown, LineBreak::No);
            console.setColor(7, 0);
        }
    }
    if (editor.entries.empty()) drawRow(console, firstEntryRow, "     No entries yet: press Ins to add one.");
    if (!editor.problems.empty()) {
        drawRow(console, firstProblemRow - 1, "Found when loading (saving writes the form Cadencer reads):");
        drawProblems(console, editor.problems, firstProblemRow, problemRows);
    }
    drawMessage(console, editor.message);
    drawKeys(console, listKeys);
}

// Asks on the message line; the key that answered.
EditKey ask(Editor& editor, const std::string& question) {
    editor.message = question;
    drawList(editor);
    const EditKey key = decodeEditKey(editor.console.takeKey());
    editor.message.clear();
    return key;
}

bool isAnswer(const EditKey& key, char answer) {
    return key.kind == EditKeyKind::Character && (key.character == answer || key.character == answer - 'a' + 'A');
}

// Asks on the message line; true for y.
bool askYes(Editor& editor, const std::string& question) { return isAnswer(ask(editor, question), 'y'); }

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
    if (!bytes || !disk.loaded) {
        const std::string what = !bytes ? checklistFileName + " was deleted since it was loaded."
                                        : checklistFileName + " changed on disk into a file Cadencer cannot read.";
        if (!askYes(editor, what + " Write yours over it (y/n)?")) return Merged::NotNow;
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

// True when the edits are on disk.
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
        case SaveOutcome::Saved: {
            editor.changed = false;
            editor.problems.clear();
            editor.base = editor.entries;
            editor.origins = originsOf(editor.entries);
            editor.undo.clear();
            const std::string saved = "Saved " + std::to_string(editor.entries.size()) +
                                      (editor.entries.size() == 1 ? " entry" : " entries");
            editor.message = saved + (merged.empty() ? " to " + checklistFileName + "." : "; " + merged + ".");
            // Which entries came from where is left out where the line cannot hold it.
            if (editor.message.size() > static_cast<std::size_t>(screenColumns))
                editor.message = saved + "; merged the changes on disk.";
            return true;
        }
        case SaveOutcome::CadencerRuns:
            editor.message = "Cadencer is running in this directory: not saved, changes kept. F2 again later.";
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
        editor.message = "Not saved: error " + std::to_string(result.errorNumber) +
                         (result.errorNumber == 75   ? " (access refused)"
                          : result.errorNumber == 61 ? " (disk full)"
                                                     : "") +
                         "; changes kept.";
        return false;
    }
    editor.message = checklistFileName + " keeps changing on disk: not saved, changes kept. F2 again later.";
    return false;
}

ChecklistEntry newEntry(const Editor& editor) {
    ChecklistEntry entry;
    entry.lastRun = fixedText(editor.todayText, dateWidth);
    entry.intervalDays = 7;
    return entry;
}

void addEntry(Editor& editor, bool& leave) {
    if (editor.entries.size() >= maxEntries) {
        editor.message = "A checklist holds at most ten entries.";
        return;
    }
    const std::size_t at = editor.entries.empty() ? 0 : editor.selected + 1;
    const FormResult form = editEntry(editor.console, newEntry(editor), "New " + entryName(at), editor.today);
    leave = form.leave;
    if (!form.entry) return;
    editor.remember();
    editor.entries.insert(editor.entries.begin() + static_cast<std::ptrdiff_t>(at), *form.entry);
    editor.origins.insert(editor.origins.begin() + static_cast<std::ptrdiff_t>(at), std::nullopt);
    editor.selected = at;
    editor.changed = true;
}

void moveSelected(Editor& editor, int by) {
    if (editor.entries.empty()) return;
    const std::size_t to = editor.selected + static_cast<std::size_t>(by);
    if (by < 0 && editor.selected == 0) return;
    if (to >= editor.entries.size()) return;
    editor.remember();
    std::swap(editor.entries[editor.selected], editor.entries[to]);
    std::swap(editor.origins[editor.selected], editor.origins[to]);
    editor.selected = to;
    editor.changed = true;
}

void setLastRun(Editor& editor, const std::string& date, const std::string& said) {
    editor.remember();
    editor.entries[editor.selected].lastRun = fixedText(date, dateWidth);
    editor.changed = true;
    editor.message = said;
}

void showHelp(Editor& editor) {
    static const char* const lines[] = {
        "In the list",
        "  Up, Down            choose an entry",
        "  Enter               edit the entry            Ins      add one after it",
        "  Del                 delete it (asks)          -, +     move it up, down",
        "  Ctrl+Up, Ctrl+Down  move it up, down          u        undo the last change",
        "  T                   last run today            N        due at the next start",
        "  L                   its runs in cadencer.log, newest first",
        "  F2, Ctrl+S          save (merges what changed on disk since it was loaded)",
        "  Esc, Ctrl+C         leave (asks when there are unsaved changes)",
        "  F1, ?               this help",
        "In the entry form",
        "  Tab, Down, Enter    next field                Shift+Tab, Up  back",
        "  Left, Right, Home, End, Backspace, Del        edit the field",
        "  N in Last run       due at the next start     / or . in a date  a hyphen",
        "  F2, Ctrl+S, Enter on the command              accept the entry",
        "  Esc, Ctrl+C         abandon the entry (asks when it was changed)",
    };
    drawBanner(editor.console);
    drawRow(editor.console, 5, "listedit keys");
    int row = 7;
    for (const char* line : lines) drawRow(editor.console, row++, line);
    drawKeys(editor.console, "Any key goes back to the list");
    editor.console.takeKey();
}

// Asks before leaving with unsaved changes; true to leave.
bool mayLeave(Editor& editor) {
    if (!editor.changed) return true;
    const EditKey answer = ask(editor, "Save the changes? y saves and leaves, n leaves without saving, Esc stays");
    if (isAnswer(answer, 'n')) return true;
    return isAnswer(answer, 'y') && save(editor);
}

// The selected entry's records in cadencer.log, read afresh.
void showEntryLog(Editor& editor) {
    editor.runLog = runLogRecords(editor.calls, editor.here);
    const ChecklistEntry& entry = editor.entries[editor.selected];
    const std::string firstLine = withoutPadding(entry.screenLines[0]);
    showLogView(editor.console,
                "cadencer.log, " + entryName(editor.selected) + (firstLine.empty() ? "" : ": " + firstLine),
                recordsOfEntry(editor.runLog, editor.selected + 1, entry));
}

// The list screen's loop, until the user leaves.
void editList(Editor& editor) {
    for (;;) {
        drawList(editor);
        const EditKey key = decodeEditKey(editor.console.takeKey());
        // A refusal's reason stays until a key is taken.
        if (key.kind != EditKeyKind::Other) editor.message.clear();
        const bool any = !editor.entries.empty();
        bool leave = false;
        switch (key.kind) {
        case EditKeyKind::Up:
            if (editor.selected > 0) --editor.selected;
            break;
        case EditKeyKind::Down:
            if (editor.selected + 1 < editor.entries.size()) ++editor.selected;
            break;
        case EditKeyKind::Enter:
            if (any) {
                const FormResult form = editEntry(editor.console, editor.entries[editor.selected],
                                                  "Editing " + entryName(editor.selected) + " of " +
                                                      std::to_string(editor.entries.size()),
                                                  editor.today);
                leave = form.leave;
                if (form.entry && *form.entry != editor.entries[editor.selected]) {
                    editor.remember();
                    editor.entries[editor.selected] = *form.entry;
                    editor.changed = true;
                }
            }
            break;
        case EditKeyKind::Insert:
            addEntry(editor, leave);
            break;
        case EditKeyKind::Delete:
            if (any) {
                const std::string name = entryName(editor.selected);
                if (askYes(editor, "Delete " + name + "? (y/n)")) {
                    editor.remember();
                    editor.entries.erase(editor.entries.begin() + static_cast<std::ptrdiff_t>(editor.selected));
                    editor.origins.erase(editor.origins.begin() + static_cast<std::ptrdiff_t>(editor.selected));
                    if (editor.selected > 0 && editor.selected >= editor.entries.size()) --editor.selected;
                    editor.changed = true;
                    editor.message = "Deleted " + name + ".";
                } else {
                    editor.message = "Kept " + name + ".";
                }
            }
            break;
        case EditKeyKind::CtrlUp:
            moveSelected(editor, -1);
            break;
        case EditKeyKind::CtrlDown:
            moveSelected(editor, 1);
            break;
        case EditKeyKind::F2:
            save(editor);
            break;
        case EditKeyKind::F1:
            showHelp(editor);
            break;
        case EditKeyKind::Escape:
        case EditKeyKind::Interrupt:
            leave = true;
            break;
        case EditKeyKind::Character:
            switch (key.character) {
            case '-':
                moveSelected(editor, -1);
                break;
            case '+':
                moveSelected(editor, 1);
                break;
            case '?':
                showHelp(editor);
                break;
            case 'l':
            case 'L':
                if (any) showEntryLog(editor);
                break;
            case 't':
            case 'T':
                if (any)
                    setLastRun(editor, editor.todayText,
                               "Stamped " + entryName(editor.selected) + " with today's date, " + editor.todayText + ".");
                break;
            case 'n':
            case 'N':
                if (any)
                    setLastRun(editor, nextStartDate,
                               "Set the last run of " + entryName(editor.selected) + " to " + nextStartDate +
                                   ": it is due at the next start.");
                break;
            case 'u':
            case 'U':
                if (editor.undo.empty()) {
                    editor.message = "Nothing to undo since the last save.";
                } else {
                    const Editor::Step step = std::move(editor.undo.back());
                    editor.undo.pop_back();
                    editor.entries = step.entries;
                    editor.origins = step.origins;
                    editor.selected = step.selected;
                    editor.changed = step.changed;
                    editor.message = "Undone.";
                }
                break;
            default:
                break;
            }
            break;
        default:
            break;
        }
        if (leave && mayLeave(editor)) return;
    }
}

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
        }
    }
    editor.runLog = runLogRecords(editor.calls, editor.here);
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
