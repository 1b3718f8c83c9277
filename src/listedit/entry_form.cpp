// The entry form's fields, its cursor by characters and its table of keys.
#include "listedit/entry_form.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "listedit/due_dates.h"
#include "listedit/edit_keys.h"
#include "listedit/entry_columns.h"
#include "listedit/field_rules.h"
#include "listedit/key_table.h"
#include "listedit/screen_parts.h"
#include "text/number_text.h"
#include "text/text_width.h"

namespace cadencer {
namespace {

// The values index both places and Form::values, and their order is the order of moving through
// the form. The three text lines must stay consecutive, because loops reach them as FirstLine + k.
enum Field { LastRun, Interval, FirstLine, SecondLine, ThirdLine, Command, fieldCount };

// Where a field's value and label stand. Equal row and labelRow put the label in front of the
// value; otherwise it gets a row of its own.
struct FieldPlace {
    int row;
    int column;
    std::size_t width;
    const char* label;
    int labelRow;
};

// Short fields stand beside their label, texts on the row under it.
constexpr std::array<FieldPlace, fieldCount> places{{
    {7, 20, dateWidth, "Last run:", 7},
    {8, 20, 15, "Interval in days:", 8},
    {12, 1, lineWidth, "First text line:", 11},
    {14, 1, lineWidth, "Second text line:", 13},
    {16, 1, lineWidth, "Third text line:", 15},
    {18, 1, lineWidth, "Command:", 17},
}};

constexpr int outlookRow = 10;

struct Form {
    std::array<std::string, fieldCount> values;
    Field field = LastRun;
    std::size_t cursor = 0;  // a byte of the value, always at a character's end
    std::string message;
    CharacterSet set = CharacterSet::Utf8;  // how the terminal's texts are counted
};

bool isText(Field field) { return field >= FirstLine; }

// The ends of the characters of the value before the cursor and after it.
std::size_t characterBefore(const Form& form) {
    std::size_t before = 0;
    for (const ShownCharacter& character : shownCharacters(form.values[form.field], form.set)) {
        if (character.end >= form.cursor) break;
        before = character.end;
    }
    return before;
}

std::size_t characterAfter(const Form& form) {
    for (const ShownCharacter& character : shownCharacters(form.values[form.field], form.set))
        if (character.end > form.cursor) return character.end;
    return form.cursor;
}

// The cells of the value before the cursor, as the field shows it.
int cursorCells(const Form& form) {
    std::size_t cells = 0;
    for (const ShownCharacter& character : shownCharacters(form.values[form.field], form.set)) {
        if (character.end > form.cursor) break;
        cells += character.cells;
    }
    return static_cast<int>(cells);
}

// A text field's label, with how many of its columns are used at the right.
std::string labelWithCount(const Form& form, int field, const char* label) {
    const std::string count = std::to_string(textWidth(form.values[static_cast<std::size_t>(field)], form.set)) + "/" +
                              std::to_string(lineWidth);
    std::string row = label;
    row.resize(lineWidth - count.size(), ' ');
    return row + count;
}

std::string intervalText(float value) {
    std::string text = formatNumber(value);
    if (text.starts_with(' ')) text.erase(0, 1);
    return text;
}

// The entry the form's values stand for; fields that are not valid yet keep
// what the entry had.
ChecklistEntry entryOf(const Form& form, const ChecklistEntry& original) {
    ChecklistEntry entry = original;
    if (refusalOfLastRun(form.values[LastRun]).empty()) entry.lastRun = fixedText(form.values[LastRun], dateWidth, form.set);
    float interval = 0;
    if (refusalOfInterval(form.values[Interval], interval).empty()) entry.intervalDays = interval;
    for (int k = 0; k < 3; ++k)
        entry.screenLines[static_cast<std::size_t>(k)] = fixedText(form.values[FirstLine + k], lineWidth, form.set);
    entry.command = fixedText(form.values[Command], lineWidth, form.set);
    return entry;
}

// An empty result means the field may be left. Text fields need no test here, because each
// insertion and deletion has been tested already.
std::string refusalOfField(const Form& form, Field field) {
    float interval = 0;
    if (field == LastRun) return refusalOfLastRun(form.values[LastRun]);
    if (field == Interval) return refusalOfInterval(form.values[Interval], interval);
    return "";
}

std::string formHint();

void drawForm(Console& console, const Form& form, const ChecklistEntry& original, const std::string& title,
              DayNumber today) {
    drawBanner(console);
    drawRow(console, 5, title);
    for (int k = 0; k < fieldCount; ++k) {
        const FieldPlace& place = places[static_cast<std::size_t>(k)];
        if (place.labelRow != place.row) drawRow(console, place.labelRow, labelWithCount(form, k, place.label));
        else {
            console.locate(place.row, 1);
            console.printText(place.label, LineBreak::No);
        }
        const bool active = k == form.field;
        console.locate(place.row, place.column);
        console.setColor(active ? 0 : 7, active ? 7 : 0);
        console.printText(fixedText(form.values[static_cast<std::size_t>(k)], place.width, form.set), LineBreak::No);
        console.setColor(7, 0);
    }
    console.locate(7, 32);
    console.printText("mm-dd-yyyy, empty: never run, N: next start", LineBreak::No);
    const ChecklistEntry entry = entryOf(form, original);
    const std::string dateRefusal = refusalOfLastRun(form.values[LastRun]);
    float interval = 0;
    const bool intervalValid = refusalOfInterval(form.values[Interval], interval).empty();
    const DueOutlook outlook = dueOutlook(entry, today);
    if (intervalValid && dateRefusal.empty()) {
        console.locate(8, 37);
        console.printText(fixedText(outlook.meaning, 44), LineBreak::No);
    }
    const std::string label = std::string(19, ' ').replace(0, 9, "Next due:");
    if (!dateRefusal.empty()) drawRow(console, 9, label + "none: the last run is not a date yet");
    else if (!intervalValid) drawRow(console, 9, label + "none: the interval is not a number yet");
    else drawRow(console, 9, label + outlook.nextDue + (outlook.away.empty() ? "" : " (" + outlook.away + ")"));
    if (dateRefusal.empty()) {
        const std::string date = withoutPadding(entry.lastRun);
        std::string gets = date.empty() ? "The entry gets no last-run date: Cadencer never runs it"
                           : date == nextStartDate ? "The entry gets " + date + ": it first runs at the next start"
                                                   : "The entry gets last run " + date + ": it first runs " +
                                                         (outlook.nextDue == "due now" ? "at the next start"
                                                                                       : "on " + outlook.nextDue);
        drawRow(console, outlookRow, gets);
    }
    // The note may need two rows.
    const auto note = wrappedText(commandWarning(entry.command));
    drawRow(console, 20, note[0], 2, 0);
    drawRow(console, 21, note.size() > 1 ? note[1] : "", 2, 0);
    // A date in the future is taken, with a word on the bottom line.
    std::string message = form.message;
    if (message.empty() && dateRefusal.empty() && dayNumberOf(entry.lastRun) > today)
        message = "The last run " + withoutPadding(entry.lastRun) + " lies in the future: Cadencer waits for it";
    drawMessage(console, message);
    drawKeys(console, formHint());
    const FieldPlace& place = places[form.field];
    // After the last character of a full text the cursor stays on column 80.
    const int column = std::min(place.column + cursorCells(form), screenColumns);
    console.locate(place.row, column, 1);
}

// Why the typed character (its bytes; `ascii` when it is one) may not go in
// at the cursor, if it may not.
std::string refusalOfCharacter(const Form& form, const std::string& typed, char ascii) {
    const std::string& value = form.values[form.field];
    switch (form.field) {
    case LastRun:
        if (const std::string refusal = refusalOfDateCharacter(ascii); !refusal.empty()) return refusal;
        if (value.size() >= dateWidth) return "The date is mm-dd-yyyy: ten characters";
        return "";
    case Interval:
        if (ascii == ',') return "A comma cannot stand in the interval";
        if (textWidth(value + typed, form.set) > places[Interval].width) return "The interval holds at most 15 characters";
        return "";
    default:
        return refusalOfText(std::string(value).insert(form.cursor, typed), form.set);
    }
}

// Why the bytes from `first` to `end` of a text field may not be deleted, if they may not.
std::string refusalOfDeleting(const Form& form, std::size_t first, std::size_t end) {
    if (!isText(form.field)) return "";
    return refusalOfText(std::string(form.values[form.field]).erase(first, end - first), form.set);
}

// Moves to another field once the one being left is one the checklist can carry.
void moveTo(Form& form, int field) {
    // On a refusal the field, its text and the cursor stay as they are, and only the message is
    // set.
    if (std::string refusal = refusalOfField(form, form.field); !refusal.empty()) {
        form.message = refusal;
        return;
    }
    // `field` is an int because callers pass one step beyond either end: -1 becomes LastRun and 6
    // becomes Command. The cursor goes behind the text of the field reached.
    form.field = static_cast<Field>(std::clamp(field, 0, fieldCount - 1));
    form.cursor = form.values[form.field].size();
}

// Stops at the first field that is not valid and moves the cursor there, so the message and the
// marked field belong together.
bool allValid(Form& form) {
    for (int k = 0; k < fieldCount; ++k) {
        if (std::string refusal = refusalOfField(form, static_cast<Field>(k)); !refusal.empty()) {
            form.field = static_cast<Field>(k);
            form.cursor = form.values[form.field].size();
            form.message = refusal;
            return false;
        }
    }
    return true;
}

// The form on the screen while it is edited, and what each key does to it.
struct FormScreen {
    Console& console;
    Form form;
    const ChecklistEntry& original;
    const std::string& title;
    DayNumber today;
    std::array<std::string, fieldCount> loaded{};
    std::string refused{};  // the refusal shown when the key was taken
};

// A key's action: the form's result where the key ends it.
using FormAction = std::optional<FormResult> (*)(FormScreen&, const EditKey&);
using Stay = std::optional<FormResult>;

std::string& valueOf(FormScreen& screen) { return screen.form.values[screen.form.field]; }

Stay typeCharacter(FormScreen& screen, const EditKey& key) {
    Form& form = screen.form;
    if (std::string refusal = refusalOfCharacter(form, key.text, key.character); !refusal.empty()) {
        form.message = refusal;
        return {};
    }
    valueOf(screen).insert(form.cursor, key.text);
    form.cursor += key.text.size();
    // Typing on does not answer a refusal: a fast typist still sees why a
    // character did not appear.
    form.message = screen.refused;
    return {};
}

// Deletes the bytes from `first` to `end` of the value where the field may lose them.
void deleteBytes(Form& form, std::size_t first, std::size_t end) {
    form.message = refusalOfDeleting(form, first, end);
    if (!form.message.empty()) return;
    form.values[form.field].erase(first, end - first);
    form.cursor = first;
}

Stay placeCursor(FormScreen& screen, std::size_t cursor) {
    screen.form.cursor = cursor;
    return {};
}

Stay toNext(FormScreen& screen, const EditKey&) {
    moveTo(screen.form, screen.form.field + 1);
    return {};
}

Stay accept(FormScreen& screen, const EditKey&) {
    if (!allValid(screen.form)) return {};
    screen.console.locate(1, 1, 0);
    return FormResult{entryOf(screen.form, screen.original), false};
}

// Esc and Ctrl+C drop a changed form only when the user says so.
Stay abandon(FormScreen& screen, const EditKey& key) {
    Form& form = screen.form;
    if (form.values != screen.loaded) {
        form.message = "Drop your changes to this entry? y drops them, any other key goes on editing";
        drawForm(screen.console, form, screen.original, screen.title, screen.today);
        const EditKey answer = decodeEditKey(screen.console.takeKey());
        form.message.clear();
        if (answer.kind != EditKeyKind::Character || (answer.character != 'y' && answer.character != 'Y')) return {};
    }
    screen.console.locate(1, 1, 0);
    return FormResult{std::nullopt, key.kind == EditKeyKind::Interrupt};
}

const std::vector<KeyBinding<FormAction>>& formTable() {
    using K = EditKeyKind;
    static const std::vector<KeyBinding<FormAction>> table{
        {{{{K::Tab}, {K::Down}}, "Tab, Down", "next field", "Tab/Down", "next"}, toNext},
        {{{{K::BackTab}, {K::Up}}, "Shift+Tab, Up", "back", "Shift+Tab/Up", "back"},
         [](FormScreen& s, const EditKey&) -> Stay {
             moveTo(s.form, s.form.field - 1);
             return {};
         }},
        {{{{K::Enter}}, "Enter", "next, or accept", "Enter", "next/accept"},
         [](FormScreen& s, const EditKey& key) { return s.form.field == Command ? accept(s, key) : toNext(s, key); }},
        {{{{K::F2}}, "F2, Ctrl+S", "accept the entry", "F2", "accept"}, accept},
        {{{{K::Escape}, {K::Interrupt}}, "Esc, Ctrl+C", "abandon (asks first)", "Esc", "abandon"},
         abandon},
        {{{{K::ClearField}}, "Ctrl+U", "clear the field"},
         [](FormScreen& s, const EditKey&) -> Stay {
             deleteBytes(s.form, 0, valueOf(s).size());
             return {};
         }},
        // The cursor's keys are told as one.
        {{{{K::Left}}, "Left, Right, Home, End, Backspace, Del", "edit the field"},
         [](FormScreen& s, const EditKey&) { return placeCursor(s, characterBefore(s.form)); }},
        {{{{K::Right}}, "", ""}, [](FormScreen& s, const EditKey&) { return placeCursor(s, characterAfter(s.form)); }},
        {{{{K::Home}}, "", ""}, [](FormScreen& s, const EditKey&) { return placeCursor(s, 0); }},
        {{{{K::End}}, "", ""}, [](FormScreen& s, const EditKey&) { return placeCursor(s, valueOf(s).size()); }},
        {{{{K::Backspace}}, "", ""},
         [](FormScreen& s, const EditKey&) -> Stay {
             if (s.form.cursor > 0) deleteBytes(s.form, characterBefore(s.form), s.form.cursor);
             return {};
         }},
        {{{{K::Delete}}, "", ""},
         [](FormScreen& s, const EditKey&) -> Stay {
             if (s.form.cursor < valueOf(s).size()) deleteBytes(s.form, s.form.cursor, characterAfter(s.form));
             return {};
         }},
        {{{{K::Character, 'n'}}, "N in Last run", "due at the next start"},
         [](FormScreen& s, const EditKey& key) -> Stay {
             if (s.form.field != LastRun) return typeCharacter(s, key);
             valueOf(s) = nextStartDate;
             s.form.cursor = valueOf(s).size();
             return {};
         }},
        {{{{K::Character, '/'}, {K::Character, '.'}}, "/ or . in date", "a hyphen"},
         [](FormScreen& s, const EditKey& key) -> Stay {
             return typeCharacter(s, s.form.field == LastRun ? EditKey{K::Character, '-', "-"} : key);
         }},
        {{{{K::Character, anyCharacter}}, "", ""}, typeCharacter},
    };
    return table;
}

std::string formHint() {
    static const std::string line = hintLine(wordsOf(formTable()));
    return line;
}

}  // namespace

std::vector<KeyWords> entryFormKeys() { return wordsOf(formTable()); }

FormResult editEntry(Console& console, const ChecklistEntry& entry, const std::string& title, DayNumber today) {
    FormScreen screen{console, {}, entry, title, today};
    Form& form = screen.form;
    form.set = console.characterSet();
    form.values[LastRun] = withoutPadding(entry.lastRun);
    form.values[Interval] = intervalText(entry.intervalDays);
    for (int k = 0; k < 3; ++k) form.values[FirstLine + k] = withoutPadding(entry.screenLines[static_cast<std::size_t>(k)]);
    form.values[Command] = withoutPadding(entry.command);
    form.cursor = form.values[LastRun].size();
    screen.loaded = form.values;
    bool pasting = false;
    for (;;) {
        drawForm(console, form, entry, title, today);
        EditKey key = decodeEditKey(console.takeKey());
        // A TAB inside a bracketed paste is a blank in a text, not a move.
        if (key.kind == EditKeyKind::PasteStart || key.kind == EditKeyKind::PasteEnd) {
            pasting = key.kind == EditKeyKind::PasteStart;
            continue;
        }
        if (key.kind == EditKeyKind::Tab && pasting && form.field >= FirstLine) key = EditKey{EditKeyKind::Character, ' ', " "};
        // A refusal's reason stays until a key other than a typed character is taken.
        screen.refused = std::exchange(form.message, {});
        const KeyBinding<FormAction>* binding = bindingOf(formTable(), key);
        if (binding == nullptr) {
            form.message = screen.refused;
            continue;
        }
        if (std::optional<FormResult> result = binding->act(screen, key)) return *result;
    }
}

}  // namespace cadencer
