// The columns of an entry as the list screen and --list show them.
#pragma once

#include <string>

#include "calendar/day_number.h"
#include "checklist/checklist_entry.h"

namespace cadencer {

struct EntryColumns {
    std::string number;
    std::string lastRun;   // the date, or "never"
    std::string interval;  // the number text
    std::string nextDue;   // a date, "due now", "never" or "error N"
    std::string firstLine;
    std::string command;
};

// A text without the blanks that pad it on the right.
std::string withoutPadding(const std::string& text);

EntryColumns columnsOf(const ChecklistEntry& entry, std::size_t number, DayNumber today);

// One row of the list screen: 80 columns.
std::string listRow(const EntryColumns& columns);
std::string listHeading();

// The entries as a plain table, one a line, for standard output.
std::string entryTable(const Checklist& checklist, DayNumber today);

}  // namespace cadencer
