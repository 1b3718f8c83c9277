// The 80x25 text screen model: cells, cursor, current colours, and the rules
// for where printed text lands and when rows 1 to 24 scroll.
#pragma once

#include <array>
#include <string>

namespace cadencer {

// Whether a print ends its line.
enum class LineBreak { No, Yes };

constexpr int screenRows = 25;
constexpr int screenColumns = 80;
// Rows 1 to 24 scroll; row 25 never moves.
constexpr int scrollBottomRow = 24;

// The glyph of the right half of a wide character: the cell before it holds
// the character.
constexpr char32_t rightHalf = 0;

struct Cell {
    char32_t glyph = U' ';  // what the cell shows, as a Unicode character
    // The colours and the underline share one word (a cell takes 16 bytes
    // on Linux, 20 as separate fields): a screen's worth of cells is held
    // several times over.
    int foreground : 8 = 7;  // 0 to 31; 16 and up blink
    int background : 8 = 0;  // 0 to 15; 8 and up show as n - 8
    // Only a command's output underlines (the PC's colour screen could not);
    // a host without underlining shows the colours alone.
    bool underline : 1 = false;
    std::array<char32_t, 2> marks{};  // combining marks on the glyph, 0 where none
    bool operator==(const Cell&) const = default;
    bool isRightHalf() const { return glyph == rightHalf; }
};

struct Colors {
    int foreground = 7;
    int background = 0;
    bool operator==(const Colors&) const = default;
};

class Screen {
public:
    Screen();

    // Rows and columns count from 1. Column 81 means "past the end of the row".
    const Cell& cell(int row, int column) const { return cells_[row - 1][column - 1]; }
    int cursorRow() const { return cursorRow_; }
    int cursorColumn() const { return cursorColumn_; }
    bool cursorVisible() const { return cursorVisible_; }
    Colors colors() const { return colors_; }
    // The characters of one row as UTF-8, trailing blanks included; a wide
    // character stands for both its cells.
    std::string rowText(int row) const;

    // These check nothing: the console validates arguments before calling them.
    void clear();
    void moveCursor(int row, int column);
    void setCursorVisible(bool visible) {
        if (visible == cursorVisible_) return;
        cursorVisible_ = visible;
        touch();
    }
    void setColors(Colors colors) { colors_ = colors; }
    // Writes glyphs by the placement rules, then a line break if asked. A
    // wide character takes two cells and starts a new row where only one is
    // left; a combining mark goes with the character before it.
    void print(const std::u32string& glyphs, LineBreak after);
    void lineBreak();
    // Places one cell as it is, without any placement rule (used to copy a
    // child's terminal back into the model); the caller keeps wide
    // characters whole.
    void setCell(int row, int column, Cell cell);

    // Incremented on every change, so a host can skip presenting an unchanged
    // model; cellsVersion only when a cell changed.
    unsigned long version() const { return version_; }
    unsigned long cellsVersion() const { return cellsVersion_; }

private:
    void scrollUp();
    void touch() { ++version_; }
    void touchCells() {
        ++version_;
        ++cellsVersion_;
    }
    void put(int row, int column, Cell value);
    // Blanks what would be left of a wide character that the cell at
    // (row, column) is about to cover one half of.
    void splitWide(int row, int column);
    void addMark(char32_t mark);

    std::array<std::array<Cell, screenColumns>, screenRows> cells_;
    int cursorRow_ = 1;
    int cursorColumn_ = 1;
    bool cursorVisible_ = false;
    Colors colors_;
    unsigned long version_ = 0;
    unsigned long cellsVersion_ = 0;
};

}  // namespace cadencer
