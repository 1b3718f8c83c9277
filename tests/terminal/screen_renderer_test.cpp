/*
 * Draws Screen models with a ScreenRenderer, feeds the bytes to a VirtualTerminal and compares its
 * cells, colours, blinking and cursor with the model. The renderer remembers what it drew, so a
 * later render returns only the difference, which is right only on a terminal that took all the
 * output before it. Tests that read a terminal therefore pair it with one renderer and feed it in
 * order. Size and encoding are set before the first render. Other tests look at the bytes
 * themselves, for their number or their range.
 */
#include "terminal/screen_renderer.h"

#include <gtest/gtest.h>

#include "console/glyphs.h"
#include "support/encodings.h"
#include "support/pty_program.h"
#include "support/screen_text.h"

namespace cadencer {
namespace {

using testing::VirtualTerminal;

Screen sample() {
    Screen screen;
    screen.setColors(Colors{0, 7});
    // The true ends the line, which is why the next text is expected in row 2.
    screen.print(decodeText("reverse"), true);
    screen.setColors(Colors{10, 1});
    screen.print(decodeText("bright green on blue \xc9\xcd\xbb"), true);
    // Foregrounds from 16 up blink: 20 is colour 4 with blinking, which the terminal reports as
    // two separate facts.
    screen.setColors(Colors{20, 0});
    screen.moveCursor(25, 75);
    screen.print(decodeText("blink"), false);
    // Away from the last text printed, so a cursor left where drawing stopped cannot pass for the
    // model's cursor.
    screen.moveCursor(12, 30);
    return screen;
}

TEST(ScreenRenderer, TheTerminalShowsTheModelCellByCell) {
    VirtualTerminal terminal(25, 80);
    ScreenRenderer renderer;
    const Screen screen = sample();
    terminal.feed(renderer.render(screen));
    EXPECT_EQ(terminal.rowText(1), testing::row80("reverse"));
    EXPECT_EQ(terminal.rowText(2), testing::row80("bright green on blue ╔═╗"));
    EXPECT_EQ(terminal.rowText(25), testing::at(75, "blink"));
    EXPECT_EQ(terminal.colorsAt(1, 1), (std::pair{0, 7}));
    EXPECT_EQ(terminal.colorsAt(2, 1), (std::pair{10, 1}));
    EXPECT_TRUE(terminal.blinkAt(25, 75));
    EXPECT_EQ(terminal.colorsAt(25, 75), (std::pair{4, 0}));
    EXPECT_FALSE(terminal.cursorVisible());
}

TEST(ScreenRenderer, AVisibleCursorStandsAtTheModelsCursor) {
    VirtualTerminal terminal(25, 80);
    ScreenRenderer renderer;
    Screen screen = sample();
    terminal.feed(renderer.render(screen));
    screen.setCursorVisible(true);
    terminal.feed(renderer.render(screen));
    EXPECT_TRUE(terminal.cursorVisible());
    EXPECT_EQ(terminal.cursorRow(), 12);
    EXPECT_EQ(terminal.cursorColumn(), 30);
    // No cell changes here: a cursor move alone must still produce output.
    screen.moveCursor(22, 5);
    terminal.feed(renderer.render(screen));
    EXPECT_EQ(terminal.cursorRow(), 22);
    EXPECT_EQ(terminal.cursorColumn(), 5);
}

TEST(ScreenRenderer, SendsOnlyWhatChanged) {
    ScreenRenderer renderer;
    Screen screen = sample();
    const std::string first = renderer.render(screen);
    EXPECT_EQ(renderer.render(screen), "") << "an unchanged model costs nothing";
    screen.moveCursor(24, 37);
    screen.print(U".", false);
    const std::string dot = renderer.render(screen);
    // Room for a cursor move, colours and the dot, but not for a redrawn row of 80 cells.
    EXPECT_LT(dot.size(), 40u);
    EXPECT_NE(dot.find('.'), std::string::npos);

    VirtualTerminal terminal(25, 80);
    // The second output builds on the first, so the terminal needs both, in this order.
    terminal.feed(first + dot);
    EXPECT_EQ(terminal.rowText(24), testing::at(37, "."));
}

TEST(ScreenRenderer, ASmallerTerminalShowsWhatFitsAndALargerOneTheTopLeft) {
    for (auto [rows, columns] : {std::pair{24, 80}, std::pair{20, 60}, std::pair{40, 132}}) {
        SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(columns));
        VirtualTerminal terminal(rows, columns);
        ScreenRenderer renderer;
        renderer.setTerminalSize(rows, columns);
        Screen screen;
        // Fills the model's row to its last column. On a terminal of 60 columns the other 20 must
        // be cut off, not wrapped into row 2, which the check of row 2 would show.
        screen.print(std::u32string(80, U'x'), true);
        screen.moveCursor(25, 1);
        screen.print(U"last", false);
        terminal.feed(renderer.render(screen));
        EXPECT_EQ(terminal.rowText(1).substr(0, static_cast<std::size_t>(std::min(columns, 80))),
                  std::string(static_cast<std::size_t>(std::min(columns, 80)), 'x'));
        EXPECT_EQ(terminal.rowText(2).substr(0, 5), "     ");
        if (columns > 80) {
            // Index 80 is column 81, the first one beyond the model.
            EXPECT_EQ(terminal.rowText(1)[80], ' ');
        }
        if (rows >= 25) {
            EXPECT_EQ(terminal.rowText(25).substr(0, 4), "last");
        }
    }
}

TEST(ScreenRenderer, RestoreShowsTheCursorAtTheModelsCursorInDefaultColours) {
    VirtualTerminal terminal(25, 80);
    ScreenRenderer renderer;
    Screen screen = sample();
    // The model's cursor may stand one past the last column, a place the terminal does not have.
    screen.moveCursor(14, 81);
    const std::string drawn = renderer.render(screen);
    terminal.feed(drawn + renderer.restore() + "x");
    EXPECT_TRUE(terminal.cursorVisible());
    EXPECT_EQ(terminal.rowText(14).substr(79, 1), "x") << "column 81 shows in column 80";
    EXPECT_EQ(terminal.colorsAt(14, 80), (std::pair{7, 0}));
}

// What the model's cell should show on a terminal, as the test's terminal reads it.
std::string expectedText(const Cell& cell) {
    std::string text;
    // A wide character's text belongs to its left cell, so the right one is expected to be empty.
    if (cell.isRightHalf()) return text;
    appendUtf8(text, cell.glyph);
    for (char32_t mark : cell.marks)
        if (mark != 0) appendUtf8(text, mark);
    return text;
}

// Every cell of the model that the terminal has room for, as the terminal shows it.
void expectTerminalShows(const VirtualTerminal& terminal, const Screen& screen, int rows, int columns) {
    for (int row = 1; row <= std::min(rows, screenRows); ++row) {
        for (int column = 1; column <= std::min(columns, screenColumns); ++column) {
            const Cell& cell = screen.cell(row, column);
            // A wide character whose left half falls in the terminal's last column has no room
            // there, as with columns 60 and 61 on a terminal of 60, so that cell is not compared.
            // The test against screenColumns keeps column + 1 inside the model.
            const bool wideAtTheEdge = column == columns && column < screenColumns && screen.cell(row, column + 1).isRightHalf();
            if (wideAtTheEdge) continue;
            SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(column));
            ASSERT_EQ(terminal.cellText(row, column), expectedText(cell)) << terminal.screenText();
            if (cell.isRightHalf()) continue;  // shown in its character's colours
            // The model's numbers carry more than a colour: foreground 20 must show as colour 4
            // blinking, and background 12 as 4.
            ASSERT_EQ(terminal.colorsAt(row, column), (std::pair{cell.foreground % 16, cell.background % 8}));
            ASSERT_EQ(terminal.blinkAt(row, column), cell.foreground >= 16);
        }
    }
}

