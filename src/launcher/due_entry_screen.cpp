// Drawing the notice, and the disk prompt or the countdown from 9 to 0.
#include "launcher/due_entry_screen.h"

#include <string>

#include "checklist/checklist_entry.h"
#include "console/console.h"
#include "launcher/banner.h"
#include "launcher/launcher_values.h"
#include "text/rounding.h"

namespace cadencer {
namespace {

// Draws a due entry's notice and then holds the run: until a key is pressed for a command on drive
// a: or b:, else for a countdown. The drive text taken from the command stays in the shared
// launcher values, where runEntry reads it for its drive line, so this screen has to come before
// the run.
std::string framed(std::size_t before, const std::string& text, std::size_t after) {
    return std::string(before, ' ') + text + std::string(after, ' ');
}

std::string diskPrompt(char drive) {
    return framed(5, std::string("<Insert disk into drive ") + drive + ": and press your favorite key to continue>", 7);
}

constexpr int countdownRow = 21;

}  // namespace

void showDueEntry(Console& console, const ChecklistEntry& entry, LauncherValues& values) {
    const std::string blankHeading(77, ' ');
    console.clearScreen();
    console.locate(7, 1);
    console.printText(noticeBanner()[0], LineBreak::Yes);
    console.printText("", LineBreak::Yes);
    console.printText(noticeBanner()[1], LineBreak::Yes);
    console.printText(noticeBanner()[2], LineBreak::Yes);
    console.printText(blankHeading, LineBreak::Yes);
    console.printText(blankHeading, LineBreak::Yes);
    console.printText("", LineBreak::Yes);
    console.printText("", LineBreak::Yes);
    for (const std::string& line : entry.screenLines) console.printText(line, LineBreak::Yes);
    console.printText("", LineBreak::Yes);

    values.driveText = entry.command.substr(0, 2);
    console.armEscTrap();

    if (values.driveText == "a:" || values.driveText == "b:") {
        console.printText(diskPrompt(values.driveText[0]), LineBreak::Yes);
        console.printText("", LineBreak::Yes);
        console.printText(framed(27, "<Press Esc to exit>", 33), LineBreak::Yes);
        // Zero stands for waiting until a key is pressed, not for no wait.
        console.sleepSeconds(0);
        return;
    }

    // 15 + 44 + 20 makes 79 characters, as wide as the two lines of the disk prompt.
    console.printText(framed(15, "<Countdown to initiation, Press Esc to exit>", 20), LineBreak::Yes);
    values.countdownColumn = 26;
    // Digit n lands in column 26 + 2 * (9 - n): 9 in column 26, 0 in column 44, one second each.
    // The loop leaves countdownNumber at -1.
    for (values.countdownNumber = 9; values.countdownNumber >= 0; values.countdownNumber -= 1) {
        console.locate(countdownRow, static_cast<int>(nearestWhole(values.countdownColumn)));
        console.printNumber(values.countdownNumber, LineBreak::No);
        console.sleepSeconds(1);
        values.countdownColumn += 2;
    }
}

}  // namespace cadencer
