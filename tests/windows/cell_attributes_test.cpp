#include "windows/cell_attributes.h"

#include <gtest/gtest.h>

namespace cadencer {
namespace {

struct AttributeCase {
    int foreground;
    int background;
    std::uint16_t attribute;
};

TEST(CellAttributes, ColoursBecomeThePcAttributeByte) {
    const AttributeCase cases[] = {
        {7, 0, 0x07},   // normal text
        {2, 0, 0x02},   // green
        {0, 7, 0x70},   // reverse video
        {15, 1, 0x1F},  // white on blue
        {12, 4, 0x4C},  // light red on red
        {23, 0, 0x07},  // blinking light grey shows steady
        {31, 2, 0x2F},  // blinking white on green
        {7, 9, 0x17},   // a background of 8 to 15 shows as n - 8
        {0, 15, 0x70},
    };
    for (const AttributeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.foreground) + " on " + std::to_string(c.background));
        Cell cell;
        cell.glyph = U'x';
        cell.foreground = c.foreground;
        cell.background = c.background;
        const ConsoleCell shown = consoleCellOf(cell);
        EXPECT_EQ(shown.attribute, c.attribute);
        EXPECT_EQ(shown.character, L'x');
    }
}

TEST(CellAttributes, GlyphsOutsideSingleUnitsShowAsQuestionMarks) {
    Cell cell;
    cell.glyph = U'\u2592';  // the shade block of code page 437
    EXPECT_EQ(consoleCellOf(cell).character, L'\u2592');
    cell.glyph = U'\U0001F600';
    EXPECT_EQ(consoleCellOf(cell).character, L'?');
}

TEST(CellAttributes, ACommandsCellsComeBackWithTheirColours) {
    const Cell cell = modelCellOf(ConsoleCell{L'C', 0x1E});
    EXPECT_EQ(cell.glyph, U'C');
    EXPECT_EQ(cell.foreground, 14);
    EXPECT_EQ(cell.background, 1);
    EXPECT_EQ(modelCellOf(ConsoleCell{0, 0x07}).glyph, U' ');
}

}  // namespace
}  // namespace cadencer