// A long run of changes of every kind, drawn after each one: whatever the
// renderer leaves out or shortens, the terminal must show the model.
TEST(ScreenRenderer, EveryChangeDrawnLeavesTheTerminalShowingTheModel) {
    // The fifth text is only a label for the trace of cases: index 4 is replaced by longBlank when
    // printed.
    const char* texts[] = {"hello", "日本語", "e\xcc\x81", "    ", "(30 blanks)", "\xcd\xcd\xcd",
                           "x",     "a b c", "😀!",        "café", "                                                   ."};
    const std::string longBlank(30, ' ');
    for (auto [rows, columns] : {std::pair{25, 80}, std::pair{24, 80}, std::pair{20, 60}, std::pair{40, 132}}) {
        SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(columns));
        VirtualTerminal terminal(rows, columns);
        ScreenRenderer renderer;
        renderer.setTerminalSize(rows, columns);
        Screen screen;
        // A fixed seed, so a failing step comes back on the next run. The unsigned arithmetic
        // wraps without harm, and next takes the upper bits because the low ones of such a
        // generator repeat quickly.
        unsigned seed = 12345;
        auto next = [&](unsigned below) {
            seed = seed * 1103515245u + 12345u;
            return static_cast<int>((seed >> 16) % below);
        };
        for (int step = 0; step < 300; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            const int what = next(20);
            if (what == 0) {
                screen.clear();
            } else if (what == 1) {
                screen.moveCursor(24, 1);
                screen.lineBreak();
            } else if (what == 2) {
                screen.setCursorVisible(!screen.cursorVisible());
            } else {
                // Two prints in three keep foreground 7 and three in four background 0, so plain
                // text and plain blanks often meet cells in other colours.
                screen.setColors(Colors{next(3) == 0 ? next(32) : 7, next(4) == 0 ? next(16) : 0});
                screen.moveCursor(1 + next(25), 1 + next(80));
                const int pick = next(static_cast<unsigned>(std::size(texts)));
                screen.print(decodeText(pick == 4 ? longBlank : std::string(texts[pick])), next(4) == 0);
            }
            terminal.feed(renderer.render(screen));
            expectTerminalShows(terminal, screen, rows, columns);
            // An ASSERT in expectTerminalShows leaves only that function; without this line the
            // run would go on and report the same damage at each later step.
            if (::testing::Test::HasFatalFailure()) return;
            if (screen.cursorVisible()) {
                // The terminal's cursor stops at its own edge: model row 25 is row 24 on a
                // terminal of 24 rows, and column 81 is 60 on one of 60 columns.
                ASSERT_EQ(terminal.cursorRow(), std::min(screen.cursorRow(), rows));
                ASSERT_EQ(terminal.cursorColumn(), std::min({screen.cursorColumn(), 80, columns}));
            }
        }
    }
}

