#include "terminal/screen_renderer.h"

#include <algorithm>

#include "console/glyphs.h"
#include "terminal/ansi_colors.h"

namespace cadencer {

std::string sgrOf(int foreground, int background) {
    std::string sgr = "0";
    if (foreground >= 16) {
        sgr += ";5";  // blink
        foreground -= 16;
    }
    const int ansiForeground = swapPcAndAnsiColor(foreground);
    sgr += ';';
    sgr += std::to_string(ansiForeground < 8 ? 30 + ansiForeground : 90 + ansiForeground - 8);
    sgr += ';';
    sgr += std::to_string(40 + swapPcAndAnsiColor(background % 8));
    return sgr;
}

void ScreenRenderer::setTerminalSize(int rows, int columns) {
    if (rows != terminalRows_ || columns != terminalColumns_) valid_ = false;
    terminalRows_ = rows;
    terminalColumns_ = columns;
}

std::string ScreenRenderer::moveTo(int row, int column) const {
    return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

std::string ScreenRenderer::render(const Screen& screen) {
    std::string out;
    const int rows = std::min(screenRows, terminalRows_);
    const int columns = std::min(screenColumns, terminalColumns_);
    const bool cellsUnchanged = valid_ && lastScreen_ == &screen && lastCellsVersion_ == screen.cellsVersion();
    lastScreen_ = &screen;
    lastCellsVersion_ = screen.cellsVersion();
    if (!valid_) out += "\x1b[0m\x1b[H\x1b[2J";

    // Where the terminal's cursor stands and which colours it writes in, as
    // far as known; after the last column of a row the position is unknown.
    int atRow = 0;
    int atColumn = 0;
    std::string currentSgr;
    auto writeIn = [&](const Cell& cell) {
        const std::string sgr = sgrOf(cell.foreground, cell.background);
        if (sgr == currentSgr) return;
        out += "\x1b[" + sgr + "m";
        currentSgr = sgr;
    };
    for (int row = 1; row <= rows && !cellsUnchanged; ++row) {
        for (int column = 1; column <= columns; ++column) {
            const Cell& cell = screen.cell(row, column);
            Cell& was = shown_[row - 1][column - 1];
            if (valid_ && cell == was) continue;
            if (atRow != row || atColumn != column) out += moveTo(row, column);
            // A run of blanks to draw is erased in one sequence, which fills
            // with the current background.
            int run = 1;
            while (cell.glyph == U' ' && column + run <= columns) {
                const Cell& next = screen.cell(row, column + run);
                if (!(next == cell) || (valid_ && next == shown_[row - 1][column + run - 1])) break;
                ++run;
            }
            if (run >= 8) {
                writeIn(cell);
                out += "\x1b[" + std::to_string(run) + "X";
                for (int k = 0; k < run; ++k) shown_[row - 1][column - 1 + k] = cell;
                atRow = row;
                atColumn = column;  // erasing does not move the cursor
                column += run - 1;
                continue;
            }
            writeIn(cell);
            appendUtf8(out, cell.glyph);
            was = cell;
            atRow = row;
            atColumn = column == terminalColumns_ ? 0 : column + 1;
        }
    }
    if (!currentSgr.empty()) out += "\x1b[0m";
    valid_ = true;

    modelCursorRow_ = screen.cursorRow();
    modelCursorColumn_ = screen.cursorColumn();
    const bool visible = screen.cursorVisible();
    const int cursorRow = std::min(screen.cursorRow(), terminalRows_);
    const int cursorColumn = std::min({screen.cursorColumn(), screenColumns, terminalColumns_});
    // A hidden cursor is not placed: where it stands shows nothing, and the
    // end of the run places it (restore).
    if (visible && (!out.empty() || cursorRow != cursorRow_ || cursorColumn != cursorColumn_ || !cursorShown_)) {
        out += moveTo(cursorRow, cursorColumn);
        cursorRow_ = cursorRow;
        cursorColumn_ = cursorColumn;
    }
    if (visible != cursorShown_) {
        out += visible ? "\x1b[?25h" : "\x1b[?25l";
        cursorShown_ = visible;
    }
    return out;
}

std::string ScreenRenderer::restore() const {
    return "\x1b[0m" +
           moveTo(std::min(modelCursorRow_, terminalRows_),
                  std::min({modelCursorColumn_, screenColumns, terminalColumns_})) +
           "\x1b[?25h";
}

}  // namespace cadencer
