// Draws the screen model on an ANSI terminal, sending only what changed
// since the last time, in as few bytes as it can.
#pragma once

#include <array>
#include <string>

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
    // Everything is drawn again at the next render (after the terminal was cleared).
    void invalidate() { valid_ = false; }
    // The bytes that bring the terminal from what it shows to the model.
    // Between renders the terminal is left in the colours last written.
    std::string render(const Screen& screen);
    // The bytes that give the terminal back at the end: default colours,
    // cursor shown where the model's cursor was when last rendered.
    std::string restore() const;

private:
    struct Pen {
        int foreground = -1;  // -1: not known
        int background = -1;
        bool blink = false;
        bool operator==(const Pen&) const = default;
    };

    void moveTo(std::string& out, const Screen& screen, int row, int column);
    void writeIn(std::string& out, const Cell& cell);
    // Draws the character of the cell at (row, column) and returns the cells it covered.
    int drawCell(std::string& out, const Screen& screen, int row, int column);
    bool fitsWithoutClearing() const;

    std::array<std::array<Cell, screenColumns>, screenRows> shown_{};
    TerminalCharset charset_;
    bool valid_ = false;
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
    int modelCursorRow_ = 1;
    int modelCursorColumn_ = 1;
};

}  // namespace cadencer
