/*
 * Shows one entry as six editable fields and returns the changed entry, or none if the user gives
 * up. editEntry copies the entry into a Form of plain strings, then draws, reads a key and applies
 * it until the form is accepted or abandoned. Text fields are checked at each insertion and
 * deletion, while the date and the interval are checked as a whole when left or accepted, since a
 * half-typed value is not valid yet. entryOf turns the strings back into an entry, both for the
 * preview and for the result.
 */
#include "listedit/entry_form.h"

#include <algorithm>
#include <array>

#include "console/console.h"
#include "console/number_text.h"
#include "listedit/due_dates.h"
#include "listedit/edit_keys.h"
#include "listedit/entry_columns.h"
#include "listedit/field_rules.h"
#include "listedit/screen_parts.h"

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

constexpr const char* formKeys = "Tab/Down next  Shift+Tab/Up back  Enter next/accept  F2 accept  Esc abandon";

// What the user has typed so far, without padding. cursor is an insertion point from 0 to the
// length of the current value, so it may stand just behind the last character.
struct Form {
    std::array<std::string, fieldCount> values;
    Field field = LastRun;
    std::size_t cursor = 0;
    std::string message;
};

std::string intervalText(float value) {
    std::string text = formatNumber(value);
    if (text.starts_with(' ')) text.erase(0, 1);
    return text;
}

