#include "driver/run.h"

#include <algorithm>
#include <new>
#include <string>

#include "calendar/day_number.h"
#include "checklist/checklist_file.h"
#include "console/console.h"
#include "console/host.h"
#include "driver/failure_screens.h"
#include "driver/run_state.h"
#include "driver/welcome.h"
#include "files/text_file.h"
#include "launcher/due_entry_screen.h"
#include "launcher/home_directory.h"
#include "launcher/run_entry.h"
#include "runlog/run_log.h"
#include "text/error_numbers.h"
#include "text/run_error.h"

namespace cadencer {
namespace {

// The loading failure screen speaks of entries; a file longer than any
// checklist can be is said to be that on standard error too.
void loadOrFail(Console& console, FileCalls& calls, const Directory& start, RunState& state,
                const std::string& startDirectory) {
    switch (loadChecklist(console, calls, start, state.checklist, state.lineCount, state.entryCount)) {
    case LoadOutcome::Loaded:
        return;
    case LoadOutcome::NotSixLinesPerEntry:
        showFormatFailure(console);
    case LoadOutcome::TooLong:
        reportCause(console, "could not load " + checklistFileName,
                    "it is longer than any checklist can be (over " + std::to_string(longestTextFile / 1024) + " KiB)",
                    startDirectory);
        showLoadingFailure(console);
    case LoadOutcome::TooManyEntries:
        showLoadingFailure(console);
    }
}

void walkEntries(Console& console, RunState& state, RunLog& log) {
    const float bound = state.entryCount;
    for (state.entryIndex = 1; state.entryIndex <= bound; state.entryIndex += 1) {
        console.pollEvents();
        ChecklistEntry& entry = state.checklist[static_cast<std::size_t>(state.entryIndex) - 1];
        if (isDue(entry, state.today, state.calendar)) {
            showDueEntry(console, entry, state.launcher);
            runEntry(console, entry, state.launcher, &log, static_cast<int>(state.entryIndex));
        }
        console.clearScreen();
        state.calendar.yearPart = 0;
        state.calendar.monthOffset = 0;
        state.calendar.day = 0;
    }
}

// New files that a run ended part-way left behind; under the lock no other
// run can be writing them. One that cannot be removed ends the run now,
// before any job has run, as the save at the end would fail on it.
void removeLeftFiles(FileCalls& calls, const Directory& start) {
    for (const std::string& name : {checklistFileName, scratchFileName}) removeLeftNewFile(calls, start, name);
    // The log's is met again, and given up on, when the log is trimmed.
    try {
        removeLeftNewFile(calls, start, runLogFileName);
    } catch (const RunError&) {
    }
}

// What a new log is like: the checklist, where it can be told.
FileFacts checklistFacts(FileCalls& calls, const Directory& start) {
    FileFacts facts;
    if (calls.inspect(start.handle(), checklistFileName, facts) != 0 || facts.kind != FileKind::Regular)
        return FileFacts{};
    return facts;
}

// Hands the log's lines for standard error on, on every way out.
class EndLines {
public:
    EndLines(Console& console, const RunLog& log) : console_(console), log_(log) {}
    ~EndLines() {
        try {
            for (const std::string& line : log_.endLines()) console_.reportAfterEnd(line);
        } catch (...) {
        }
    }
    EndLines(const EndLines&) = delete;
    EndLines& operator=(const EndLines&) = delete;

private:
    Console& console_;
    const RunLog& log_;
};

// On a file system without locks the run goes on, and says so for a second
// on the bottom row.
void sayUnlocked(Console& console) {
    const int row = console.screen().cursorRow();
    const int column = console.screen().cursorColumn();
    console.locate(25, 1);
    console.printText("No file locks on this file system: a second run here would not be kept out.", LineBreak::No);
    console.sleepSeconds(1);
    console.locate(25, 1);
    console.printText(std::string(79, ' '), LineBreak::No);
    console.locate(row, column);
}

void runSequence(Console& console, FileCalls& calls, RunState& state, const std::string& startDirectory) {
    console.clearKeyboardFlags();
    bool escEnded = false;
    console.defineEscTrap([&console, &escEnded] {
        escEnded = true;
        terminateCycle(console);
    });

    showWelcome(console, state);

    console.setColor(7, 0);
    // The run's files are found in the directory it started in, however the
    // current directory moves; one run at a time works there.
    const Directory start(calls, ".");
    const DirectoryLock lock(calls, start);
    if (!lock.held()) sayUnlocked(console);
    removeLeftFiles(calls, start);
    RunLog log(calls, start, checklistFacts(calls, start));
    const EndLines endLines(console, log);
    try {
        captureHomeDirectory(console, calls, start, state.homeDirectory);
        loadOrFail(console, calls, start, state, startDirectory);
        // The rewrite's new file and its room on the disk are taken now, before
        // the first job, rather than losing the jobs' dates at the end. A
        // checklist that may not be written is still refused there.
        ReplacementRoom room = takeRoomForSave(console, calls, start, state.checklist);
        state.today = computeToday(console);
        walkEntries(console, state, log);
        restoreHomeDirectory(console, state.homeDirectory);
        const std::string unflushed = saveChecklist(console, calls, start, state.checklist, &room);
        if (!unflushed.empty()) console.reportAfterEnd("cadencer: " + unflushed);
        console.pollEvents();
    } catch (const ProgramEnd& end) {
        // A cycle ended by a key names the entry it was on.
        if ((escEnded || end.why == ProgramEnd::Why::Break) && state.entryIndex >= 1) {
            const int entry = static_cast<int>(std::min(state.entryIndex, state.entryCount));
            log.recordCycleEnd(console.wallClock(), entry, escEnded ? "Esc" : "Break");
        }
        throw;
    }
}

}  // namespace

int runCadencer(Host& host, FileCalls& calls) {
    Console console(host, calls);
    RunState state;
    const std::string startDirectory = console.currentDirectory();
    try {
        console.clearScreen();
        try {
            runSequence(console, calls, state, startDirectory);
        } catch (const RunError& error) {
            reportCause(console, error, startDirectory);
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
