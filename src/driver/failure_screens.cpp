#include "driver/failure_screens.h"

#include <cstdint>
#include <initializer_list>
#include <string>

#include "console/console.h"
#include "text/error_numbers.h"
#include "text/run_error.h"

namespace cadencer {
namespace {

struct BoxLine {
    std::size_t before;
    std::string_view text;
    std::size_t after;
};

// A solid black-on-grey box whose top-left corner is row 8, column 9. The
// screen is gone once the terminal has its own screen back, so the box's
// message (its third line) is said on standard error after the end, unless
// a line there already names the cause.
[[noreturn]] void showBox(Console& console, std::initializer_list<BoxLine> lines) {
    if (!console.reportedAfterEnd() && lines.size() > 2) console.reportAfterEnd("cadencer: " + std::string(lines.begin()[2].text));
    console.clearScreen();
    int row = 8;
    for (const BoxLine& line : lines) {
        console.locate(row, 9);
        if (row == 8) console.setColor(0, 7);
        console.printText(std::string(line.before, ' ') + std::string(line.text) + std::string(line.after, ' '),
                          LineBreak::Yes);
        ++row;
    }
    throw ProgramEnd{};
}

}  // namespace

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

void handleError(Console& console, int errorNumber) {
    console.suppressEscTrap();
    const auto number = static_cast<std::int16_t>(errorNumber);
    if (number == fileNotFound) showMissingConfiguration(console);
    console.printText("Unrecoverable error: ", LineBreak::No);
    console.printNumber(static_cast<float>(number), LineBreak::Yes);
    throw ProgramEnd{};
}

void reportCause(Console& console, const std::string& failed, const std::string& reason, const std::string& directory) {
    std::string line = "cadencer: " + failed + " in " + (directory.empty() ? "the start directory" : directory);
    if (!reason.empty()) line += ": " + reason;
    console.reportAfterEnd(line);
}

void reportCause(Console& console, const RunError& error, const std::string& directory) {
    if (!error.failed().empty()) reportCause(console, error.failed(), error.reason(), directory);
}

void terminateCycle(Console& console) {
    console.locate(23, 21);
    console.printText("Termination of this Cadencer cycle.", LineBreak::Yes);
    console.sleepSeconds(1);
    console.disarmEscTrap();
    throw ProgramEnd{};
}

}  // namespace cadencer
