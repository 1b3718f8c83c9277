// The form that edits one entry in place: last run, interval, the three
// text lines and the command, each checked as it is left.
#pragma once

#include <optional>
#include <string>

#include "calendar/day_number.h"
#include "checklist/checklist_entry.h"

namespace cadencer {

class Console;

// Edits a copy of the entry under the title; the entry as accepted (Enter
// on the last field, or F2), or none when abandoned with Esc.
std::optional<ChecklistEntry> editEntry(Console& console, const ChecklistEntry& entry, const std::string& title,
                                        DayNumber today);

}  // namespace cadencer