// The entry the form's values stand for; fields that are not valid yet keep
// what the entry had.
ChecklistEntry entryOf(const Form& form, const ChecklistEntry& original) {
    // Starting from the original also carries over whatever the form does not edit. While a date
    // is half typed, the preview therefore goes on using the entry's former date.
    ChecklistEntry entry = original;
    if (refusalOfLastRun(form.values[LastRun]).empty()) entry.lastRun = fixedText(form.values[LastRun], dateWidth);
    float interval = 0;
    if (refusalOfInterval(form.values[Interval], interval).empty()) entry.intervalDays = interval;
    for (int k = 0; k < 3; ++k) entry.screenLines[static_cast<std::size_t>(k)] = fixedText(form.values[FirstLine + k], lineWidth);
    entry.command = fixedText(form.values[Command], lineWidth);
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

void drawForm(Console& console, const Form& form, const ChecklistEntry& original, const std::string& title,
              DayNumber today) {
    drawBanner(console);
    drawRow(console, 5, title);
    for (int k = 0; k < fieldCount; ++k) {
        const FieldPlace& place = places[static_cast<std::size_t>(k)];
        if (place.labelRow != place.row) drawRow(console, place.labelRow, place.label);
        else {
            console.locate(place.row, 1);
            console.printText(place.label, LineBreak::No);
        }
        const bool active = k == form.field;
        console.locate(place.row, place.column);
        console.setColor(active ? 0 : 7, active ? 7 : 0);
        console.printText(fixedText(form.values[static_cast<std::size_t>(k)], place.width), LineBreak::No);
        console.setColor(7, 0);
    }
    console.locate(7, 32);
    console.printText("mm-dd-yyyy, or empty: never run", LineBreak::No);
    float interval = 0;
    // The meaning is shown only while the text is a valid interval; its 44 characters fill columns
    // 37 to 80.
    if (refusalOfInterval(form.values[Interval], interval).empty()) {
        console.locate(8, 37);
        console.printText(fixedText(intervalMeaning(interval), 44), LineBreak::No);
    }
    const ChecklistEntry entry = entryOf(form, original);
    // "Next due:" takes 9 of the 19 characters, so the date starts in column 20, in line with the
    // two short fields above.
    drawRow(console, 9, std::string(19, ' ').replace(0, 9, "Next due:") + nextDueText(entry, today));
    drawRow(console, 20, commandWarning(entry.command), 2, 0);
    drawMessage(console, form.message);
    drawKeys(console, formKeys);
    const FieldPlace& place = places[form.field];
    // After the last character of a full text the cursor stays on column 80.
    const int column = std::min(place.column + static_cast<int>(form.cursor), screenColumns);
    // Comes last because the printing above moves the cursor away from the field being edited.
    console.locate(place.row, column, 1);
}

// Tells why a typed character is not accepted, or returns an empty text if it is. The interval
// takes nearly anything within its length, as only the finished number can be judged, while a text
// is tried out whole with the character already inserted at the cursor.
std::string refusalOfCharacter(const Form& form, char c) {
    const std::string& value = form.values[form.field];
    switch (form.field) {
    case LastRun:
        if (const std::string refusal = refusalOfDateCharacter(c); !refusal.empty()) return refusal;
        if (value.size() >= dateWidth) return "The date is mm-dd-yyyy: ten characters";
        return "";
    case Interval:
        if (c == ',') return "A comma cannot stand in the interval";
        if (value.size() >= places[Interval].width) return "The interval holds at most 15 characters";
        return "";
    default:
        return refusalOfText(std::string(value).insert(form.cursor, 1, c));
    }
}

// Why the character at `at` of a text field may not be deleted, if it may not.
std::string refusalOfDeleting(const Form& form, std::size_t at) {
    // Half-finished dates and numbers are allowed while editing. A text can become unwritable by
    // losing a character: taking x out of x"y leaves a double quote at the start.
    if (form.field == LastRun || form.field == Interval) return "";
    return refusalOfText(std::string(form.values[form.field]).erase(at, 1));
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

}  // namespace

std::optional<ChecklistEntry> editEntry(Console& console, const ChecklistEntry& entry, const std::string& title,
                                        DayNumber today) {
    Form form;
    form.values[LastRun] = withoutPadding(entry.lastRun);
    form.values[Interval] = intervalText(entry.intervalDays);
    for (int k = 0; k < 3; ++k) form.values[FirstLine + k] = withoutPadding(entry.screenLines[static_cast<std::size_t>(k)]);
    form.values[Command] = withoutPadding(entry.command);
    form.cursor = form.values[LastRun].size();

    for (;;) {
        drawForm(console, form, entry, title, today);
        const EditKey key = decodeEditKey(console.takeKey());
        // Bound to the field that is current when the key arrives; moveTo may change form.field,
        // so it must not be used after a move.
        std::string& value = form.values[form.field];
        form.message.clear();
        switch (key.kind) {
        case EditKeyKind::Character:
            if (std::string refusal = refusalOfCharacter(form, key.character); !refusal.empty()) {
                form.message = refusal;
            } else {
                value.insert(form.cursor, 1, key.character);
                ++form.cursor;
            }
            break;
        case EditKeyKind::Left:
            if (form.cursor > 0) --form.cursor;
            break;
        case EditKeyKind::Right:
            if (form.cursor < value.size()) ++form.cursor;
            break;
        case EditKeyKind::Home:
            form.cursor = 0;
            break;
        case EditKeyKind::End:
            form.cursor = value.size();
            break;
        case EditKeyKind::Backspace:
            // Leaves before form.cursor - 1 could wrap below zero.
            if (form.cursor == 0) break;
            form.message = refusalOfDeleting(form, form.cursor - 1);
            // An empty refusal is the permission to delete. The cursor steps back first, so it
            // names the character to remove and then stands where that was.
            if (form.message.empty()) value.erase(--form.cursor, 1);
            break;
        case EditKeyKind::Delete:
            if (form.cursor == value.size()) break;
            form.message = refusalOfDeleting(form, form.cursor);
            if (form.message.empty()) value.erase(form.cursor, 1);
            break;
        case EditKeyKind::Tab:
        case EditKeyKind::Down:
            moveTo(form, form.field + 1);
            break;
        case EditKeyKind::BackTab:
        case EditKeyKind::Up:
            moveTo(form, form.field - 1);
            break;
        case EditKeyKind::Enter:
            // Enter steps through the fields and accepts only on the last one, where it falls
            // through to F2.
            if (form.field != Command) {
                moveTo(form, form.field + 1);
                break;
            }
            [[fallthrough]];
        case EditKeyKind::F2:
            if (allValid(form)) {
                // Takes back the 1 that drawForm passes as the last argument of locate; the Esc
                // branch does the same.
                console.locate(1, 1, 0);
                // With all fields valid, entryOf takes the date and the interval from the form and
                // not from the original.
                return entryOf(form, entry);
            }
            break;
        case EditKeyKind::Escape:
            console.locate(1, 1, 0);
            return std::nullopt;
        default:
            break;
        }
    }
}

}  // namespace cadencer
