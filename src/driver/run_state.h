// The one run-wide record of the run's values: the checklist, its counts,
// today, the home directory, the loop index and the working values, from
// start to end. What the run holds of the system (the start directory's
// handle, its lock, the run log) are locals of run.cpp, which end with it.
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
