// The run's sequence, its lock and log, and how each end is told.
#include "driver/run.h"

#include <algorithm>
#include <exception>
#include <new>
#include <optional>
#include <string>

#include "calendar/day_number.h"
#include "checklist/checklist_file.h"
#include "console/console.h"
#include "console/host.h"
#include "driver/end_words.h"
#include "driver/failure_screens.h"
#include "driver/run_state.h"
#include "driver/welcome.h"
#include "files/text_file.h"
#include "launcher/due_entry_screen.h"
#include "launcher/home_directory.h"
#include "launcher/run_entry.h"
#include "runlog/run_log.h"
#include "text/error_numbers.h"
#include "text/text_width.h"
#include "text/run_error.h"

namespace cadencer {
namespace {

// The loading failure screen speaks of entries; a file longer than any
// checklist can be is said to be that at the end too.
void loadOrFail(Console& console, FileCalls& calls, const Directory& start, RunState& state,
                const std::string& startDirectory) {
    LoadedChecklist loaded = loadChecklist(console, calls, start);
    state.checklist = std::move(loaded.checklist);
    state.lineCount = loaded.lineCount;
    state.entryCount = loaded.entryCount;
    switch (loaded.outcome) {
    case LoadOutcome::Loaded:
        return;
    case LoadOutcome::NotSixLinesPerEntry:
        showFormatFailure(console);
    case LoadOutcome::TooLong:
        try {
            showLoadingFailure(console);
        } catch (ProgramEnd& end) {
            end.words.push_back(RunError(0, "could not load " + checklistFileName,
                                         "it is longer than any checklist can be (over " +
                                             std::to_string(longestTextFile / 1024) + " KiB)")
                                    .cause(startDirectory));
            throw;
        }
    case LoadOutcome::TooManyEntries:
        showLoadingFailure(console);
    }
}

// A date the calendar cannot take says which entry's it is and what it reads.
bool isDueOrSaid(const ChecklistEntry& entry, RunState& state) {
    try {
        return isDue(entry, state.today, state.calendar);
    } catch (const RunError& error) {
        const int number = static_cast<int>(state.entryIndex);
        const std::string date = withoutPadding(entry.lastRun).empty() ? "blank" : withoutPadding(entry.lastRun);
        const std::string what = error.number() == monthBeyondTables ? ": its month is past December"
                                 : error.number() == overflow       ? ": its year is larger than any year can be"
                                                                    : "";
        throw RunError::stated(error.number(), "the last-run date of entry " + std::to_string(number) + " (line " +
                                                   std::to_string(6 * (number - 1) + 1) + ") is " + date + what);
    }
}

void walkEntries(Console& console, RunState& state, RunLog& log) {
    const float bound = state.entryCount;
    for (state.entryIndex = 1; state.entryIndex <= bound; state.entryIndex += 1) {
        console.pollEvents();
        ChecklistEntry& entry = state.checklist[static_cast<std::size_t>(state.entryIndex) - 1];
        if (isDueOrSaid(entry, state)) {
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

// The end a failed step comes to: the error handler's message, and the
// end it throws. An end already under way is that end.
ProgramEnd endOf(Console& console, std::exception_ptr failure, const std::string& startDirectory) {
    try {
        try {
            std::rethrow_exception(failure);
        } catch (const ProgramEnd&) {
            throw;
        } catch (const RunError& error) {
            handleError(console, error, startDirectory);
        } catch (const std::bad_alloc&) {
            handleError(console, outOfMemory);
        } catch (...) {
            // Whatever else fails ends the run as an error of its own.
            handleError(console, internalError);
        }
    } catch (const ProgramEnd& end) {
        return end;
    } catch (...) {
        // The error handler itself failed: the screen stays as it is.
    }
    return ProgramEnd{};
}

void tellEnd(Console& console, const std::vector<std::string>& words) {
    for (const std::string& line : endLinesOf(words)) console.reportAfterEnd(line);
}

// The run from the welcome to its end. Once the run log is open, every end
// is told and a run that stopped is recorded there; an end before that is
// the caller's to tell.
std::optional<ProgramEnd> runSequence(Console& console, FileCalls& calls, RunState& state,
                                      const std::string& startDirectory) {
    console.clearKeyboardFlags();
    console.defineEscTrap([&console] { terminateCycle(console); });

    showWelcome(console, state);

    console.setColor(7, 0);
    // The run's files are found in the directory it started in, however the
    // current directory moves; one run at a time works there.
    const Directory start(calls, ".");
    const DirectoryLock lock(calls, start);
    if (!lock.held()) sayUnlocked(console);
    removeLeftFiles(calls, start);
    RunLog log(calls, start, checklistFacts(calls, start));
    std::optional<ProgramEnd> end;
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
        log.recordNormalEnd(console.wallClock());
    } catch (...) {
        end = endOf(console, std::current_exception(), startDirectory);
        // A cycle ended by a key names the entry it was on.
        const bool onEntry = end->why == ProgramEnd::Why::Escape || end->why == ProgramEnd::Why::Break;
        const int entry = onEntry && state.entryIndex >= 1
                              ? static_cast<int>(std::min(state.entryIndex, state.entryCount))
                              : 0;
        const std::vector<std::string> words = endWordsOf(*end, log.ranJobs());
        // A directory without a checklist gets no log of its own.
        try {
            if (checklistFacts(calls, start).kind != FileKind::Missing)
                log.recordStop(console.wallClock(), entry, stopTextOf(*end), words);
        } catch (...) {
        }
        tellEnd(console, words);
    }
    for (const std::string& line : log.endLines()) console.reportAfterEnd(line);
    return end;
}

}  // namespace

int runCadencer(Host& host, FileCalls& calls) {
    Console console(host, calls);
    RunState state;
    const std::string startDirectory = console.currentDirectory();
    try {
        console.clearScreen();
        runSequence(console, calls, state, startDirectory);
    } catch (...) {
        // Before the log was open: a lock that another run holds, say.
        tellEnd(console, endWordsOf(endOf(console, std::current_exception(), startDirectory), {}));
    }
    console.presentScreen();
    return 0;
}

}  // namespace cadencer
