#include "console/screen.h"

#include <cassert>

#include "console/glyphs.h"

namespace cadencer {

Screen::Screen() { clear(); }

std::string Screen::rowText(int row) const {
    std::string text;
    for (int column = 1; column <= screenColumns; ++column) appendUtf8(text, cell(row, column).glyph);
    return text;
}

void Screen::clear() {
    Cell blank{U' ', colors_.foreground, colors_.background};
    for (auto& row : cells_) row.fill(blank);
    cursorRow_ = 1;
    cursorColumn_ = 1;
    touchCells();
}

void Screen::moveCursor(int row, int column) {
    assert(row >= 1 && row <= screenRows && column >= 1 && column <= screenColumns + 1);
    cursorRow_ = row;
    cursorColumn_ = column;
    touch();
}

void Screen::print(const std::u32string& glyphs, bool lineBreakAfter) {
    const int room = cursorColumn_ > screenColumns ? 0 : screenColumns + 1 - cursorColumn_;
    if (static_cast<int>(glyphs.size()) > room && cursorColumn_ != 1) lineBreak();
    for (char32_t glyph : glyphs) {
        if (cursorColumn_ > screenColumns) lineBreak();
        put(cursorRow_, cursorColumn_, Cell{glyph, colors_.foreground, colors_.background});
        ++cursorColumn_;
    }
    if (lineBreakAfter) lineBreak();
    touch();
}

void Screen::lineBreak() {
    if (cursorRow_ < scrollBottomRow) {
        ++cursorRow_;
    } else {
        // Row 24 and row 25 both scroll the area above row 25 and land on row 24.
        scrollUp();
        cursorRow_ = scrollBottomRow;
    }
    cursorColumn_ = 1;
    touch();
}

void Screen::setCell(int row, int column, Cell value) { put(row, column, value); }

// Rewriting a cell with what it holds changes nothing a host must draw.
void Screen::put(int row, int column, Cell value) {
    Cell& cell = cells_[row - 1][column - 1];
    if (cell == value) return;
    cell = value;
    touchCells();
}

void Screen::scrollUp() {
    for (int row = 1; row < scrollBottomRow; ++row) cells_[row - 1] = cells_[row];
    cells_[scrollBottomRow - 1].fill(Cell{U' ', colors_.foreground, colors_.background});
    touchCells();
}

}  // namespace cadencer
