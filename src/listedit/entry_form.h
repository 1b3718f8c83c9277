// The form that edits one entry in place: last run, interval, the three
// text lines and the command, each checked as it is left.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "calendar/day_number.h"
#include "checklist/checklist_entry.h"
#include "listedit/key_table.h"

namespace cadencer {

class Console;

struct FormResult {
    // As accepted (Enter on the last field, F2 or Ctrl+S); none when abandoned.
    std::optional<ChecklistEntry> entry;
    // Ctrl+C: the user asked to leave listedit.
    bool leave = false;
};

// Edits a copy of the entry under the title. Esc or Ctrl+C on a changed
// form asks before the changes are dropped.
FormResult editEntry(Console& console, const ChecklistEntry& entry, const std::string& title, DayNumber today);

// The form's keys, as the help screen tells them.
std::vector<KeyWords> entryFormKeys();

}  // namespace cadencer
