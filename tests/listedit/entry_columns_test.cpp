#include "listedit/entry_columns.h"

#include <gtest/gtest.h>

namespace cadencer {
namespace {

std::string repeated(const std::string& unit, std::size_t count) {
    std::string text;
    for (std::size_t k = 0; k < count; ++k) text += unit;
    return text;
}

// The first text line has 41 columns of the row; a longer one ends in an
// ellipsis, cut at a character's end.
TEST(EntryColumns, AListRowCutsALongFirstLineAtACharactersEnd) {
    const std::string e = "\xc3\xa9";
    const std::string wide = "\xe6\x97\xa5";
    const struct {
        std::string firstLine;
        std::string shown;  // columns 40 to 80 of the row
    } cases[] = {
        {repeated(e, 41), repeated(e, 41)},
        {repeated(e, 42), repeated(e, 40) + "\u2026"},
        {repeated(wide, 21), repeated(wide, 20) + "\u2026"},
        {"x" + repeated(wide, 21), "x" + repeated(wide, 19) + "\u2026 "},
        {std::string(42, '\xe9'), std::string(40, '\xe9') + "~"},  // not UTF-8: a byte a column
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firstLine);
        EntryColumns columns{"1", "03-08-1994", "7", "due now", c.firstLine, "true", ""};
        const std::string row = listRow(columns);
        EXPECT_EQ(row.substr(0, 39), "  1  03-08-1994         7  due now     ");
        EXPECT_EQ(row.substr(39), c.shown);
        EXPECT_EQ(textWidth(row, CharacterSet::Utf8), 80u);
    }
}

}  // namespace
}  // namespace cadencer
