// Draws the screen model on an ANSI terminal, sending only what changed
// since the last time, in as few bytes as it can.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "console/screen.h"
#include "terminal/terminal_charset.h"

namespace cadencer {

class ScreenRenderer {
public:
    // The terminal's size; the model is drawn in its top-left 80x25 cells,
    // as much of it as fits. A new size redraws everything.
    void setTerminalSize(int rows, int columns);
    // The terminal's character set; UTF-8 until told otherwise.
    void setEncoding(const TextEncoding& encoding) { charset_ = TerminalCharset(encoding); }
    // Whether erasing fills with the current background (bce); where it does
    // not, coloured blanks are written as blanks. On until told otherwise.
    void setBackColorErase(bool erases) { backColorErase_ = erases; }
    // A terminal without colours shows a cell on a coloured background in
    // reverse video, every other one plain. Off until told otherwise.
    void setMonochrome(bool monochrome) { monochrome_ = monochrome; }
    // Everything is drawn again at the next render (after the terminal was cleared).
    void invalidate() { valid_ = false; }
    // The bytes that bring the terminal from what it shows to the model,
    // with the note, when there is one, on the terminal's last row of it.
    // Between renders the terminal is left in the colours last written.
    //
    // A terminal of 24 rows shows rows 1 to 24, and rows 2 to 25 while row
    // 25 holds text (a command's last lines of output, where its errors
    // stand): row 25 is folded onto row 24.
    std::string render(const Screen& screen, std::string_view note = {});

private:
    struct Pen {
        int foreground = -1;  // -1: not known
        int background = -1;
        bool blink = false;
        bool underline = false;
        bool operator==(const Pen&) const = default;
    };

    Pen penOf(const Cell& cell) const {
        if (monochrome_) {
            const bool reverse = cell.background % 8 != 0;
            return Pen{reverse ? 0 : 7, reverse ? 7 : 0, cell.foreground >= 16, cell.underline};
        }
        return Pen{cell.foreground % 16, cell.background % 8, cell.foreground >= 16, cell.underline};
    }
    std::string drawCells(const Screen& screen);
    void moveTo(std::string& out, const Screen& screen, int row, int column);
    void writeIn(std::string& out, const Cell& cell);
    // Draws the character of the cell at (row, column) and returns the cells it covered.
    int drawCell(std::string& out, const Screen& screen, int row, int column);
    bool fitsWithoutClearing() const;

    std::array<std::array<Cell, screenColumns>, screenRows> shown_{};
    TerminalCharset charset_;
    bool valid_ = false;
    bool backColorErase_ = true;
    bool monochrome_ = false;
    // Model rows above the terminal's first: 1 while row 25 is folded.
    int hiddenRows_ = 0;
    const Screen* lastScreen_ = nullptr;
    unsigned long lastCellsVersion_ = 0;
    int terminalRows_ = screenRows;
    int terminalColumns_ = screenColumns;
    Pen pen_;
    // The terminal's cursor; 0 where it is not known (after the last column
    // of a row the next character would start a new one).
    int atRow_ = 0;
    int atColumn_ = 0;
    bool cursorShown_ = true;
};

}  // namespace cadencer
