// Draws the screen model on an ANSI terminal, sending only what changed
// since the last time.
#pragma once

#include <array>
#include <string>

#include "console/screen.h"

namespace cadencer {

class ScreenRenderer {
public:
    // The terminal's size; the model is drawn in its top-left 80x25 cells,
    // as much of it as fits. A new size redraws everything.
    void setTerminalSize(int rows, int columns);
    // Everything is drawn again at the next render (after the terminal was cleared).
    void invalidate() { valid_ = false; }
    // The bytes that bring the terminal from what it shows to the model.
    std::string render(const Screen& screen);
    // The bytes that give the terminal back at the end: default colours,
    // cursor shown where the model's cursor was when last rendered.
    std::string restore() const;

private:
    std::string moveTo(int row, int column) const;

    std::array<std::array<Cell, screenColumns>, screenRows> shown_{};
    bool valid_ = false;
    const Screen* lastScreen_ = nullptr;
    unsigned long lastCellsVersion_ = 0;
    int terminalRows_ = screenRows;
    int terminalColumns_ = screenColumns;
    bool cursorShown_ = true;
    int cursorRow_ = 0;
    int cursorColumn_ = 0;
    int modelCursorRow_ = 1;
    int modelCursorColumn_ = 1;
};

// The SGR parameters of a cell's colours, as "0;..".
std::string sgrOf(int foreground, int background);

}  // namespace cadencer
