// The screen model's printing, line breaks and scrolling.
#include "console/screen.h"

#include <algorithm>
#include <cassert>

#include "console/glyphs.h"

namespace cadencer {

// Turns printed glyphs into cells of the grid and keeps the cursor and two change counters in step
// with them. print measures a text, breaks the line where it must, repairs any wide character it
// cuts into, and writes through put, which counts a change only when a cell differs. clear and
// scrollUp fill whole rows directly and count a change each time. Between calls the cursor may
// rest at column 81, so a row filled to its end breaks only when something more is printed.
Screen::Screen() { clear(); }

std::string Screen::rowText(int row) const {
    std::string text;
    for (int column = 1; column <= screenColumns; ++column) {
        const Cell& shown = cell(row, column);
        // A right half holds glyph 0, which would otherwise go into the text as a NUL byte.
        if (shown.isRightHalf()) continue;
        appendUtf8(text, shown.glyph);
        for (char32_t mark : shown.marks)
            if (mark != 0) appendUtf8(text, mark);
    }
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

void Screen::print(const std::u32string& glyphs, LineBreak after) {
    const int room = cursorColumn_ > screenColumns ? 0 : screenColumns + 1 - cursorColumn_;
    int length = 0;
    for (char32_t glyph : glyphs) length += cellWidth(glyph);
    // A text that does not fit moves down whole: 10 single cells at column 75 have room for 81 -
    // 75 = 6, so they start on the next row. At column 1 moving would gain nothing, and the loop
    // below wraps instead.
    if (length > room && cursorColumn_ != 1) lineBreak();
    for (char32_t glyph : glyphs) {
        const int width = cellWidth(glyph);
        if (width == 0 && cursorColumn_ > 1) {
            addMark(glyph);
            continue;
        }
        const Cell written{width == 0 ? U' ' : glyph, colors_.foreground, colors_.background, false,
                           {width == 0 ? glyph : 0, 0}};
        // A wide glyph at column 79 ends at 80 and fits; at column 80 it would end at 81, so it
        // breaks first.
        if (cursorColumn_ + std::max(width, 1) - 1 > screenColumns) lineBreak();
        // This must come before put: once the cell is overwritten, nothing shows that it was half
        // of a wide character, and the other half would be left behind.
        splitWide(cursorRow_, cursorColumn_);
        if (width == 2) splitWide(cursorRow_, cursorColumn_ + 1);
        put(cursorRow_, cursorColumn_, written);
        ++cursorColumn_;
        if (width == 2) {
            put(cursorRow_, cursorColumn_, Cell{rightHalf, colors_.foreground, colors_.background});
            ++cursorColumn_;
        }
    }
    if (after == LineBreak::Yes) lineBreak();
    touch();
}

// A mark goes on the character left of the cursor; one that finds nothing
// there stands on a blank of its own (handled by print).
void Screen::addMark(char32_t mark) {
    int column = std::min(cursorColumn_, screenColumns + 1) - 1;
    // The mark belongs with the glyph, which is in the left cell; rowText skips right halves and
    // their marks.
    if (cell(cursorRow_, column).isRightHalf() && column > 1) --column;
    Cell marked = cell(cursorRow_, column);
    for (char32_t& slot : marked.marks) {
        if (slot != 0) continue;
        slot = mark;
        put(cursorRow_, column, marked);
        return;
    }
    // A cell keeps only its first marks.
}

void Screen::splitWide(int row, int column) {
    Cell& here = cells_[row - 1][column - 1];
    if (here.isRightHalf() && column > 1) {
        Cell& left = cells_[row - 1][column - 2];
        put(row, column - 1, Cell{U' ', left.foreground, left.background});
    }
    if (column < screenColumns) {
        Cell& right = cells_[row - 1][column];
        if (right.isRightHalf()) put(row, column + 1, Cell{U' ', right.foreground, right.background});
    }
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

// Copying from the top down reads each row before it is overwritten. Row 25 is left alone.
void Screen::scrollUp() {
    for (int row = 1; row < scrollBottomRow; ++row) cells_[row - 1] = cells_[row];
    cells_[scrollBottomRow - 1].fill(Cell{U' ', colors_.foreground, colors_.background});
    touchCells();
}

}  // namespace cadencer
