/*
 * Draws the failure screens and the error handler's message on a simulated host, then checks text,
 * colours and cursor. The functions under test leave by throwing ProgramEnd, so a test first
 * catches that and then reads the screen the console still holds. The box tests go through
 * drawn(), which starts from a cluttered screen, and expectBox(), which holds the layout the three
 * boxes share: a grey block from row 8, column 9, with the rest of the screen blank.
 */
#include "driver/failure_screens.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "support/screen_text.h"
#include "support/sim_host.h"
#include "text/run_error.h"

namespace cadencer {
namespace {

using namespace testing;

// One row of a box. The blanks on both sides are counted because they belong to the grey block, so
// a text one column off fails.
struct Line {
    std::size_t before;
    std::string text;
    std::size_t after;
};

// Draws the welcome-like clutter first, so the clearing is seen.
Screen drawn(void (*screen)(Console&)) {
    SimHost host;
    Console console(host, systemFileCalls());
    console.locate(3, 1);
    console.printText("left over", LineBreak::No);
    EXPECT_THROW(screen(console), ProgramEnd);
    // Returned by value, since the console ends with this function.
    return console.screen();
}

// The first line stands on row 8, so six lines fill rows 8 to 13 and the cursor must end on row
// 14.
void expectBox(const Screen& screen, const std::vector<Line>& lines, std::size_t width) {
    const int lastRow = 7 + static_cast<int>(lines.size());
    for (int row = 1; row <= 25; ++row) {
        SCOPED_TRACE(row);
        if (row < 8 || row > lastRow) {
            EXPECT_EQ(screen.rowText(row), row80(""));
            EXPECT_TRUE(rowColors(screen, row, 7, 0));
            continue;
        }
        const Line& line = lines[static_cast<std::size_t>(row - 8)];
        // Checks the expected table itself: in the first row of the format failure, 15 + 31 + 18
        // gives the 64 columns of the block.
        ASSERT_EQ(line.before + line.text.size() + line.after, width);
        EXPECT_EQ(screen.rowText(row), at(9, std::string(line.before, ' ') + line.text + std::string(line.after, ' ')));
        // A width of 64 covers columns 9 to 72, which leaves 1 to 8 and 73 to 80 grey on black.
        EXPECT_TRUE(cellColors(screen, row, 9, 8 + static_cast<int>(width), 0, 7)) << "one solid grey block";
        EXPECT_TRUE(cellColors(screen, row, 1, 8, 7, 0));
        EXPECT_TRUE(cellColors(screen, row, 9 + static_cast<int>(width), 80, 7, 0));
    }
    EXPECT_EQ(screen.cursorRow(), lastRow + 1);
    EXPECT_EQ(screen.cursorColumn(), 1);
    EXPECT_EQ(screen.colors(), (Colors{0, 7})) << "the colours stay black on grey";
}

TEST(FailureScreens, FormatFailure) {
    expectBox(drawn(showFormatFailure),
              {{15, "Cadencer Initialization Failure", 18},
               {64, "", 0},
               {2, "Unable to determine the number of applications to be checked.", 1},
               {4, "Check the configuration file for errors in formatting.", 6},
               {9, "For additional help see the documentation.", 13},
               {64, "", 0}},
              64);
}

TEST(FailureScreens, LoadingFailure) {
    expectBox(drawn(showLoadingFailure),
              {{19, "Cadencer Loading Failure", 21},
               {64, "", 0},
               {3, "Maximum number of programs in configuration file exceeded.", 3},
               {8, "Remove excess configuration items and try again.", 8},
               {11, "For additional help see the documentation.", 11},
               {64, "", 0}},
              64);
}

TEST(FailureScreens, MissingConfiguration) {
    expectBox(drawn(showMissingConfiguration),
              {{15, "Cadencer Initialization Failure", 15},
               {61, "", 0},
               {3, "Unable to locate the configuration file: cadencer.cfg.", 4},
               {3, "The configuration file must be in the same directory as", 3},
               {3, "cadencer.exe. If cadencer.cfg does not exist, run the", 5},
               {3, "configuration utility: listedit.exe.", 22},
               {61, "", 0}},
              61);
}

TEST(ErrorHandler, PrintsTheNumberAtTheCursorInTheColoursInForce) {
    SimHost host;
    Console console(host, systemFileCalls());
    console.setColor(2, 0);
    console.locate(24, 40);
    EXPECT_THROW(handleError(console, 62), ProgramEnd);
    const Screen& screen = console.screen();
    // The line break after the message on row 24 scrolls it up one row.
    EXPECT_EQ(screen.rowText(23), at(40, "Unrecoverable error:  62 "));
    // The message is 25 cells long with its two blanks before the number and one after it, hence
    // columns 40 to 64.
    EXPECT_TRUE(cellColors(screen, 23, 40, 64, 2, 0));
    EXPECT_EQ(screen.rowText(24), row80(""));
    EXPECT_EQ(screen.cursorRow(), 24);
    EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST(ErrorHandler, Error53ShowsTheMissingConfigurationScreen) {
    SimHost host;
    Console console(host, systemFileCalls());
    EXPECT_THROW(handleError(console, 53), ProgramEnd);
    // Row 10 is the third line of the box, padded with 3 and 4 blanks to its 61 columns.
    EXPECT_EQ(console.screen().rowText(10), at(9, "   Unable to locate the configuration file: cadencer.cfg.    "));
}

TEST(ErrorHandler, EscIsNotDeliveredWhileItRuns) {
    SimHost host;
    // The key is due from the very start and the trap is armed, so a count of zero shows that the
    // handler itself holds Esc back.
    host.keyAt(std::chrono::seconds(0), escapeKey());
    Console console(host, systemFileCalls());
    int runs = 0;
    console.defineEscTrap([&runs] { ++runs; });
    console.armEscTrap();
    EXPECT_THROW(handleError(console, 5), ProgramEnd);
    EXPECT_EQ(runs, 0);
}

}  // namespace
}  // namespace cadencer
