// What the checklist can carry in each field of an entry, with the reason
// when it cannot, and what Cadencer will do with a command.
#pragma once

#include <string>
#include <string_view>

#include "text/text_width.h"

namespace cadencer {

// Whether the text is a date of the form mm-dd-yyyy that exists in
// Cadencer's calendar (every fourth year a leap year).
bool isCalendarDate(std::string_view text);

// Sign, digits with an optional point, an optional E or D exponent; no
// blanks around it.
bool isNumberText(std::string_view text);

// Each returns why the value cannot go into the field, or "" when it can.
// A last run is empty (never run) or a date.
std::string refusalOfLastRun(std::string_view text);
// A character typed into the last-run field.
std::string refusalOfDateCharacter(char c);
// A text line or the command as it would stand after an edit: at most 80
// columns as texts of `set` take them, in a form that Cadencer's writer can
// write back whole.
std::string refusalOfText(std::string_view text, CharacterSet set = CharacterSet::Utf8);
// An interval is a number of days in the single-precision range; on success
// `value` holds it.
std::string refusalOfInterval(std::string_view text, float& value);

// What Cadencer will do with the command that the user may not expect
// (change to a directory first, or ask for a disk); "" when nothing.
std::string commandWarning(std::string_view command);

}  // namespace cadencer
