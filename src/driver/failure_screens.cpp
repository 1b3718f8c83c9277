// The boxes' texts, the error handler's message and cause, the termination line.
#include "driver/failure_screens.h"

#include <cstdint>
#include <initializer_list>
#include <string>

#include "console/console.h"
#include "text/error_numbers.h"
#include "text/run_error.h"

namespace cadencer {
namespace {

// Shows the last message of a run that cannot go on, then leaves by throwing a ProgramEnd that
// holds why it ended, an error number and the words to repeat later. The three boxes share
// showBox, while handleError and terminateCycle print at the cursor or a fixed place and throw
// ends of their own. Callers such as runSequence catch the end and turn it into log entries and
// lines for standard error.
struct BoxLine {
    std::size_t before;
    std::string_view text;
    std::size_t after;
};

// A solid black-on-grey box whose top-left corner is row 8, column 9. Its
// words, without the padding, are what the end says again once the
// terminal has its own screen back.
[[noreturn]] void showBox(Console& console, std::initializer_list<BoxLine> lines) {
    console.clearScreen();
    ProgramEnd end{ProgramEnd::Why::FailureScreen, 0, {}};
    int row = 8;
    for (const BoxLine& line : lines) {
        console.locate(row, 9);
        // The colours are set once, after the clear, so the screen around the box keeps the
        // earlier ones and later rows inherit these. The line break after each row returns the
        // cursor to column 1, which is why every row is located anew.
        if (row == 8) console.setColor(0, 7);
        console.printText(std::string(line.before, ' ') + std::string(line.text) + std::string(line.after, ' '),
                          LineBreak::Yes);
        // Rows with no text are only padding and would become blank lines in the final report.
        if (!line.text.empty()) end.words.emplace_back(line.text);
        ++row;
    }
    throw end;
}

// What a number says where nothing more is known of the failure.
std::string causeOfNumber(int number) {
    // Consulted only when handleError got an empty cause, as when endOf reports a bad_alloc by
    // number alone. A number not listed still gets a general sentence, so the report never ends in
    // a bare colon.
    switch (number) {
    case monthBeyondTables: return "a date's month runs past December";
    case illegalFunctionCall: return "a value was out of range, or the command interpreter could not be started";
    case overflow: return "a number is larger than any it can be";
    case outOfMemory: return "there was too little memory";
    case internalError: return "Cadencer failed within itself";
    case fileNotFound: return "a file was not found";
    case deviceIoError: return "the system failed to read or write a file";
    case diskFull: return "the disk is full";
    case inputPastEnd: return "a file ended before all of it was read";
    case tooManyFiles: return "too many files are open";
    case fileLocked: return "another program holds a file of this directory";
    case featureUnavailable: return "the system lacks what was needed";
    case accessRefused: return "access to a file was refused";
    case pathNotFound: return "a path was not found";
    default: return "the run failed";
    }
}

}  // namespace

// In each row the padding and text add up to 64 cells, for example 15 + 31 + 18 in the title,
// which keeps the right edge straight. A changed text needs its padding changed to match. The
// loading box has the same width.
void showFormatFailure(Console& console) {
    showBox(console, {
                         {15, "Cadencer Initialization Failure", 18},
                         {64, "", 0},
                         {2, "Unable to determine the number of applications to be checked.", 1},
                         {4, "Check the configuration file for errors in formatting.", 6},
                         {9, "For additional help see the documentation.", 13},
                         {64, "", 0},
                     });
}

void showLoadingFailure(Console& console) {
    showBox(console, {
                         {19, "Cadencer Loading Failure", 21},
                         {64, "", 0},
                         {3, "Maximum number of programs in configuration file exceeded.", 3},
                         {8, "Remove excess configuration items and try again.", 8},
                         {11, "For additional help see the documentation.", 11},
                         {64, "", 0},
                     });
}

// This box is 61 cells wide, not 64: its title row is 15 + 31 + 15.
void showMissingConfiguration(Console& console) {
    showBox(console, {
                         {15, "Cadencer Initialization Failure", 15},
                         {61, "", 0},
                         {3, "Unable to locate the configuration file: cadencer.cfg.", 4},
                         {3, "The configuration file must be in the same directory as", 3},
                         {3, "cadencer.exe. If cadencer.cfg does not exist, run the", 5},
                         {3, "configuration utility: listedit.exe.", 22},
                         {61, "", 0},
                     });
}

void handleError(Console& console, int errorNumber, const std::string& cause) {
    console.suppressEscTrap();
    const auto number = static_cast<std::int16_t>(errorNumber);
    if (number == fileNotFound) {
        try {
            showMissingConfiguration(console);
        } catch (ProgramEnd& end) {
            // The box throws its end with number 0, so the number and cause are added on the way
            // out. Catching by reference and rethrowing with a bare throw passes on the same
            // object with these changes; the reason stays FailureScreen.
            end.errorNumber = number;
            if (!cause.empty()) end.words.push_back(cause);
            throw;
        }
    }
    console.printText("Unrecoverable error: ", LineBreak::No);
    console.printNumber(static_cast<float>(number), LineBreak::Yes);
    // The screen shows just the number; the cause travels in the end's words and is told later.
    throw ProgramEnd{ProgramEnd::Why::Error, number,
                     {"Unrecoverable error: " + std::to_string(number) + ": " +
                      (cause.empty() ? causeOfNumber(number) : cause)}};
}

void handleError(Console& console, const RunError& error, const std::string& directory) {
    handleError(console, error.number(), error.cause(directory));
}

void terminateCycle(Console& console) {
    console.locate(23, 21);
    static constexpr const char* message = "Termination of this Cadencer cycle.";
    console.printText(message, LineBreak::Yes);
    console.sleepSeconds(1);
    console.disarmEscTrap();
    // Throwing, rather than returning to the trap, takes control out of the entry walk before the
    // checklist is saved, so the jobs that ran get no new dates. The printed message is reused as
    // the end's first word line.
    throw ProgramEnd{ProgramEnd::Why::Escape, 0, {message}};
}

}  // namespace cadencer