TEST(ScreenRenderer, ADotBesideTheDotBeforeCostsOneByte) {
    ScreenRenderer renderer;
    Screen screen;
    renderer.render(screen);
    screen.setColors(Colors{2, 0});
    screen.moveCursor(24, 30);
    screen.print(decodeText("Pausing"), false);
    // Takes "Pausing" out of the way and leaves the terminal's cursor at column 37 in the right
    // colours, so that each dot needs neither a move nor a colour sequence.
    renderer.render(screen);
    for (int dot = 0; dot < 11; ++dot) {
        SCOPED_TRACE(dot);
        screen.print(decodeText("."), false);
        EXPECT_EQ(renderer.render(screen), ".");
    }
}

TEST(ScreenRenderer, OnAn8BitTerminalCellsAreItsOwnBytesOrPlainSubstitutes) {
    ScreenRenderer renderer;
    renderer.setEncoding(testing::latin1Encoding());
    Screen screen;
    screen.print(decodeText("café \xe2\x95\x94\xe2\x95\x90\xe2\x95\x97 日本 x\xcc\x81 «»"), false);
    // U+009B and U+0085 are control characters in ISO 8859-1, where a terminal could act on their
    // bytes instead of showing them; both must come out as "?", while é goes through as its own
    // byte.
    screen.setCell(2, 1, Cell{U'\u009b', 7, 0});
    screen.setCell(2, 2, Cell{U'\u0085', 7, 0});
    screen.setCell(2, 3, Cell{U'é', 7, 0});
    const std::string bytes = renderer.render(screen);
    for (char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        EXPECT_FALSE(code >= 0x80 && code < 0xa0) << "byte " << static_cast<int>(code);
    }
    // What an ISO 8859-1 terminal shows, read on the test's UTF-8 terminal.
    std::string shown;
    TerminalCharset(testing::latin1Encoding()).decodeOutput(bytes, shown);
    VirtualTerminal terminal(25, 80);
    terminal.feed(shown);
    // Each wide character becomes "?" and a blank, so x keeps its column; the box characters
    // become +=+, and the accent on x, which has no byte of its own, is dropped.
    EXPECT_EQ(terminal.rowText(1), testing::row80("café +=+ ? ?  x «»"));
    EXPECT_EQ(terminal.rowText(2), testing::row80("??é"));
}

}  // namespace
}  // namespace cadencer
