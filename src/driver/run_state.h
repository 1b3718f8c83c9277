// The one run-wide record: every value of a run lives here from start to end.
#pragma once

#include <string>

#include "calendar/day_number.h"
#include "checklist/checklist_entry.h"
#include "launcher/launcher_values.h"

namespace cadencer {

// Counters and indices are single-precision reals and are compared as such.
struct RunState {
    Checklist checklist;
    float lineCount = 0;
    float entryCount = 0;
    float today = 0;
    std::string homeDirectory;
    float entryIndex = 0;
    float pauseStart = 0;
    CalendarValues calendar;
    LauncherValues launcher;
};

}  // namespace cadencer
