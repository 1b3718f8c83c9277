#include "driver/run.h"

#include <new>

#include "calendar/day_number.h"
#include "checklist/checklist_file.h"
#include "console/console.h"
#include "console/error_numbers.h"
#include "console/run_error.h"
#include "driver/failure_screens.h"
#include "driver/run_state.h"
#include "driver/welcome.h"
#include "files/text_file.h"
#include "launcher/due_entry_screen.h"
#include "launcher/home_directory.h"

namespace cadencer {
namespace {

void loadOrFail(Console& console, FileCalls& calls, const Directory& start, RunState& state) {
    switch (loadChecklist(console, calls, start, state.checklist, state.lineCount, state.entryCount)) {
    case LoadOutcome::Loaded:
        return;
    case LoadOutcome::NotSixLinesPerEntry:
        showFormatFailure(console);
    case LoadOutcome::TooManyEntries:
        showLoadingFailure(console);
    }
}

void walkEntries(Console& console, RunState& state) {
    const float bound = state.entryCount;
    for (state.entryIndex = 1; state.entryIndex <= bound; state.entryIndex += 1) {
        console.pollEvents();
        ChecklistEntry& entry = state.checklist[static_cast<std::size_t>(state.entryIndex) - 1];
        if (isDue(entry, state.today, state.calendar)) {
            showDueEntry(console, entry, state.launcher);
            runEntry(console, entry, state.launcher);
        }
        console.clearScreen();
        state.calendar.yearPart = 0;
        state.calendar.monthOffset = 0;
        state.calendar.day = 0;
    }
}

// New files that a run ended part-way left behind; under the lock no other
// run can be writing them. One that cannot be removed now is met again, and
// reported, when its file is written.
void removeLeftFiles(FileCalls& calls, const Directory& start) {
    for (const std::string& name : {checklistFileName, scratchFileName}) {
        try {
            removeLeftNewFile(calls, start, name);
        } catch (const RunError&) {
        }
    }
}

void runSequence(Console& console, FileCalls& calls, RunState& state) {
    console.clearKeyboardFlags();
    console.defineEscTrap([&console] { terminateCycle(console); });

    showWelcome(console, state);

    console.setColor(7, 0);
    // The run's files are found in the directory it started in, however the
    // current directory moves; one run at a time works there.
    const Directory start(calls, ".");
    const DirectoryLock lock(calls, start);
    if (lock.held()) removeLeftFiles(calls, start);
    captureHomeDirectory(console, calls, start, state.homeDirectory);
    loadOrFail(console, calls, start, state);
    state.today = computeToday(console);
    walkEntries(console, state);
    restoreHomeDirectory(console, state.homeDirectory);
    saveChecklist(console, calls, start, state.checklist);
    console.pollEvents();
}

}  // namespace

int runCadencer(Host& host, FileCalls& calls) {
    Console console(host, calls);
    RunState state;
    try {
        console.clearScreen();
        try {
            runSequence(console, calls, state);
        } catch (const RunError& error) {
            handleError(console, error.number());
        } catch (const ProgramEnd&) {
            throw;
        } catch (const std::bad_alloc&) {
            handleError(console, outOfMemory);
        } catch (...) {
            // Whatever else fails ends the run as an error of its own.
            handleError(console, internalError);
        }
    } catch (const ProgramEnd&) {
    } catch (...) {
        // The error handler itself failed: the screen stays as it is.
    }
    console.presentScreen();
    return 0;
}

}  // namespace cadencer
