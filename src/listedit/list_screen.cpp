// The list screen: the entries with their dates and results, what loading
// found, the questions asked on its message rows, and its keys.
#include "listedit/list_screen.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "checklist/checklist_file.h"
#include "console/console.h"
#include "listedit/due_dates.h"
#include "listedit/edit_keys.h"
#include "listedit/entry_columns.h"
#include "listedit/entry_form.h"
#include "listedit/help_screen.h"
#include "listedit/key_table.h"
#include "listedit/log_view.h"
#include "listedit/run_results.h"
#include "listedit/screen_parts.h"

namespace cadencer {
namespace {

// Draws the list of entries and turns keys into changes of the shared Editor. editList loops: it
// draws, takes a key, looks it up in listTable and runs the action, which edits the Editor in
// place and answers whether the user asked to leave; mayLeave then has the last word. The edits
// keep entries and origins in step, index by index, so that a merge can tell where an entry came
// from. They call remember before the change and set `changed` after it, which is what undoLast
// and the question on leaving rest on.
constexpr int headingRow = 6;
constexpr int firstEntryRow = 7;
constexpr std::size_t visibleEntries = 10;

std::string listHint();

}  // namespace

void drawProblems(Console& console, const std::vector<Problem>& problems, int firstRow, int rows) {
    int row = 0;
    for (std::size_t k = 0; k < problems.size(); ++k) {
        const Problem& problem = problems[k];
        const auto lines = wrappedText((problem.line > 0 ? "line " + std::to_string(problem.line) + ": " : "") +
                                       problem.text, 2);
        // The last row tells of what does not fit.
        const int room = rows - row - (k + 1 < problems.size() ? 1 : 0);
        // A row is held back while more problems follow, so the closing note has a row to stand
        // on. With 5 rows and three problems of 2 lines each, the first two fill 4 rows; the third
        // has room for 1, and the fifth row says "and 1 more".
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
    // The window starts at the top until the selection passes the tenth row, then keeps the
    // selection on the bottom row: with `selected` at 12, `first` is 3 and entries 4 to 13 are
    // shown.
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
            // Columns count from 1, so this start puts the end of the text in the last column. It
            // has to come after the row, whose end it covers.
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
    drawKeys(console, listHint());
}

// Asks on the message line; the key that answered.
EditKey ask(Editor& editor, const std::string& question) {
    editor.message = question;
    drawList(editor);
    const EditKey key = decodeEditKey(editor.console.takeKey());
    editor.message.clear();
    return key;
}

// `answer` must be a lowercase letter: its capital is worked out by the ASCII offset, 'y' giving
// 'Y'.
bool isAnswer(const EditKey& key, char answer) {
    return key.kind == EditKeyKind::Character && (key.character == answer || key.character == answer - 'a' + 'A');
}

// Asks on the message line; true for y.
bool askYes(Editor& editor, const std::string& question) { return isAnswer(ask(editor, question), 'y'); }

namespace {

// Adds an entry after the selected one through the form; true when the
// form was left with Ctrl+C.
bool addEntry(Editor& editor) {
    if (editor.entries.size() >= maxEntries) {
        editor.message = "A checklist holds at most ten entries.";
        return false;
    }
    const std::size_t at = editor.entries.empty() ? 0 : editor.selected + 1;
    const FormResult form = editEntry(editor.console, newEntry(editor), "New " + entryName(at), editor.today);
    if (!form.entry) return form.leave;
    // Remembered once the form has given an entry and before the lists change: a form given up
    // leaves no undo step, and undo gets back the list without the new entry.
    editor.remember();
    editor.entries.insert(editor.entries.begin() + static_cast<std::ptrdiff_t>(at), *form.entry);
    // No origin marks the entry as one that was not loaded, which mergeChecklists takes as new
    // here.
    editor.origins.insert(editor.origins.begin() + static_cast<std::ptrdiff_t>(at), std::nullopt);
    editor.selected = at;
    editor.changed = true;
    return form.leave;
}

// Swaps the selected entry with its neighbour `by` away; an action of the
// list, it never asks to leave.
bool moveSelected(Editor& editor, int by) {
    if (editor.entries.empty()) return false;
    // A `by` of -1 becomes the largest size_t, and the sum wraps round to one less: 3 goes to 2.
    // Going down from the last entry gives the size of the list, which the range check below turns
    // away.
    const std::size_t to = editor.selected + static_cast<std::size_t>(by);
    if (by < 0 && editor.selected == 0) return false;
    if (to >= editor.entries.size()) return false;
    editor.remember();
    std::swap(editor.entries[editor.selected], editor.entries[to]);
    // The origin travels with its entry, so a merge sees a move and not two rewritten entries.
    std::swap(editor.origins[editor.selected], editor.origins[to]);
    editor.selected = to;
    editor.changed = true;
    return false;
}

void setLastRun(Editor& editor, const std::string& date, const std::string& said) {
    // Callers make sure that there is a selected entry. The step is taken before the date is
    // written, so undo brings back the earlier last run.
    editor.remember();
    editor.entries[editor.selected].lastRun = fixedText(date, dateWidth);
    editor.changed = true;
    editor.message = said;
}

// Asks before leaving with unsaved changes, or a file Cadencer cannot read
// that a save would mend; true to leave.
bool mayLeave(Editor& editor) {
    if (!editor.changed && !editor.unreadableOnDisk) return true;
    const EditKey answer =
        ask(editor, editor.changed ? "Save the changes? y saves and leaves, n leaves without saving, Esc stays"
                                   : "Cadencer cannot read " + checklistFileName +
                                         " as it is. Save it in the form Cadencer reads? y saves and leaves, n leaves "
                                         "it as it is, Esc stays");
    if (isAnswer(answer, 'n')) return true;
    if (!isAnswer(answer, 'y')) return false;
    // The question just answered is the one a first save asks.
    if (!editor.changed) editor.saveQuestion.clear();
    // Leaving hangs on the save: when it returns false the user stays in the list with the edits.
    return save(editor);
}

// The selected entry's records in cadencer.log, read afresh.
void showEntryLog(Editor& editor) {
    // Needs a selected entry. The fresh records replace the editor's own, so the list's result
    // column follows them too once the view closes.
    editor.runLog = runLogRecords(editor.calls, editor.here);
    const ChecklistEntry& entry = editor.entries[editor.selected];
    const std::string firstLine = withoutPadding(entry.screenLines[0]);
    showLogView(editor.console,
                "cadencer.log, " + entryName(editor.selected) + (firstLine.empty() ? "" : ": " + firstLine),
                recordsOfEntry(editor.runLog, editor.selected + 1, entry));
}

// A key's action on the list: true when the user asked to leave.
using ListAction = bool (*)(Editor&);

// Chooses the entry at `index`, kept within the list.
bool choose(Editor& editor, std::size_t index) {
    // The upper bound is kept here, so End may pass the size of the list and PgDn may overshoot:
    // with 3 entries, index 11 chooses the last, 2. The lower bound is the caller's, as an
    // unsigned index taken below 0 would wrap to a huge one and choose the last entry.
    if (!editor.entries.empty()) editor.selected = std::min(index, editor.entries.size() - 1);
    return false;
}

bool editSelected(Editor& editor) {
    if (editor.entries.empty()) return false;
    const FormResult form =
        editEntry(editor.console, editor.entries[editor.selected],
                  "Editing " + entryName(editor.selected) + " of " + std::to_string(editor.entries.size()), editor.today);
    // A form closed with nothing altered leaves neither an undo step nor the mark of unsaved
    // changes. The origin stays as it was, so a merge still compares the entry with the one it was
    // loaded from.
    if (form.entry && *form.entry != editor.entries[editor.selected]) {
        editor.remember();
        editor.entries[editor.selected] = *form.entry;
        editor.changed = true;
    }
    return form.leave;
}

bool deleteSelected(Editor& editor) {
    if (editor.entries.empty()) return false;
    const std::string name = entryName(editor.selected);
    if (!askYes(editor, "Delete " + name + "? (y/n)")) {
        editor.message = "Kept " + name + ".";
        return false;
    }
    editor.remember();
    editor.entries.erase(editor.entries.begin() + static_cast<std::ptrdiff_t>(editor.selected));
    editor.origins.erase(editor.origins.begin() + static_cast<std::ptrdiff_t>(editor.selected));
    // When the last entry of the list goes, the selection steps back onto the new last one: from
    // index 3 with 3 left to 2. With the list empty it stays 0.
    if (editor.selected > 0 && editor.selected >= editor.entries.size()) --editor.selected;
    editor.changed = true;
    editor.message = "Deleted " + name + ".";
    return false;
}

bool undoLast(Editor& editor) {
    if (editor.undo.empty()) {
        editor.message = "Nothing to undo since the last save.";
        return false;
    }
    const Editor::Step step = std::move(editor.undo.back());
    editor.undo.pop_back();
    editor.entries = step.entries;
    editor.origins = step.origins;
    editor.selected = step.selected;
    // The mark goes back with the entries: undoing the first change to an unchanged list also
    // takes away the question about saving changes.
    editor.changed = step.changed;
    editor.message = "Undone.";
    return false;
}

bool stampToday(Editor& editor) {
    if (!editor.entries.empty())
        setLastRun(editor, editor.todayText,
                   "Stamped " + entryName(editor.selected) + " with today's date, " + editor.todayText + ".");
    return false;
}

bool dueAtNextStart(Editor& editor) {
    if (!editor.entries.empty())
        setLastRun(editor, nextStartDate,
                   "Set the last run of " + entryName(editor.selected) + " to " + nextStartDate +
                       ": it is due at the next start.");
    return false;
}

// Declared ahead because help shows the very table it is a row of: listTable names help, and
// listKeys reads listTable.
std::vector<KeyWords> listKeys();

bool help(Editor& editor) {
    showHelp(editor.console, {{"In the list", listKeys()}, {"In the entry form", entryFormKeys()}});
    return false;
}

const std::vector<KeyBinding<ListAction>>& listTable() {
    using K = EditKeyKind;
    // Built on the first call and kept. bindingOf takes the first match, so order counts if two
    // rows share a key. A row with empty help keys is named by the row before it, as Down is by
    // "Up, Down", and helpRows passes over it; rows without hint keys stay out of the hint line.
    static const std::vector<KeyBinding<ListAction>> table{
        {{{{K::Up}}, "Up, Down", "choose an entry"},
         [](Editor& e) { return choose(e, e.selected > 0 ? e.selected - 1 : 0); }},
        {{{{K::Down}}, "", ""}, [](Editor& e) { return choose(e, e.selected + 1); }},
        {{{{K::Home}}, "Home, End", "the first, the last"}, [](Editor& e) { return choose(e, 0); }},
        {{{{K::End}}, "", ""}, [](Editor& e) { return choose(e, e.entries.size()); }},
        {{{{K::PageUp}}, "PgUp, PgDn", "ten up, ten down"},
         [](Editor& e) { return choose(e, e.selected >= visibleEntries ? e.selected - visibleEntries : 0); }},
        {{{{K::PageDown}}, "", ""}, [](Editor& e) { return choose(e, e.selected + visibleEntries); }},
        {{{{K::Enter}}, "Enter", "edit the entry", "Enter", "edit"}, editSelected},
        {{{{K::Insert}}, "Ins", "add one after it", "Ins", "add"}, addEntry},
        {{{{K::Delete}}, "Del", "delete it (asks)", "Del", "delete"}, deleteSelected},
        {{{{K::Character, '-'}, {K::CtrlUp}}, "-/+, Ctrl+Up/Dn", "move it up, down", "-/+", "move"},
         [](Editor& e) { return moveSelected(e, -1); }},
        {{{{K::Character, '+'}, {K::CtrlDown}}, "", ""}, [](Editor& e) { return moveSelected(e, 1); }},
        {{{{K::Character, 't'}}, "T", "last run today", "T", "today"}, stampToday},
        {{{{K::Character, 'n'}}, "N", "due at the next start", "N", "due"}, dueAtNextStart},
        {{{{K::Character, 'l'}}, "L", "its runs in cadencer.log", "L", "log"},
         [](Editor& e) {
             if (!e.entries.empty()) showEntryLog(e);
             return false;
         }},
        {{{{K::Character, 'u'}}, "u", "undo the last change", "u", "undo"}, undoLast},
        {{{{K::F2}}, "F2, Ctrl+S", "save (merges with disk)"},
         [](Editor& e) {
             save(e);
             return false;
         }},
        {{{{K::Escape}, {K::Interrupt}}, "Esc, Ctrl+C", "leave (asks first)"},
         [](Editor&) { return true; }},
        {{{{K::F1}, {K::Character, '?'}}, "F1, ?", "this help", "?", "keys"}, help},
    };
    return table;
}

std::vector<KeyWords> listKeys() { return wordsOf(listTable()); }

std::string listHint() {
    static const std::string line = hintLine(listKeys());
    return line;
}

}  // namespace

void editList(Editor& editor) {
    for (;;) {
        drawList(editor);
        const EditKey key = decodeEditKey(editor.console.takeKey());
        // A refusal's reason stays until a key is taken.
        if (key.kind != EditKeyKind::Other) editor.message.clear();
        const KeyBinding<ListAction>* binding = bindingOf(listTable(), key);
        // The action runs after the old message is cleared, so what it says is shown by the next
        // drawList. mayLeave comes last because it may ask a question, which is due only once an
        // action wants to leave; a false from it goes round the loop again.
        if (binding != nullptr && binding->act(editor) && mayLeave(editor)) return;
    }
}

}  // namespace cadencer
