/*
 * Loads a checklist into memory, lets the user change it there, and writes it back only on
 * request. runEditor sets up the console and calls edit, which fetches today's date, reads the
 * file and then refuses it, offers a new checklist, or takes the file over. From there editList
 * draws, waits for a key and acts on it, in a loop. The functions share one Editor: they change
 * its entries, changed flag and message, and the next drawList shows the result.
 */
#include "listedit/editor.h"

#include <optional>
#include <utility>

#include "checklist/checklist_file.h"
#include "console/console.h"
#include "console/error_numbers.h"
#include "console/run_error.h"
#include "files/text_file.h"
#include "listedit/edit_keys.h"
#include "listedit/entry_columns.h"
#include "listedit/entry_form.h"
#include "listedit/file_check.h"
#include "listedit/saving.h"
#include "listedit/screen_parts.h"

namespace cadencer {
namespace {

// Fixed layout of the list screen: entries fill rows 7 to 16, row 17 heads the problems, and these
// take rows 18 to 22. A larger visibleEntries means moving the rows below it too.
constexpr int headingRow = 6;
constexpr int firstEntryRow = 7;
constexpr std::size_t visibleEntries = 10;
constexpr int firstProblemRow = 18;
constexpr int problemRows = 5;

constexpr const char* listKeys = "Enter edit  Ins add  Del delete  Ctrl+Up/Dn -/+ move  T today  F2 save  Esc quit";

// State of one session. It only refers to the console and the file calls, so both must outlive it.
// edit has to fill today and todayText before an entry is checked, drawn or created.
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
    std::vector<Problem> problems;  // what loading found, until the next save
    // The bytes as takeFile got them, or none when there was no file. save hands them to
    // saveEdits, whose ChangedOnDisk outcome leads to the reload question.
    std::optional<std::string> onDisk;
    // Zero-based, below entries.size(), and 0 when the list is empty, so an empty list must be
    // ruled out before indexing with it.
    std::size_t selected = 0;
    bool changed = false;
    // Shown by the next drawList and cleared after the key that follows.
    std::string message;
};

std::string entryName(std::size_t index) { return "entry " + std::to_string(index + 1); }

// When the problems outnumber the rows, the last row gives a count instead: with 8 problems and 5
// rows, four are printed and the fifth row, where k is 4, says "and 4 more". Exactly 5 problems
// all fit.
void drawProblems(Console& console, const std::vector<Problem>& problems, int firstRow, int rows) {
    for (int k = 0; k < rows && k < static_cast<int>(problems.size()); ++k) {
        const Problem& problem = problems[static_cast<std::size_t>(k)];
        std::string text = "line " + std::to_string(problem.line) + ": " + problem.text;
        if (k == rows - 1 && static_cast<int>(problems.size()) > rows)
            text = "and " + std::to_string(problems.size() - static_cast<std::size_t>(k)) +
                   " more; listedit --check lists them all";
        drawRow(console, firstRow + k, text);
    }
}

void drawList(Editor& editor) {
    Console& console = editor.console;
    drawBanner(console);
    drawRow(console, 5, editor.directory + "/" + checklistFileName + (editor.changed ? "  (changed, not saved)" : ""));
    drawRow(console, headingRow, listHeading());
    // Scrolls just far enough to keep the selection on the last row: with selected at 11, first is
    // 2 and indexes 2 to 11 are drawn. Up to index 9 the list starts at its top.
    const std::size_t first = editor.selected >= visibleEntries ? editor.selected - visibleEntries + 1 : 0;
    for (std::size_t k = first; k < editor.entries.size() && k < first + visibleEntries; ++k) {
        const bool selected = k == editor.selected;
        drawRow(console, firstEntryRow + static_cast<int>(k - first),
                listRow(columnsOf(editor.entries[k], k + 1, editor.today)), selected ? 0 : 7, selected ? 7 : 0);
    }
    if (editor.entries.empty()) drawRow(console, firstEntryRow, "     No entries yet: press Ins to add one.");
    if (!editor.problems.empty()) {
        drawRow(console, firstProblemRow - 1, "Found when loading (saving writes the form Cadencer reads):");
        drawProblems(console, editor.problems, firstProblemRow, problemRows);
    }
    drawMessage(console, editor.message);
    drawKeys(console, listKeys);
}

// Asks on the message line; true for y.
bool askYes(Editor& editor, const std::string& question) {
    // The question travels in editor.message, so the list stays on screen with it. It is cleared
    // after the key, leaving the caller free to report the outcome. Any key but y or Y means no,
    // Esc included.
    editor.message = question;
    drawList(editor);
    const EditKey key = decodeEditKey(editor.console.takeKey());
    editor.message.clear();
    return key.kind == EditKeyKind::Character && (key.character == 'y' || key.character == 'Y');
}

// Replaces entries, problems and remembered bytes together, so that they describe the same load.
// The selection returns to the top because the old index may lie beyond the new list.
void takeFile(Editor& editor, const FileReport& report, std::optional<std::string> bytes) {
    editor.entries = report.entries;
    editor.problems = report.problems;
    editor.onDisk = std::move(bytes);
    editor.selected = 0;
    editor.changed = false;
}

// Reads the file again; false when it can no longer be made sense of.
bool reload(Editor& editor) {
    std::optional<std::string> bytes = readChecklistBytes(editor.calls, editor.here);
    const FileReport report = checkChecklist(bytes.value_or(""), editor.today);
    // Leaves before takeFile, so the edits in memory survive a file that cannot be used.
    if (report.readability == Readability::Unreadable) return false;
    takeFile(editor, report, std::move(bytes));
    // With no file on disk, the findings concern only the fallback text given to the check.
    if (!editor.onDisk) editor.problems.clear();
    return true;
}

// True when the edits are on disk.
bool save(Editor& editor) {
    // Each outcome leaves a message for the next drawList. The result matters to the Esc branch of
    // editList, which leaves only on true.
    const SaveResult result = saveEdits(editor.console, editor.calls, editor.here, editor.entries, editor.onDisk);
    switch (result.outcome) {
    case SaveOutcome::Saved:
        editor.changed = false;
        editor.problems.clear();
        editor.message = "Saved " + std::to_string(editor.entries.size()) +
                         (editor.entries.size() == 1 ? " entry" : " entries") + " to " + checklistFileName + ".";
        return true;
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
        // y gives up the edits for the file as it is now. Either answer returns false, because
        // nothing was written; after a successful reload the changed flag is off, so Esc in the
        // list then leaves at once.
        if (askYes(editor, checklistFileName + " changed on disk since it was loaded. Reload it (y/n)?")) {
            editor.message = reload(editor) ? "Reloaded " + checklistFileName + "; your changes are gone."
                                            : checklistFileName + " can no longer be read: see listedit --check.";
        } else {
            editor.message = "Not saved; your changes are kept.";
        }
        return false;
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

// Starts as run today with an interval of 7 days; the other fields keep their defaults.
ChecklistEntry newEntry(const Editor& editor) {
    ChecklistEntry entry;
    entry.lastRun = fixedText(editor.todayText, dateWidth);
    entry.intervalDays = 7;
    return entry;
}

void addEntry(Editor& editor) {
    if (editor.entries.size() >= maxEntries) {
        editor.message = "A checklist holds at most ten entries.";
        return;
    }
    // The new entry follows the selected one: with index 2 selected it lands at 3 and the form is
    // titled "New entry 4".
    const std::size_t at = editor.entries.empty() ? 0 : editor.selected + 1;
    const auto entry = editEntry(editor.console, newEntry(editor), "New " + entryName(at), editor.today);
    if (!entry) return;
    editor.entries.insert(editor.entries.begin() + static_cast<std::ptrdiff_t>(at), *entry);
    editor.selected = at;
    editor.changed = true;
}

// Swaps the selected entry with its neighbour, `by` being -1 or 1, and the selection follows it.
// At either end of the list nothing moves and nothing is marked as changed.
void moveSelected(Editor& editor, int by) {
    if (editor.entries.empty()) return;
    // For -1 the cast gives the largest std::size_t and the unsigned sum wraps: 3 plus that value
    // is 2. From 0 it would wrap to a huge index, which the next line rules out.
    const std::size_t to = editor.selected + static_cast<std::size_t>(by);
    if (by < 0 && editor.selected == 0) return;
    if (to >= editor.entries.size()) return;
    std::swap(editor.entries[editor.selected], editor.entries[to]);
    editor.selected = to;
    editor.changed = true;
}

// The list screen's loop, until the user leaves.
void editList(Editor& editor) {
    for (;;) {
        drawList(editor);
        const EditKey key = decodeEditKey(editor.console.takeKey());
        // Cleared between the key and the action, so the old message has been on screen and a new
        // one lasts until the next draw.
        editor.message.clear();
        const bool any = !editor.entries.empty();
        switch (key.kind) {
        case EditKeyKind::Up:
            if (editor.selected > 0) --editor.selected;
            break;
        case EditKeyKind::Down:
            if (editor.selected + 1 < editor.entries.size()) ++editor.selected;
            break;
        case EditKeyKind::Enter:
            if (any) {
                const auto entry = editEntry(editor.console, editor.entries[editor.selected],
                                             "Editing " + entryName(editor.selected) + " of " +
                                                 std::to_string(editor.entries.size()),
                                             editor.today);
                // Accepting the form with the entry unaltered is not a change, so it does not
                // bring up the save question on Esc.
                if (entry && *entry != editor.entries[editor.selected]) {
                    editor.entries[editor.selected] = *entry;
                    editor.changed = true;
                }
            }
            break;
        case EditKeyKind::Insert:
            addEntry(editor);
            break;
        case EditKeyKind::Delete:
            if (any) {
                // Taken before the erase, which may move the selection.
                const std::string name = entryName(editor.selected);
                if (askYes(editor, "Delete " + name + "? (y/n)")) {
                    editor.entries.erase(editor.entries.begin() + static_cast<std::ptrdiff_t>(editor.selected));
                    // Only deleting the last entry moves the selection: with index 4 of 5 entries
                    // deleted, 4 remain and selected becomes 3. Deleting a sole entry leaves it at
                    // 0.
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
        case EditKeyKind::Escape:
            if (!editor.changed) return;
            // Asked here and not through askYes because there are three answers; a key other than
            // y or n goes back to the list.
            editor.message = "Save the changes? y saves and leaves, n leaves without saving, Esc stays";
            drawList(editor);
            {
                const EditKey answer = decodeEditKey(editor.console.takeKey());
                editor.message.clear();
                if (answer.kind == EditKeyKind::Character && (answer.character == 'n' || answer.character == 'N'))
                    return;
                // save runs only after a y. When it returns false the user stays in the list, with
                // the reason on the message line and the chance to try again.
                if (answer.kind == EditKeyKind::Character && (answer.character == 'y' || answer.character == 'Y') &&
                    save(editor))
                    return;
            }
            break;
        case EditKeyKind::Character:
            if (key.character == '-') moveSelected(editor, -1);
            if (key.character == '+') moveSelected(editor, 1);
            if ((key.character == 't' || key.character == 'T') && any) {
                editor.entries[editor.selected].lastRun = fixedText(editor.todayText, dateWidth);
                editor.changed = true;
                editor.message = "Stamped " + entryName(editor.selected) + " with today's date, " + editor.todayText + ".";
            }
            break;
        default:
            break;
        }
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
    const auto entry = editEntry(editor.console, newEntry(editor), "New entry 1: the first of the checklist",
                                 editor.today);
    // An abandoned form still leads to the list, then empty and unchanged, where Ins starts
    // another entry and Esc leaves at once.
    if (entry) {
        editor.entries.push_back(*entry);
        editor.changed = true;
        editor.message = "Press F2 to save the new checklist.";
    }
    return true;
}

// Says why the file cannot be used, waits for a key; the exit status.
int refuseFile(Editor& editor, const std::string& why, const std::vector<Problem>& problems) {
    drawBanner(editor.console);
    drawRow(editor.console, 5, editor.directory + "/" + checklistFileName);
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

// Chooses how the session begins and returns the exit status. The date comes first because
// checking, drawing and new entries use it.
int edit(Editor& editor) {
    editor.todayText = editor.console.systemDate();
    editor.today = dayNumberOf(editor.todayText);
    std::optional<std::string> bytes;
    try {
        // A missing file gives no bytes and leads to the offer below, while a RunError means the
        // file could not be read and ends in a refusal with status 1.
        bytes = readChecklistBytes(editor.calls, editor.here);
    } catch (const RunError& error) {
        return refuseFile(editor, "listedit cannot read it: error " + std::to_string(error.number()) +
                                      (error.number() == accessRefused  ? " (access refused)."
                                       : error.number() == deviceIoError ? " (not a checklist, or not readable whole)."
                                                                         : "."),
                          {});
    }
    if (!bytes) {
        if (!startNewChecklist(editor)) return 0;
    } else {
        const FileReport report = checkChecklist(*bytes, editor.today);
        if (report.readability == Readability::Unreadable)
            return refuseFile(editor, "Cadencer cannot read it, and listedit cannot make sense of it:",
                              report.problems);
        takeFile(editor, report, std::move(bytes));
    }
    editList(editor);
    return 0;
}

}  // namespace

int runEditor(Host& host, FileCalls& calls, const std::string& directory) {
    Console console(host);
    // A paste arrives faster than the screen is drawn.
    console.setTypeAheadCapacity(4096);
    // Stays 0 when a ProgramEnd cuts edit short, as the assignment is then not reached; the
    // clearing is skipped too, but the screen is still presented.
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
