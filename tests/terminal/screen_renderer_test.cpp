/*
 * Checks that the bytes the renderer produces make a terminal show the screen model. Most tests
 * build a model, render it and feed the bytes to an emulated terminal, whose text, colours and
 * cursor are then compared with the model; a few look at the bytes themselves. A renderer carries
 * state from one render to the next and sends only the difference, so its outputs belong to one
 * terminal and must be fed in the order they were made. The long random run near the end leans on
 * the helpers before it, which work out what each cell should look like.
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

// A model with a case for each kind of colour: a coloured background, a bright foreground, and a
// blinking one. The cursor is hidden, as nothing here turns it on.
Screen sample() {
    Screen screen;
    screen.setColors(Colors{0, 7});
    screen.print(decodeText("reverse"), LineBreak::Yes);
    screen.setColors(Colors{10, 1});
    screen.print(decodeText("bright green on blue \xc9\xcd\xbb"), LineBreak::Yes);
    // Foregrounds from 16 up blink in the colour left over modulo 16: 20 is blinking colour 4 on
    // background 0.
    screen.setColors(Colors{20, 0});
    // Five letters from column 75 end in column 79, so the text stays on row 25 without reaching
    // the right edge.
    screen.moveCursor(25, 75);
    screen.print(decodeText("blink"), LineBreak::No);
    // The tests of the visible cursor expect it here, away from the last text printed.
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
    // Drawn once with the cursor hidden, so that the next render has no changed cell to send and
    // must still show and place the cursor.
    terminal.feed(renderer.render(screen));
    screen.setCursorVisible(true);
    terminal.feed(renderer.render(screen));
    EXPECT_TRUE(terminal.cursorVisible());
    EXPECT_EQ(terminal.cursorRow(), 12);
    EXPECT_EQ(terminal.cursorColumn(), 30);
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
    // The sample's last colours still hold, so the dot is a blinking one and its bytes may need a
    // colour as well as a cursor move.
    screen.moveCursor(24, 37);
    screen.print(U".", LineBreak::No);
    const std::string dot = renderer.render(screen);
    // Forty bytes leave room for a cursor move, colours and the dot, but not for sending an
    // 80-column row again.
    EXPECT_LT(dot.size(), 40u);
    EXPECT_NE(dot.find('.'), std::string::npos);

    VirtualTerminal terminal(25, 80);
    // The second output holds just the change, so it makes sense only on a terminal that has
    // already taken the first.
    terminal.feed(first + dot);
    EXPECT_EQ(terminal.rowText(24), testing::at(37, "."));
}

TEST(ScreenRenderer, ASmallerTerminalShowsWhatFitsAndALargerOneTheTopLeft) {
    // One size is smaller than the 25 by 80 model in both directions, the other larger in both.
    for (auto [rows, columns] : {std::pair{20, 60}, std::pair{40, 132}}) {
        SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(columns));
        VirtualTerminal terminal(rows, columns);
        ScreenRenderer renderer;
        renderer.setTerminalSize(rows, columns);
        Screen screen;
        // Fills row 1 to its last column. On 60 columns the rest must be cut off, not wrapped onto
        // row 2, which is checked to be blank below.
        screen.print(std::u32string(80, U'x'), LineBreak::Yes);
        screen.moveCursor(25, 1);
        screen.print(U"last", LineBreak::No);
        terminal.feed(renderer.render(screen));
        EXPECT_EQ(terminal.rowText(1).substr(0, static_cast<std::size_t>(std::min(columns, 80))),
                  std::string(static_cast<std::size_t>(std::min(columns, 80)), 'x'));
        EXPECT_EQ(terminal.rowText(2).substr(0, 5), "     ");
        if (columns > 80) {
            // Index 80 is column 81, the first one to the right of the model.
            EXPECT_EQ(terminal.rowText(1)[80], ' ');
        }
        if (rows >= 25) {
            EXPECT_EQ(terminal.rowText(25).substr(0, 4), "last");
        }
    }
}

// Row 25 holds the last lines of a command's output, where its errors
// stand: a terminal of 24 rows shows rows 2 to 25 while it holds text.
TEST(ScreenRenderer, OnTwentyFourRowsRow25IsFoldedOntoRow24WhileItHoldsText) {
    VirtualTerminal terminal(24, 80);
    ScreenRenderer renderer;
    renderer.setTerminalSize(24, 80);
    Screen screen;
    screen.print(U"first", LineBreak::No);
    screen.moveCursor(24, 30);
    screen.print(U"Pausing", LineBreak::No);
    // Row 25 is still empty here, so the model's rows 1 to 24 stand on the terminal's rows of the
    // same number.
    terminal.feed(renderer.render(screen));
    EXPECT_EQ(terminal.rowText(1), testing::row80("first"));
    EXPECT_EQ(terminal.rowText(24), testing::at(30, "Pausing"));

    screen.moveCursor(25, 1);
    // Text on row 25 moves the whole picture up by one: "first" leaves the screen, "Pausing" goes
    // from row 24 to 23, and the error lands on row 24.
    screen.print(U"error: disk full", LineBreak::No);
    screen.setCursorVisible(true);
    terminal.feed(renderer.render(screen));
    EXPECT_EQ(terminal.rowText(1), testing::row80(""));
    EXPECT_EQ(terminal.rowText(23), testing::at(30, "Pausing"));
    EXPECT_EQ(terminal.rowText(24), testing::row80("error: disk full"));
    // The cursor moves with the picture, from the model's row 25 to 24. The error's 16 characters
    // leave it in column 17.
    EXPECT_EQ(terminal.cursorRow(), 24);
    EXPECT_EQ(terminal.cursorColumn(), 17);

    // Emptying row 25 ends the folding, so the model's row 1 must come back at the top.
    screen.clear();
    screen.print(U"again", LineBreak::No);
    terminal.feed(renderer.render(screen));
    EXPECT_EQ(terminal.rowText(1), testing::row80("again"));
    EXPECT_EQ(terminal.rowText(24), testing::row80(""));
}

// The printer's note covers the terminal's last row of the model for a
// while; the row comes back as it was.
TEST(ScreenRenderer, ANoteStandsOnTheLastRowUntilItIsGone) {
    // On 25 rows the note covers an empty row 25; on 24 it covers row 24 with "Pausing" on it, so
    // both a blank and a text have to be restored.
    for (int rows : {25, 24}) {
        SCOPED_TRACE(rows);
        VirtualTerminal terminal(rows, 80);
        ScreenRenderer renderer;
        renderer.setTerminalSize(rows, 80);
        Screen screen;
        screen.moveCursor(24, 30);
        screen.print(U"Pausing", LineBreak::No);
        terminal.feed(renderer.render(screen));
        // The note is passed to the render and is not part of the model, so the next render
        // without one has to take it away.
        terminal.feed(renderer.render(screen, "No printer"));
        EXPECT_EQ(terminal.rowText(rows), testing::row80("No printer"));
        EXPECT_EQ(terminal.colorsAt(rows, 1), (std::pair{7, 0}));
        terminal.feed(renderer.render(screen));
        EXPECT_EQ(terminal.rowText(rows), rows == 24 ? testing::at(30, "Pausing") : testing::row80(""));
    }
}

// Without colours the reverse-video banner is reverse video, and the rest plain.
TEST(ScreenRenderer, OnATerminalWithoutColoursColouredBackgroundsAreReverseVideo) {
    VirtualTerminal terminal(25, 80);
    ScreenRenderer renderer;
    renderer.setMonochrome(true);
    // Without this kind of erasing, the banner's 74 trailing blanks cannot be left to an erase;
    // column 80 is checked below to be in reverse video too.
    renderer.setBackColorErase(false);
    Screen screen;
    screen.setColors(Colors{0, 7});
    screen.print(U"banner" + std::u32string(74, U' '), LineBreak::Yes);
    screen.setColors(Colors{2, 0});
    screen.print(U"Pausing", LineBreak::No);
    const std::string bytes = renderer.render(screen);
    // These begin the colour codes 30 to 49 and 90 to 97. They would also match a cursor address
    // such as row 3 or column 30, so the picture keeps to the start of rows 1 and 2.
    for (const char* colour : {"\x1b[3", ";3", "\x1b[4", ";4", "\x1b[9", ";9"})
        EXPECT_EQ(bytes.find(colour), std::string::npos) << colour;
    terminal.feed(bytes);
    EXPECT_EQ(terminal.rowText(1), testing::row80("banner"));
    EXPECT_EQ(terminal.colorsAt(1, 1), (std::pair{0, 7})) << "reverse video";
    EXPECT_EQ(terminal.colorsAt(1, 80), (std::pair{0, 7}));
    // Green on background 0 loses its colour and comes out in the default 7 on 0.
    EXPECT_EQ(terminal.colorsAt(2, 1), (std::pair{7, 0}));
}

TEST(ScreenRenderer, UnderlinedCellsAreUnderlinedAndTheRestIsNot) {
    VirtualTerminal terminal(25, 80);
    ScreenRenderer renderer;
    Screen screen;
    // Underlines a, b and c but neither the blank between them nor d, so the attribute goes on,
    // off, on and off within one row; the last cell changes colour as well.
    for (int column = 1; column <= 6; ++column)
        screen.setCell(3, column, Cell{U"ab cd!"[column - 1], column == 6 ? 9 : 7, 0, column <= 2 || column == 4});
    terminal.feed(renderer.render(screen));
    EXPECT_EQ(terminal.rowText(3), testing::row80("ab cd!"));
    // Goes one column past the text, to see that nothing leaks into the untouched cell after it.
    for (int column = 1; column <= 7; ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(terminal.underlineAt(3, column), column <= 2 || column == 4);
    }
    EXPECT_EQ(terminal.colorsAt(3, 6), (std::pair{9, 0}));
}

// What the model's cell should show on a terminal, as the test's terminal reads it.
std::string expectedText(const Cell& cell) {
    std::string text;
    // A wide character's text belongs to its left cell; the right one is expected to read as
    // empty.
    if (cell.isRightHalf()) return text;
    appendUtf8(text, cell.glyph);
    for (char32_t mark : cell.marks)
        if (mark != 0) appendUtf8(text, mark);
    return text;
}

// A blank with a combining mark counts as text, while colours or an underline alone do not.
bool holdsText(const Screen& screen, int row) {
    for (int column = 1; column <= screenColumns; ++column) {
        const Cell& cell = screen.cell(row, column);
        if (cell.glyph != U' ' || cell.marks[0] != 0) return true;
    }
    return false;
}

// Every cell of the model that the terminal has room for, as the terminal
// shows it (on 24 rows, rows 2 to 25 while row 25 holds text).
void expectTerminalShows(const VirtualTerminal& terminal, const Screen& screen, int rows, int columns) {
    // With one row hidden, terminal row 24 is compared with the model's row 25, so the row index
    // never passes the model's end.
    const int hidden = rows == screenRows - 1 && holdsText(screen, screenRows) ? 1 : 0;
    for (int row = 1; row <= std::min(rows, screenRows); ++row) {
        for (int column = 1; column <= std::min(columns, screenColumns); ++column) {
            const Cell& cell = screen.cell(row + hidden, column);
            // A wide character cut in half by the terminal's right edge, such as one in columns 60
            // and 61 of a 60-column terminal, is not compared. The test against the model's width
            // comes first, so column 81 is never read.
            const bool wideAtTheEdge =
                column == columns && column < screenColumns && screen.cell(row + hidden, column + 1).isRightHalf();
            if (wideAtTheEdge) continue;
            SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(column));
            ASSERT_EQ(terminal.cellText(row, column), expectedText(cell)) << terminal.screenText();
            if (cell.isRightHalf()) continue;  // shown in its character's colours
            // Foreground 20 is expected as 4, with its blinking checked apart, and background 9 as
            // 1.
            ASSERT_EQ(terminal.colorsAt(row, column), (std::pair{cell.foreground % 16, cell.background % 8}));
            // Blinking shows only in a glyph: an erased blank may or may not
            // carry the attribute (libvterm's erase took it before 0.3).
            if (cell.glyph != U' ') {
                ASSERT_EQ(terminal.blinkAt(row, column), cell.foreground >= 16);
            }
            ASSERT_EQ(terminal.underlineAt(row, column), cell.underline);
        }
    }
}

// A long run of changes of every kind, drawn after each one: whatever the
// renderer leaves out or shortens, the terminal must show the model. A
// terminal whose erasing does not take the colour gets no erasing but the
// first clear, in its default colours.
TEST(ScreenRenderer, EveryChangeDrawnLeavesTheTerminalShowingTheModel) {
  for (bool backColorErase : {true, false}) {
    SCOPED_TRACE(backColorErase ? "bce" : "no bce");
    // The mix has wide characters, a combining mark, blanks that may be erased, and runs of one
    // character. Entry 4 only holds a place: the 30 blanks are printed instead of it.
    const char* texts[] = {"hello", "日本語", "e\xcc\x81", "    ", "(30 blanks)", "\xcd\xcd\xcd",
                           "x",     "a b c", "😀!",        "café", "                                                   ."};
    const std::string longBlank(30, ' ');
    for (auto [rows, columns] : {std::pair{25, 80}, std::pair{24, 80}, std::pair{20, 60}, std::pair{40, 132}}) {
        SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(columns));
        VirtualTerminal terminal(rows, columns);
        ScreenRenderer renderer;
        renderer.setTerminalSize(rows, columns);
        renderer.setBackColorErase(backColorErase);
        Screen screen;
        // A fixed seed repeats the same run each time, so the step named in a failure can be
        // reached again.
        unsigned seed = 12345;
        auto next = [&](unsigned below) {
            seed = seed * 1103515245u + 12345u;
            // Takes the upper bits, since the low ones of such a generator repeat after few draws.
            // The result runs from 0 to one less than the bound, which must not be 0.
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
                // Two prints in three keep foreground 7 and three in four background 0; the others
                // draw from the full ranges, blinking included.
                screen.setColors(Colors{next(3) == 0 ? next(32) : 7, next(4) == 0 ? next(16) : 0});
                screen.moveCursor(1 + next(25), 1 + next(80));
                const int pick = next(static_cast<unsigned>(std::size(texts)));
                screen.print(decodeText(pick == 4 ? longBlank : std::string(texts[pick])), next(4) == 0 ? LineBreak::Yes : LineBreak::No);
                if (next(5) == 0) {
                    // Flips the underline of the cell at the cursor without touching its glyph.
                    // The column is limited to 80, as the cursor may stand past the last one after
                    // a full row.
                    Cell underlined = screen.cell(screen.cursorRow(), std::min(screen.cursorColumn(), 80));
                    underlined.underline = !underlined.underline;
                    if (!underlined.isRightHalf()) screen.setCell(screen.cursorRow(), std::min(screen.cursorColumn(), 80), underlined);
                }
            }
            const std::string bytes = renderer.render(screen);
            if (!backColorErase) {
                // A whole redraw starts from a screen cleared in the default colours.
                for (std::size_t clear = 0; (clear = bytes.find("\x1b[2J", clear)) != std::string::npos; ++clear)
                    ASSERT_TRUE(clear >= 7 && bytes.substr(clear - 7, 7) == "\x1b[0m\x1b[H");
                // No text printed here has a capital X, so one in the output could only end an
                // erase-characters sequence.
                ASSERT_EQ(bytes.find('X'), std::string::npos);
                ASSERT_EQ(bytes.find("\x1b[K"), std::string::npos);
            }
            terminal.feed(bytes);
            expectTerminalShows(terminal, screen, rows, columns);
            // A fatal failure in the helper returns only from the helper; without this the
            // remaining steps would go on and fail too.
            if (::testing::Test::HasFatalFailure()) return;
            if (screen.cursorVisible()) {
                const int hidden = rows == 24 && holdsText(screen, 25) ? 1 : 0;
                // On 24 folded rows a cursor on the model's row 1 would come to row 0 and is held
                // at 1; on 20 rows one on row 25 is held at 20.
                ASSERT_EQ(terminal.cursorRow(), std::clamp(screen.cursorRow() - hidden, 1, rows));
                ASSERT_EQ(terminal.cursorColumn(), std::min({screen.cursorColumn(), 80, columns}));
            }
        }
    }
  }
}

TEST(ScreenRenderer, ADotBesideTheDotBeforeCostsOneByte) {
    ScreenRenderer renderer;
    Screen screen;
    // Gets the first full drawing out of the way; its bytes are not needed.
    renderer.render(screen);
    screen.setColors(Colors{2, 0});
    screen.moveCursor(24, 30);
    screen.print(decodeText("Pausing"), LineBreak::No);
    // Leaves the terminal's cursor right after "Pausing", in its colours, so each dot needs
    // neither a move nor a colour.
    renderer.render(screen);
    for (int dot = 0; dot < 11; ++dot) {
        SCOPED_TRACE(dot);
        screen.print(decodeText("."), LineBreak::No);
        EXPECT_EQ(renderer.render(screen), ".");
    }
}

TEST(ScreenRenderer, OnAn8BitTerminalCellsAreItsOwnBytesOrPlainSubstitutes) {
    ScreenRenderer renderer;
    renderer.setEncoding(testing::latin1Encoding());
    Screen screen;
    screen.print(decodeText("café \xe2\x95\x94\xe2\x95\x90\xe2\x95\x97 日本 x\xcc\x81 «»"), LineBreak::No);
    // U+009B and U+0085 are C1 controls, which an 8-bit terminal would obey if sent as bytes. They
    // must come out as question marks, while the é beside them keeps its own byte.
    screen.setCell(2, 1, Cell{U'\u009b', 7, 0});
    screen.setCell(2, 2, Cell{U'\u0085', 7, 0});
    screen.setCell(2, 3, Cell{U'é', 7, 0});
    const std::string bytes = renderer.render(screen);
    for (char byte : bytes) {
        // Plain char may be signed, and a byte from 0x80 up would then compare as negative.
        const auto code = static_cast<unsigned char>(byte);
        EXPECT_FALSE(code >= 0x80 && code < 0xa0) << "byte " << static_cast<int>(code);
    }
    // What an ISO 8859-1 terminal shows, read on the test's UTF-8 terminal.
    std::string shown;
    TerminalCharset(testing::latin1Encoding()).decodeOutput(bytes, shown);
    VirtualTerminal terminal(25, 80);
    terminal.feed(shown);
    // Each wide character becomes a question mark and a blank, to keep its two cells, and the mark
    // on the x is dropped.
    EXPECT_EQ(terminal.rowText(1), testing::row80("café +=+ ? ?  x «»"));
    EXPECT_EQ(terminal.rowText(2), testing::row80("??é"));
}

}  // namespace
}  // namespace cadencer
