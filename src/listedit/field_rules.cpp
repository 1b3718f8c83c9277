// The checks of each field as the form leaves it, with their reasons.
#include "listedit/field_rules.h"

#include <cctype>

#include "checklist/checklist_entry.h"
#include "launcher/run_entry.h"
#include "text/field_writer.h"
#include "text/number_value.h"
#include "text/run_error.h"

namespace cadencer {
namespace {

// Does not check the length: the caller must know that first + count lies within the text, as
// isCalendarDate does by testing the size first.
bool digitsAt(std::string_view text, std::size_t first, std::size_t count) {
    for (std::size_t i = first; i < first + count; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

// Expects characters that digitsAt has passed. "2024" builds up as 2, 20, 202, 2024; fields of at
// most four digits cannot overflow an int.
int valueAt(std::string_view text, std::size_t first, std::size_t count) {
    int value = 0;
    for (std::size_t i = first; i < first + count; ++i) value = value * 10 + (text[i] - '0');
    return value;
}

// Takes off spaces only, not tabs. The result is a view into the caller's text and lives no longer
// than that.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

}  // namespace

bool isNumberText(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // Digits on both sides of the point are counted together, so "7." and ".5" pass while "." and
    // "+" do not.
    std::size_t digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < text.size() && std::string_view("EeDd").find(text[i]) != std::string_view::npos) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponentDigits = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++exponentDigits;
        if (exponentDigits == 0) return false;
    }
    // Anything left over refuses the text: "1.5D+2" is read to its end, but "7 days" stops at the
    // blank.
    return i == text.size();
}

bool isCalendarDate(std::string_view text) {
    // The size test must come first, as the fixed offsets used here and below are read without
    // further checks.
    if (text.size() != dateWidth || text[2] != '-' || text[5] != '-') return false;
    if (!digitsAt(text, 0, 2) || !digitsAt(text, 3, 2) || !digitsAt(text, 6, 4)) return false;
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int month = valueAt(text, 0, 2);
    const int day = valueAt(text, 3, 2);
    const int year = valueAt(text, 6, 4);
    // The month is checked before it indexes the table of days.
    if (month < 1 || month > 12 || day < 1) return false;
    // Every fourth year is a leap year here, century years included, so 02-29-1900 is accepted.
    return day <= (month == 2 && year % 4 == 0 ? 29 : days[month - 1]);
}

std::string refusalOfLastRun(std::string_view text) {
    text = trimmed(text);
    if (text.empty() || isCalendarDate(text)) return "";
    return "\"" + std::string(text) + "\" is not a date: mm-dd-yyyy, or empty for never run";
}

// Judges a single character without its position; whether the whole makes a date is left to
// refusalOfLastRun. The comma is tested first to get a reason of its own.
std::string refusalOfDateCharacter(char c) {
    if (c == ',') return "A comma cannot stand in the date: it would end the line for Cadencer";
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '-') return "";
    return "The date is mm-dd-yyyy: digits and hyphens only";
}

std::string refusalOfText(std::string_view text, CharacterSet set) {
    // The decision is made by the width and by the writer's read-back test. The checks after them
    // only choose which reason to show, with the last return for cases they do not explain.
    if (textWidth(text, set) > lineWidth) return "A text takes at most 80 columns";
    // A text is written between double quotes, or, holding one, without them.
    if (formThatReadsBack(fixedText(text, lineWidth, set), FieldForm::Quoted, lineWidth, set)) return "";
    if (text.starts_with('"')) return "A text cannot start with a double quote";
    if (text.find(',') != std::string_view::npos)
        return "A text holding a double quote cannot hold a comma: it would not read back whole";
    if (text.starts_with(' ') || text.starts_with('\t'))
        return "A text holding a double quote cannot start with a blank";
    return "This text would not read back whole from the checklist";
}

// `value` is set only when "" is returned; on either refusal it keeps what it held. An empty text
// is refused for want of digits, while a negative number passes. "1E39" has the right form but is
// out of range, so it gets the second message.
std::string refusalOfInterval(std::string_view text, float& value) {
    text = trimmed(text);
    if (!isNumberText(text)) return "The interval is a number of days, such as 7 or 1.5";
    try {
        value = numberValue(text);
    } catch (const RunError&) {
        return "The interval is out of range: at most about 3.4E+38 either way";
    }
    return "";
}

std::string commandWarning(std::string_view command) {
    const std::string text(command);
    // Only one warning is given, and the disk comes first: a command starting with "a:" is not
    // also checked for a directory.
    if (text.starts_with("a:") || text.starts_with("b:"))
        return "Cadencer asks for a disk in drive " + text.substr(0, 2) + " before it runs this";
    const std::string directory = commandDirectoryOf(text);
    if (directory.empty()) return "";
    return "Cadencer first changes to the directory \"" + directory + "\" (the text before the last \\)";
}

}  // namespace cadencer
