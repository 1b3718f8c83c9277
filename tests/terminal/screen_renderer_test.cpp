#include "terminal/screen_renderer.h"

#include <gtest/gtest.h>

#include "console/glyphs.h"
#include "support/pty_program.h"
#include "support/screen_text.h"

namespace cadencer {
namespace {

using testing::VirtualTerminal;

Screen sample() {
    Screen screen;
    screen.setColors(Colors{0, 7});
    screen.print(decodeText("reverse"), true);
    screen.setColors(Colors{10, 1});
    screen.print(decodeText("bright green on blue \xc9\xcd\xbb"), true);
    screen.setColors(Colors{20, 0});
    screen.moveCursor(25, 75);
    screen.print(decodeText("blink"), false);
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
    EXPECT_LT(dot.size(), 40u);
    EXPECT_NE(dot.find('.'), std::string::npos);

    VirtualTerminal terminal(25, 80);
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
        screen.print(std::u32string(80, U'x'), true);
        screen.moveCursor(25, 1);
        screen.print(U"last", false);
        terminal.feed(renderer.render(screen));
        EXPECT_EQ(terminal.rowText(1).substr(0, static_cast<std::size_t>(std::min(columns, 80))),
                  std::string(static_cast<std::size_t>(std::min(columns, 80)), 'x'));
        EXPECT_EQ(terminal.rowText(2).substr(0, 5), "     ");
        if (columns > 80) {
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
    screen.moveCursor(14, 81);
    const std::string drawn = renderer.render(screen);
    terminal.feed(drawn + renderer.restore() + "x");
    EXPECT_TRUE(terminal.cursorVisible());
    EXPECT_EQ(terminal.rowText(14).substr(79, 1), "x") << "column 81 shows in column 80";
    EXPECT_EQ(terminal.colorsAt(14, 80), (std::pair{7, 0}));
}

}  // namespace
}  // namespace cadencer
