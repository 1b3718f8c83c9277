// Writes ANSI sequences for what changed, choosing the shortest cursor moves
// and colour changes. Works around terminals that differ: blanks are written
// where an erase would not take the colour, only characters whose width all
// terminals agree on are trusted to move the cursor as the model does.
#include "terminal/screen_renderer.h"

#include <algorithm>
#include <memory>

#include "terminal/ansi_colors.h"

namespace cadencer {
namespace {

// Blanks erased with one sequence rather than written; shorter runs cost
// fewer bytes written out, counting the move that follows an erase.
constexpr int eraseRunMinimum = 8;
// A cell no model cell equals, for what the terminal is not known to show.
constexpr Cell unknownCell{U'\uffff', -1, -1};

std::string foregroundParameter(int foreground) {
    const int ansi = swapPcAndAnsiColor(foreground % 16);
    return std::to_string(ansi < 8 ? 30 + ansi : 90 + ansi - 8);
}

std::string backgroundParameter(int background) { return std::to_string(40 + swapPcAndAnsiColor(background % 8)); }

bool isPlainBlank(const Cell& cell) { return cell.glyph == U' ' && cell.marks[0] == 0; }

// Whether a terminal surely moves its cursor by exactly the cells the model
// gives the character: below U+1100 and in the box and block characters
// terminals agree; wide and emoji widths differ between them.
bool widthIsSure(const Cell& cell) {
    return cell.marks[0] == 0 && (cell.glyph < 0x1100 || (cell.glyph >= 0x2500 && cell.glyph < 0x25a0));
}

void appendNumber(std::string& out, int number) { out += std::to_string(number); }

}  // namespace

void ScreenRenderer::setTerminalSize(int rows, int columns) {
    if (rows != terminalRows_ || columns != terminalColumns_) valid_ = false;
    terminalRows_ = rows;
    terminalColumns_ = columns;
}

bool ScreenRenderer::fitsWithoutClearing() const {
    return terminalRows_ <= screenRows && terminalColumns_ <= screenColumns;
}

// The shortest way from where the terminal's cursor stands: nothing, the
// unchanged cells in between written again, a move along the row, a new
// line, or an absolute position.
void ScreenRenderer::moveTo(std::string& out, const Screen& screen, int row, int column) {
    if (atRow_ == row && atColumn_ == column) return;
    if (atRow_ == row && atColumn_ > 0) {
        if (column > atColumn_) {
            const int gap = column - atColumn_;
            const std::string forward = gap == 1 ? "\x1b[C" : "\x1b[" + std::to_string(gap) + "C";
            if (gap <= static_cast<int>(forward.size())) {
                std::string again;
                bool plain = true;
                for (int at = atColumn_; at < column && plain; ++at) {
                    const Cell& cell = screen.cell(row, at);
                    plain = TerminalCharset::isPlain(cell.glyph) && cell.marks[0] == 0 && penOf(cell) == pen_;
                    again.push_back(static_cast<char>(cell.glyph));
                }
                if (plain) {
                    out += again;
                    atColumn_ = column;
                    return;
                }
            }
            out += forward;
            atColumn_ = column;
            return;
        }
        if (column == 1) {
            out += '\r';
            atColumn_ = 1;
            return;
        }
    }
    const int terminalRow = row - hiddenRows_;
    if (atRow_ > 0 && row == atRow_ + 1 && column == 1 && terminalRow <= terminalRows_) {
        out += "\r\n";
    } else {
        out += "\x1b[";
        if (terminalRow != 1 || column != 1) appendNumber(out, terminalRow);
        if (column != 1) {
            out += ';';
            appendNumber(out, column);
        }
        out += 'H';
    }
    atRow_ = row;
    atColumn_ = column;
}

// Only the parameters that change, unless blinking stops, which needs a reset.
void ScreenRenderer::writeIn(std::string& out, const Cell& cell) {
    const Pen wanted = penOf(cell);
    if (wanted == pen_) return;
    const bool reset = pen_.foreground < 0 || (pen_.blink && !wanted.blink);
    std::string parameters = reset ? "0" : "";
    auto add = [&](const std::string& parameter) {
        if (!parameters.empty()) parameters += ';';
        parameters += parameter;
    };
    if (wanted.blink && (reset || !pen_.blink)) add("5");
    if (wanted.underline && (reset || !pen_.underline)) add("4");
    if (!wanted.underline && pen_.underline && !reset) add("24");
    if (monochrome_) {
        if (wanted.background != 0 && (reset || pen_.background == 0)) add("7");
        if (wanted.background == 0 && !reset && pen_.background != 0) add("27");
    } else {
        if (reset || wanted.foreground != pen_.foreground) add(foregroundParameter(wanted.foreground));
        if (reset || wanted.background != pen_.background) add(backgroundParameter(wanted.background));
    }
    out += "\x1b[" + parameters + "m";
    pen_ = wanted;
}

int ScreenRenderer::drawCell(std::string& out, const Screen& screen, int row, int column) {
    const Cell& cell = screen.cell(row, column);
    const bool wide = column < screenColumns && screen.cell(row, column + 1).isRightHalf();
    const int cells = wide ? 2 : 1;
    moveTo(out, screen, row, column);
    writeIn(out, cell);
    if (wide && column == terminalColumns_) {
        // Half a wide character does not fit: the terminal would start a new row.
        out += ' ';
    } else if (wide && !charset_.encoding().utf8) {
        charset_.append(out, cell.glyph);
        out += ' ';
    } else {
        charset_.append(out, cell.glyph);
        if (charset_.encoding().utf8)
            for (char32_t mark : cell.marks)
                if (mark != 0) appendUtf8(out, mark);
    }
    for (int k = 0; k < cells; ++k) shown_[row - 1][column - 1 + k] = screen.cell(row, column + k);
    const int next = column + cells;
    if (!widthIsSure(cell) && charset_.encoding().utf8)
        atRow_ = atColumn_ = 0;
    else
        atColumn_ = next > terminalColumns_ ? 0 : next;
    return cells;
}

std::string ScreenRenderer::render(const Screen& screen, std::string_view note) {
    bool row25HoldsText = false;
    for (int column = 1; column <= screenColumns && !row25HoldsText; ++column)
        row25HoldsText = !isPlainBlank(screen.cell(screenRows, column));
    const int hidden = terminalRows_ == screenRows - 1 && row25HoldsText ? 1 : 0;
    if (hidden != hiddenRows_) {
        hiddenRows_ = hidden;
        valid_ = false;
    }
    if (note.empty()) return drawCells(screen);
    // The copy with the note is made only while one is shown, and off the
    // stack, which every frame's drawing goes through.
    const auto shown = std::make_unique<Screen>(screen);
    const int row = std::min(screenRows, terminalRows_ + hiddenRows_);
    for (int column = 1; column <= screenColumns; ++column) {
        const auto at = static_cast<std::size_t>(column - 1);
        shown->setCell(row, column, Cell{at < note.size() ? static_cast<char32_t>(note[at]) : U' ', 7, 0});
    }
    std::string out = drawCells(*shown);
    lastScreen_ = nullptr;  // the next frame is compared cell by cell
    return out;
}

std::string ScreenRenderer::drawCells(const Screen& screen) {
    std::string out;
    const int firstRow = 1 + hiddenRows_;
    const int rows = std::min(screenRows, terminalRows_ + hiddenRows_);
    const int columns = std::min(screenColumns, terminalColumns_);
    const bool cellsUnchanged = valid_ && lastScreen_ == &screen && lastCellsVersion_ == screen.cellsVersion();
    lastScreen_ = &screen;
    lastCellsVersion_ = screen.cellsVersion();
    if (!valid_) {
        // A terminal no larger than the model is cleared in its blank colours
        // (7 on 0) at once, where erasing takes them; on a larger one the
        // rest stays in its own, and without that every cell is written.
        pen_ = Pen{};
        if (fitsWithoutClearing() && backColorErase_) {
            writeIn(out, Cell{});
            for (auto& row : shown_) row.fill(Cell{});
        } else {
            out += "\x1b[0m";
            for (auto& row : shown_) row.fill(unknownCell);
        }
        out += "\x1b[H\x1b[2J";
        atRow_ = firstRow;
        atColumn_ = 1;
    }

    for (int row = firstRow; row <= rows && !cellsUnchanged; ++row) {
        for (int column = 1; column <= columns; ++column) {
            const Cell& cell = screen.cell(row, column);
            if (cell == shown_[row - 1][column - 1]) continue;
            // A changed right half is drawn with its character.
            if (cell.isRightHalf() && column > 1 && !screen.cell(row, column - 1).isRightHalf()) {
                drawCell(out, screen, row, column - 1);
                continue;
            }
            // A run of blanks to draw is erased in one sequence, which fills
            // with the current background; one that reaches the end of the
            // terminal's row is erased to its end. An underlined blank shows
            // its line only where it is written.
            int run = 1;
            while (isPlainBlank(cell) && !cell.underline && column + run <= columns) {
                const Cell& next = screen.cell(row, column + run);
                if (!(next == cell) || next == shown_[row - 1][column + run - 1]) break;
                ++run;
            }
            if (run >= eraseRunMinimum && backColorErase_) {
                moveTo(out, screen, row, column);
                writeIn(out, cell);
                const bool toEnd = column + run - 1 == terminalColumns_;
                out += toEnd ? "\x1b[K" : "\x1b[" + std::to_string(run) + "X";
                for (int k = 0; k < run; ++k) shown_[row - 1][column - 1 + k] = cell;
                column += run - 1;  // erasing does not move the cursor
                continue;
            }
            column += drawCell(out, screen, row, column) - 1;
        }
    }
    valid_ = true;

    const bool visible = screen.cursorVisible();
    // A hidden cursor is not placed: where it stands shows nothing.
    if (visible) {
        const int cursorRow = std::clamp(screen.cursorRow(), firstRow, rows);
        const int cursorColumn = std::min({screen.cursorColumn(), screenColumns, terminalColumns_});
        moveTo(out, screen, cursorRow, cursorColumn);
    }
    if (visible != cursorShown_) {
        out += visible ? "\x1b[?25h" : "\x1b[?25l";
        cursorShown_ = visible;
    }
    return out;
}

}  // namespace cadencer
