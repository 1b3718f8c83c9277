#include "console/screen.h"

#include <gtest/gtest.h>

#include "console/glyphs.h"
#include "support/screen_text.h"

namespace cadencer {
namespace {

using testing::at;
using testing::row80;

struct PlacementCase {
    const char* name;
    int row;
    int column;
    std::string text;
    bool lineBreak;
    int expectedRow;
    int expectedColumn;
    // Zero here marks a case that prints no characters, so there is no cell to look at.
    int textRow;     // where the first character lands
    int textColumn;
};

TEST(ScreenPlacement, CursorAndFirstCharacterFollowTheRules) {
    const std::string full(80, 'x');
    const PlacementCase cases[] = {
        {"80 characters from column 1 fill the row", 1, 1, full, true, 2, 1, 1, 1},
        {"79 characters with a break end on their row", 19, 1, std::string(79, 'x'), true, 20, 1, 19, 1},
        {"77 characters with a break end on their row", 7, 1, std::string(77, 'x'), true, 8, 1, 7, 1},
        {"too long for the room left starts a new row", 5, 75, std::string(10, 'x'), false, 6, 11, 6, 1},
        {"the same text from column 1 stays", 5, 1, std::string(10, 'x'), false, 5, 11, 5, 1},
        {"exactly the room left fits and leaves column 81", 5, 76, std::string(5, 'x'), false, 5, 81, 5, 76},
        {"an empty text with a break moves down one row", 5, 40, "", true, 6, 1, 0, 0},
        {"text past column 80 from column 1 wraps", 3, 1, std::string(85, 'x'), false, 4, 6, 3, 1},
        {"a break on row 24 stays on row 24", 24, 1, "", true, 24, 1, 0, 0},
        {"a break on row 25 goes to row 24", 25, 1, "", true, 24, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Screen screen;
        screen.moveCursor(c.row, c.column);
        screen.print(decodeText(c.text), c.lineBreak ? LineBreak::Yes : LineBreak::No);
        EXPECT_EQ(screen.cursorRow(), c.expectedRow);
        EXPECT_EQ(screen.cursorColumn(), c.expectedColumn);
        if (c.textRow > 0 && c.textRow < 24) {
            EXPECT_EQ(screen.cell(c.textRow, c.textColumn).glyph, U'x');
        }
    }
}

TEST(ScreenPlacement, ThreeFullLinesFillRowsOneToThree) {
    Screen screen;
    for (char c : {'a', 'b', 'c'}) screen.print(std::u32string(80, static_cast<char32_t>(c)), LineBreak::Yes);
    EXPECT_EQ(screen.rowText(1), std::string(80, 'a'));
    EXPECT_EQ(screen.rowText(2), std::string(80, 'b'));
    EXPECT_EQ(screen.rowText(3), std::string(80, 'c'));
    EXPECT_EQ(screen.rowText(4), row80(""));
    EXPECT_EQ(screen.cursorRow(), 4);
    EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST(ScreenPlacement, ACharacterAfterColumn80BreaksFirst) {
    Screen screen;
    screen.moveCursor(3, 76);
    screen.print(U"abcde", LineBreak::No);
    screen.print(U"f", LineBreak::No);
    EXPECT_EQ(screen.rowText(3), at(76, "abcde"));
    EXPECT_EQ(screen.rowText(4), row80("f"));
}

TEST(ScreenScroll, BreakOnRow24ScrollsRowsOneTo24AndKeepsRow25) {
    for (int startRow : {24, 25}) {
        SCOPED_TRACE(startRow);
        Screen screen;
        for (int row = 1; row <= 25; ++row) {
            screen.moveCursor(row, 1);
            screen.print(decodeText("row " + std::to_string(row)), LineBreak::No);
        }
        screen.setColors(Colors{7, 1});
        screen.moveCursor(startRow, 5);
        screen.lineBreak();
        EXPECT_EQ(screen.rowText(1), row80("row 2"));
        EXPECT_EQ(screen.rowText(23), row80("row 24"));
        EXPECT_EQ(screen.rowText(24), row80(""));
        EXPECT_TRUE(testing::rowColors(screen, 24, 7, 1)) << "the new row takes the current colours";
        EXPECT_EQ(screen.rowText(25), row80("row 25"));
        EXPECT_EQ(screen.cursorRow(), 24);
        EXPECT_EQ(screen.cursorColumn(), 1);
    }
}

TEST(ScreenClear, BlanksAllRowsInTheCurrentColoursAndHomesTheCursor) {
    Screen screen;
    screen.moveCursor(25, 1);
    screen.print(U"bottom", LineBreak::No);
    screen.setColors(Colors{0, 7});
    screen.clear();
    for (int row = 1; row <= 25; ++row) {
        EXPECT_EQ(screen.rowText(row), row80(""));
        EXPECT_TRUE(testing::rowColors(screen, row, 0, 7));
    }
    EXPECT_EQ(screen.cursorRow(), 1);
    EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST(ScreenColors, TextTakesTheCurrentColoursAndOldCellsKeepTheirs) {
    Screen screen;
    screen.setColors(Colors{2, 0});
    screen.print(U"ab", LineBreak::No);
    screen.setColors(Colors{0, 7});
    screen.print(U"cd", LineBreak::No);
    EXPECT_TRUE(testing::cellColors(screen, 1, 1, 2, 2, 0));
    EXPECT_TRUE(testing::cellColors(screen, 1, 3, 4, 0, 7));
}

TEST(ScreenWide, AWideCharacterTakesTwoCellsAndItsRightHalf) {
    Screen screen;
    screen.print(decodeText("日本語 backup | marker"), LineBreak::No);
    EXPECT_EQ(screen.rowText(1), row80("日本語 backup | marker"));
    EXPECT_EQ(screen.cell(1, 1).glyph, U'日');
    EXPECT_TRUE(screen.cell(1, 2).isRightHalf());
    EXPECT_EQ(screen.cell(1, 7).glyph, U' ');
    EXPECT_EQ(screen.cell(1, 8).glyph, U'b');
    EXPECT_EQ(screen.cursorColumn(), 23);
}

TEST(ScreenWide, PlacementCountsCellsNotCharacters) {
    struct Case {
        const char* name;
        int column;
        std::string text;
        int textRow;
        int textColumn;
        int expectedRow;
        int expectedColumn;
    };
    const Case cases[] = {
        {"three wide characters fill six cells", 1, "日本語", 5, 1, 5, 7},
        {"six cells from column 75 fit", 75, "日本語", 5, 75, 5, 81},
        {"six cells from column 76 start a new row", 76, "日本語", 6, 1, 6, 7},
        {"marks take no room: five cells from column 76 fit", 76, "e\xcc\x81" "e\xcc\x81" "abc", 5, 76, 5, 81},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen screen;
        screen.moveCursor(5, c.column);
        screen.print(decodeText(c.text), LineBreak::No);
        EXPECT_NE(screen.cell(c.textRow, c.textColumn).glyph, U' ');
        EXPECT_EQ(screen.cursorRow(), c.expectedRow);
        EXPECT_EQ(screen.cursorColumn(), c.expectedColumn);
    }
}

TEST(ScreenWide, AWideCharacterThatMeetsColumn80StartsTheNextRow) {
    Screen screen;
    screen.moveCursor(3, 1);
    screen.print(decodeText(std::string(79, 'x')), LineBreak::No);
    screen.print(decodeText("日"), LineBreak::No);
    EXPECT_EQ(screen.rowText(3), row80(std::string(79, 'x')));
    EXPECT_EQ(screen.rowText(4), row80("日"));
    EXPECT_EQ(screen.cursorColumn(), 3);
}

TEST(ScreenWide, CoveringHalfAWideCharacterBlanksTheOtherHalf) {
    const struct {
        const char* name;
        int column;
        std::string text;
        std::string row;
    } cases[] = {
        {"the right half", 2, "x", " x本"},
        {"the left half", 1, "x", "x 本"},
        {"a wide one across two others", 2, "語", " 語 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Screen screen;
        screen.print(decodeText("日本"), LineBreak::No);
        screen.moveCursor(1, c.column);
        screen.print(decodeText(c.text), LineBreak::No);
        EXPECT_EQ(screen.rowText(1), row80(c.row));
        for (int column = 1; column < 80; ++column)
            EXPECT_FALSE(screen.cell(1, column + 1).isRightHalf() && screen.cell(1, column).isRightHalf());
    }
}

TEST(ScreenWide, ACombiningMarkStaysWithItsBase) {
    Screen screen;
    screen.print(decodeText("cafe\xcc\x81 \xe6\x97\xa5\xe3\x82\x99!"), LineBreak::No);
    EXPECT_EQ(screen.cell(1, 4).glyph, U'e');
    EXPECT_EQ(screen.cell(1, 4).marks[0], U'\u0301');
    EXPECT_EQ(screen.cell(1, 6).marks[0], U'\u3099') << "a mark after a wide character goes on it";
    EXPECT_EQ(screen.cell(1, 8).glyph, U'!');
    EXPECT_EQ(screen.cursorColumn(), 9);
    EXPECT_EQ(screen.rowText(1), row80("cafe\xcc\x81 \xe6\x97\xa5\xe3\x82\x99!"));
}

TEST(ScreenWide, ScrollingKeepsWideCharactersWhole) {
    Screen screen;
    screen.moveCursor(24, 1);
    screen.print(decodeText("日本語"), LineBreak::Yes);
    EXPECT_EQ(screen.rowText(23), row80("日本語"));
    EXPECT_TRUE(screen.cell(23, 2).isRightHalf());
}

TEST(ScreenVersion, ShowingOrHidingTheCursorIsAChangeAHostMustShow) {
    Screen screen;
    for (bool visible : {true, false}) {
        SCOPED_TRACE(visible);
        // Both counters are read again for each setting, so showing and hiding must each raise the
        // first one. A host that watched the cell counter alone would miss the change.
        const unsigned long before = screen.version();
        const unsigned long cellsBefore = screen.cellsVersion();
        screen.setCursorVisible(visible);
        EXPECT_GT(screen.version(), before);
        EXPECT_EQ(screen.cellsVersion(), cellsBefore) << "no cell changed";
    }
}

}  // namespace
}  // namespace cadencer
