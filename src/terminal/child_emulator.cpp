// The command's terminal: libvterm's callbacks write into the ring of cells,
// and what the guard and the hold pass is written to libvterm.
#include "terminal/child_emulator.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "terminal/ansi_colors.h"
#include "terminal/write_all.h"
#include "text/utf8.h"

namespace cadencer {
namespace {

// libvterm 0.1.4 can overflow its stack on larger writes.
constexpr std::size_t feedChunk = 4096;
// Runs shorter than this are left to libvterm: the cursor's move costs it as much.
constexpr std::size_t shortestRun = 4;

}  // namespace

ChildEmulator::ChildEmulator(int masterFd, const TextEncoding& encoding)
    : masterFd_(masterFd), charset_(encoding), vterm_(vterm_new(screenRows, screenColumns)) {
    // Output in an 8-bit character set is decoded before the emulator
    // reads it, so the emulator always reads UTF-8.
    vterm_set_utf8(vterm_, 1);
    vterm_output_set_callback(vterm_, &ChildEmulator::reply, this);
    state_ = vterm_obtain_state(vterm_);
    static const VTermStateCallbacks callbacks = [] {
        VTermStateCallbacks c{};
        c.putglyph = &ChildEmulator::putGlyph;
        c.scrollrect = &ChildEmulator::scrollRect;
        c.moverect = &ChildEmulator::moveRect;
        c.erase = &ChildEmulator::erase;
        c.initpen = &ChildEmulator::initPen;
        c.setpenattr = &ChildEmulator::setPenAttribute;
        c.settermprop = &ChildEmulator::setTermProperty;
        c.setlineinfo = &ChildEmulator::setLineInfo;
        return c;
    }();
    vterm_state_set_callbacks(state_, &callbacks, this);
    vterm_state_reset(state_, 1);
    palette_ = paletteOf(state_);
}

ChildEmulator::~ChildEmulator() { vterm_free(vterm_); }

void ChildEmulator::load(const Screen& model) {
    leaveLane();
    top_ = 0;
    for (int row = 1; row <= screenRows; ++row)
        for (int column = 1; column <= screenColumns; ++column) at(row - 1, column - 1) = model.cell(row, column);
    const int column = std::min(model.cursorColumn(), screenColumns);
    const std::string place = "\x1b[" + std::to_string(model.cursorRow()) + ";" + std::to_string(column) + "H";
    vterm_input_write(vterm_, place.data(), place.size());
}

void ChildEmulator::copyInto(Screen& model) {
    flush();
    for (int row = 1; row <= screenRows; ++row) {
        for (int column = 1; column <= screenColumns; ++column) {
            const Cell& cell = at(row - 1, column - 1);
            if (!(model.cell(row, column) == cell)) model.setCell(row, column, cell);
        }
    }
    const VTermPos at = cursor();
    model.moveCursor(at.row + 1, at.col + 1);
}

void ChildEmulator::relayKeys(std::string_view bytes) {
    flush();
    while (!bytes.empty()) {
        if (bytes.size() >= 3 && bytes[0] == '\x1b' && (bytes[1] == '[' || bytes[1] == 'O')) {
            if (const auto key = cursorKeyOf(bytes[2])) {
                vterm_keyboard_key(vterm_, *key, VTERM_MOD_NONE);
                bytes.remove_prefix(3);
                continue;
            }
        }
        const std::size_t next = std::min(bytes.find('\x1b', 1), bytes.size());
        writeAll(masterFd_, bytes.substr(0, next));
        bytes.remove_prefix(next);
    }
}

void ChildEmulator::feedEmulator(std::string_view bytes) {
    if (marksContinue_) {
        marksContinue_ = false;
        leaveLane();
        pending_ = rewrittenGlyph();
    }
    for (std::size_t at = 0; at < bytes.size();) {
        const TextRuns::Run run = runs_.next(bytes, at, lane_.on ? 1 : shortestRun, lane_.on);
        if (run.start > at) {
            leaveLane();
            pending_.append(bytes.substr(at, run.start - at));
        }
        if (run.end > run.start) take(run, bytes.substr(run.start, run.end - run.start));
        at = run.end;
    }
    writePending();
}

void ChildEmulator::take(const TextRuns::Run& run, std::string_view bytes) {
    switch (run.final) {
    case 0:
        if (putInLane(bytes)) return;
        leaveLane();
        putText(bytes);
        return;
    case 'H':
    case 'f':
        if (moveInLane()) return;
        break;
    case 'K':
        if (!lane_.on) break;
        eraseInLane();
        return;
    default:
        if (lane_.on && penInLane(bytes)) return;
        break;
    }
    leaveLane();
    pending_.append(bytes);
}

void ChildEmulator::writePending() {
    for (std::string_view bytes = pending_; !bytes.empty();) {
        const std::size_t length = endOfWrite(bytes, feedChunk);
        vterm_input_write(vterm_, bytes.data(), length);
        bytes.remove_prefix(length);
    }
    pending_.clear();
}

void ChildEmulator::putText(std::string_view text) {
    bool waited = false;  // whether the last character libvterm printed stayed at the last column
    while (!text.empty() && runs_.plain()) {
        const auto printed = static_cast<unsigned char>(text[0]);
        pending_ += text[0];
        text.remove_prefix(1);
        if (text.size() < shortestRun) break;
        writePending();
        VTermPos cursor{};
        vterm_state_get_cursorpos(state_, &cursor);
        // libvterm printed the character itself, in one cell on a row of single width.
        if (lastGlyph_[0] != printed || lastGlyph_[1] != 0 || lastGlyphWidth_ != 1 || cursor.row != lastGlyphAt_.row ||
            vterm_state_get_lineinfo(state_, cursor.row)->doublewidth)
            break;
        if (cursor.col != lastGlyphAt_.col + 1) {
            // At the last column: the next character wraps, or without
            // autowrap stays there too.
            if (waited) break;
            waited = true;
            continue;
        }
        waited = false;
        // Up to the cell before the last column; the last goes to libvterm.
        const std::size_t direct = std::min<std::size_t>(text.size() - 1, screenColumns - 1 - cursor.col);
        if (direct == 0) continue;
        putAscii(cursor.row, static_cast<std::size_t>(cursor.col), text.substr(0, direct));
        // direct is at most 79: one digit or two.
        pending_ += "\x1b[";
        if (direct >= 10) pending_ += static_cast<char>('0' + direct / 10);
        pending_ += static_cast<char>('0' + direct % 10);
        pending_ += 'C';
        text.remove_prefix(direct);
    }
    pending_.append(text);
}

VTermPos ChildEmulator::cursor() const {
    if (lane_.on) return lane_.cursor;
    VTermPos at{};
    vterm_state_get_cursorpos(state_, &at);
    return at;
}

// CUP as libvterm 0.1 to 0.3 take it without origin mode: row and column
// from 1, a 0 or none as 1, kept on the screen.
bool ChildEmulator::moveInLane() {
    if (runs_.origin()) return false;
    // Whatever waits for libvterm may make the row one of double width.
    if (!lane_.on) writePending();
    const int row = std::clamp(runs_.parameter(0, 1) - 1, 0, screenRows - 1);
    if (vterm_state_get_lineinfo(state_, row)->doublewidth) return false;
    if (!lane_.on) {
        lane_ = Lane{};
        lane_.on = true;
    }
    lane_.cursor = VTermPos{row, std::clamp(runs_.parameter(1, 1) - 1, 0, screenColumns - 1)};
    return true;
}

// EL 0 (or none), 1 and 2; libvterm does nothing for any other.
void ChildEmulator::eraseInLane() {
    const int row = lane_.cursor.row;
    const int column = lane_.cursor.col;
    switch (runs_.parameter(0, 0)) {
    case 0: ChildEmulator::erase(VTermRect{row, row + 1, column, screenColumns}, 0, this); break;
    case 1: ChildEmulator::erase(VTermRect{row, row + 1, 0, column + 1}, 0, this); break;
    case 2: ChildEmulator::erase(VTermRect{row, row + 1, 0, screenColumns}, 0, this); break;
    default: break;
    }
}

// SGR as libvterm sets the pen attributes the model keeps; the rest of its
// attributes are libvterm's own, set when it is given the sequences.
bool ChildEmulator::penInLane(std::string_view bytes) {
    const std::size_t count = runs_.count();
    for (std::size_t k = 0; k < count; ++k)
        if (const int code = runs_.parameter(k, 0); code == 38 || code == 48) return false;
    if (runs_.parameter(0, 0) == 0)
        lane_.pen.assign(bytes);
    else
        lane_.pen.append(bytes);
    for (std::size_t k = 0; k < count; ++k) {
        const int code = runs_.parameter(k, 0);
        if (code == 0) {
            resetPen();
        } else if (code == 1 || code == 22) {
            bold_ = code == 1;
        } else if (code == 4 || code == 21 || code == 24) {
            underline_ = code != 24;
        } else if (code == 5 || code == 25) {
            blink_ = code == 5;
        } else if (code == 7 || code == 27) {
            reverse_ = code == 7;
        } else if (code >= 30 && code <= 37) {
            foreground_ = swapPcAndAnsiColor(code - 30);
        } else if (code == 39) {
            foreground_ = 7;
        } else if (code >= 40 && code <= 47) {
            background_ = swapPcAndAnsiColor(code - 40);
        } else if (code == 49) {
            background_ = 0;
        } else if (code >= 90 && code <= 97) {
            foreground_ = swapPcAndAnsiColor(code - 90 + 8);
        } else if (code >= 100 && code <= 107) {
            background_ = swapPcAndAnsiColor(code - 100 + 8);
        }
    }
    updatePen();
    // A program that sets colour after colour and never resets them: given
    // to libvterm now, where the cursor it has does not matter.
    if (lane_.pen.size() > 1024) {
        vterm_input_write(vterm_, lane_.pen.data(), lane_.pen.size());
        lane_.pen.clear();
    }
    return true;
}

bool ChildEmulator::putInLane(std::string_view text) {
    if (!lane_.on || !runs_.plain()) return false;
    const auto first = static_cast<std::size_t>(lane_.cursor.col);
    // At the last column the cursor waits for a wrap: libvterm's to keep.
    if (first + text.size() >= screenColumns) return false;
    putAscii(lane_.cursor.row, first, text);
    const std::size_t last = first + text.size() - 1;
    lane_.printed = true;
    lane_.last = VTermPos{lane_.cursor.row, static_cast<int>(last)};
    lane_.lastCharacter = text.back();
    lane_.cursor.col = static_cast<int>(last + 1);
    lastGlyphAt_ = lane_.last;
    lastGlyphWidth_ = 1;
    lastGlyph_.fill(0);
    lastGlyph_[0] = static_cast<unsigned char>(text.back());
    return true;
}

void ChildEmulator::leaveLane() {
    if (!lane_.on) return;
    lane_.on = false;
    std::string sync;
    const auto appendMove = [&sync](VTermPos to) {
        sync += "\x1b[" + std::to_string(to.row + 1) + ";" + std::to_string(to.col + 1) + "H";
    };
    Cell kept{};
    if (lane_.printed) {
        kept = at(lane_.last.row, lane_.last.col);
        appendMove(lane_.last);
        sync += lane_.lastCharacter;
    }
    appendMove(lane_.cursor);
    sync += lane_.pen;
    vterm_input_write(vterm_, sync.data(), sync.size());
    if (lane_.printed) at(lane_.last.row, lane_.last.col) = kept;
}

// Where the cursor still stands on the last glyph (which then takes the
// row's last columns), a step back and forth that leaves its wait for the
// next character, and the glyph again; elsewhere nothing. The steps are a
// backspace and a tab, which no margin stops (a cursor move in origin mode
// would stop at the right margin, and libvterm's text runs past it): back
// and on to the last column for a glyph of one column, on to it and back
// for a wider one.
std::string ChildEmulator::rewrittenGlyph() {
    const VTermPos at = cursor();
    if (lastGlyphWidth_ <= 0 || at.row != lastGlyphAt_.row || at.col != lastGlyphAt_.col) return {};
    std::string again = lastGlyphWidth_ == 1 ? "\b\t" : "\t" + std::string(static_cast<std::size_t>(lastGlyphWidth_ - 1), '\b');
    for (const uint32_t character : lastGlyph_) {
        if (character == 0) break;
        appendUtf8(again, static_cast<char32_t>(character));
    }
    return again;
}

void ChildEmulator::putAscii(int row, std::size_t first, std::string_view text) {
    auto& cells = rowAt(row);
    splitWide(cells, first, first + text.size() - 1);
    Cell cell{U' ', penForeground_, penBackground_, underline_};
    for (std::size_t k = 0; k < text.size(); ++k) {
        cell.glyph = static_cast<unsigned char>(text[k]);
        std::memcpy(&cells[first + k], &cell, sizeof cell);  // whole, as in erase
    }
}

void ChildEmulator::splitWide(std::array<Cell, screenColumns>& cells, std::size_t first, std::size_t last) {
    if (first > 0 && cells[first].isRightHalf()) cells[first - 1] = blankIn(cells[first - 1]);
    if (last + 1 < cells.size() && cells[last + 1].isRightHalf()) cells[last + 1] = blankIn(cells[last + 1]);
}

int ChildEmulator::putGlyph(VTermGlyphInfo* info, VTermPos position, void* user) {
    // libvterm gives a C1 control a width of -1, and the glyph after it a column of -1.
    if (position.row < 0 || position.row >= screenRows || position.col < 0 || position.col >= screenColumns) return 1;
    auto* self = static_cast<ChildEmulator*>(user);
    self->lastGlyphAt_ = position;
    self->lastGlyphWidth_ = info->width;
    self->lastGlyph_.fill(0);
    for (std::size_t k = 0; k + 1 < self->lastGlyph_.size() && info->chars[k] != 0; ++k)
        self->lastGlyph_[k] = info->chars[k];
    auto& cells = self->rowAt(position.row);
    const auto column = static_cast<std::size_t>(position.col);
    // A wide character takes two cells where two are left; a mark that
    // libvterm counts as wide adds blank cells after them.
    const std::size_t covered = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(info->width, 1)), 1,
                                                        cells.size() - column);
    splitWide(cells, column, column + covered - 1);
    Cell& cell = cells[column];
    cell.glyph = info->chars[0] == 0 ? U' ' : static_cast<char32_t>(info->chars[0]);
    cell.foreground = self->penForeground_;
    cell.background = self->penBackground_;
    cell.underline = self->underline_;
    cell.marks = {};
    for (std::size_t k = 0; k < cell.marks.size() && info->chars[k + 1] != 0; ++k)
        cell.marks[k] = static_cast<char32_t>(info->chars[k + 1]);
    if (covered >= 2) cells[column + 1] = Cell{rightHalf, cell.foreground, cell.background, cell.underline};
    for (std::size_t k = 2; k < covered; ++k) cells[column + k] = Cell{U' ', cell.foreground, cell.background};
    return 1;
}

bool ChildEmulator::onScreen(VTermRect rect) {
    return rect.start_row >= 0 && rect.start_row <= rect.end_row && rect.end_row <= screenRows && rect.start_col >= 0 &&
           rect.start_col <= rect.end_col && rect.end_col <= screenColumns;
}

int ChildEmulator::scrollRect(VTermRect rect, int downward, int rightward, void* user) {
    auto* self = static_cast<ChildEmulator*>(user);
    const bool wholeScreen = rect.start_row == 0 && rect.end_row == screenRows && rect.start_col == 0 &&
                             rect.end_col == screenColumns;
    if (!wholeScreen || rightward != 0 || downward == 0 || std::abs(downward) >= screenRows) return 0;
    self->top_ = (self->top_ + downward + screenRows) % screenRows;
    const VTermRect vacated = downward > 0 ? VTermRect{screenRows - downward, screenRows, 0, screenColumns}
                                           : VTermRect{0, -downward, 0, screenColumns};
    erase(vacated, 0, user);
    return 1;
}

int ChildEmulator::moveRect(VTermRect destination, VTermRect source, void* user) {
    auto* self = static_cast<ChildEmulator*>(user);
    const bool sameSize = source.end_row - source.start_row == destination.end_row - destination.start_row &&
                          source.end_col - source.start_col == destination.end_col - destination.start_col;
    if (!onScreen(destination) || !onScreen(source) || !sameSize) return 1;
    const int height = source.end_row - source.start_row;
    const int width = source.end_col - source.start_col;
    const bool upward = destination.start_row <= source.start_row;
    for (int k = 0; k < height; ++k) {
        const int offset = upward ? k : height - 1 - k;
        auto& from = self->rowAt(source.start_row + offset);
        auto& to = self->rowAt(destination.start_row + offset);
        if (width == 0) continue;
        const auto first = from.begin() + source.start_col;
        // A wide character the move cuts in two, at either edge of either
        // rectangle, leaves a blank where its other half was.
        const auto start = static_cast<std::size_t>(destination.start_col);
        const auto last = static_cast<std::size_t>(destination.end_col - 1);
        const bool cutAtEnd =
            source.end_col < screenColumns && from[static_cast<std::size_t>(source.end_col)].isRightHalf();
        const bool leftOuter = start > 0 && to[start].isRightHalf();
        const bool rightOuter = last + 1 < to.size() && to[last + 1].isRightHalf();
        if (&from != &to || destination.start_col <= source.start_col)
            std::copy(first, first + width, to.begin() + destination.start_col);
        else
            std::copy_backward(first, first + width, to.begin() + destination.start_col + width);
        if (leftOuter) to[start - 1] = blankIn(to[start - 1]);
        if (rightOuter) to[last + 1] = blankIn(to[last + 1]);
        if (to[start].isRightHalf()) to[start] = blankIn(to[start]);
        if (cutAtEnd) to[last] = blankIn(to[last]);
    }
    return 1;
}

int ChildEmulator::erase(VTermRect rect, int, void* user) {
    auto* self = static_cast<ChildEmulator*>(user);
    if (!onScreen(rect)) return 1;
    const Cell blank{U' ', self->eraseForeground_, self->eraseBackground_};
    for (int row = rect.start_row; row < rect.end_row && rect.start_col < rect.end_col; ++row) {
        auto& cells = self->rowAt(row);
        splitWide(cells, static_cast<std::size_t>(rect.start_col), static_cast<std::size_t>(rect.end_col - 1));
        // Copied whole rather than field by field, which the bit fields would make it.
        for (int column = rect.start_col; column < rect.end_col; ++column)
            std::memcpy(&cells[static_cast<std::size_t>(column)], &blank, sizeof blank);
    }
    return 1;
}

int ChildEmulator::setTermProperty(VTermProp property, VTermValue* value, void* user) {
    auto* self = static_cast<ChildEmulator*>(user);
    if (property != VTERM_PROP_ALTSCREEN || (value->boolean != 0) == self->onAlternateScreen_) return 1;
    self->onAlternateScreen_ = value->boolean != 0;
    if (self->onAlternateScreen_) {
        if (!self->savedRows_) self->savedRows_ = std::make_unique<Rows>();
        for (int row = 0; row < screenRows; ++row) (*self->savedRows_)[static_cast<std::size_t>(row)] = self->rowAt(row);
        for (auto& cells : self->rows_) cells.fill(Cell{});
    } else {
        self->rows_ = *self->savedRows_;
    }
    self->top_ = 0;
    return 1;
}

int ChildEmulator::setLineInfo(int row, const VTermLineInfo* now, const VTermLineInfo* before, void* user) {
    const bool changed = now->doublewidth != before->doublewidth || now->doubleheight != before->doubleheight;
    if (now->doublewidth && changed) erase(VTermRect{row, row + 1, screenColumns / 2, screenColumns}, 0, user);
    return 1;
}

int ChildEmulator::initPen(void* user) {
    auto* self = static_cast<ChildEmulator*>(user);
    self->resetPen();
    self->updatePen();
    return 1;
}

void ChildEmulator::resetPen() {
    foreground_ = 7;
    background_ = 0;
    reverse_ = blink_ = bold_ = underline_ = false;
}

int ChildEmulator::setPenAttribute(VTermAttr attribute, VTermValue* value, void* user) {
    auto* self = static_cast<ChildEmulator*>(user);
    switch (attribute) {
    case VTERM_ATTR_FOREGROUND: self->foreground_ = self->nearest(value->color, 7); break;
    case VTERM_ATTR_BACKGROUND: self->background_ = self->nearest(value->color, 0); break;
    case VTERM_ATTR_REVERSE: self->reverse_ = value->boolean != 0; break;
    case VTERM_ATTR_BLINK: self->blink_ = value->boolean != 0; break;
    case VTERM_ATTR_BOLD: self->bold_ = value->boolean != 0; break;
    case VTERM_ATTR_UNDERLINE: self->underline_ = value->number != 0; break;
    default: return 1;
    }
    self->updatePen();
    return 1;
}

void ChildEmulator::updatePen() {
    const int foreground = bold_ && foreground_ < 8 ? foreground_ + 8 : foreground_;
    eraseForeground_ = foreground_;
    eraseBackground_ = background_;
    penForeground_ = reverse_ ? background_ : foreground;
    penBackground_ = reverse_ ? foreground : background_;
    if (blink_) penForeground_ += 16;
}

std::optional<VTermKey> ChildEmulator::cursorKeyOf(char final) {
    switch (final) {
    case 'A': return VTERM_KEY_UP;
    case 'B': return VTERM_KEY_DOWN;
    case 'C': return VTERM_KEY_RIGHT;
    case 'D': return VTERM_KEY_LEFT;
    case 'H': return VTERM_KEY_HOME;
    case 'F': return VTERM_KEY_END;
    default: return std::nullopt;
    }
}

void ChildEmulator::reply(const char* bytes, std::size_t length, void* user) {
    writeAll(static_cast<ChildEmulator*>(user)->masterFd_, std::string_view(bytes, length));
}

int ChildEmulator::nearest(VTermColor colour, int fallback) {
    return nearestPcColour(colour, fallback, palette_, state_);
}

ChildEmulator::Palette ChildEmulator::paletteOf(VTermState* state) {
    Palette palette{};
    for (int index = 0; index < 16; ++index) {
        vterm_color_indexed(&palette[static_cast<std::size_t>(index)], static_cast<uint8_t>(index));
        vterm_state_convert_color_to_rgb(state, &palette[static_cast<std::size_t>(index)]);
    }
    return palette;
}

int ChildEmulator::nearestPcColour(VTermColor colour, int fallback, const Palette& palette, VTermState* state) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return fallback;
    if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16) return swapPcAndAnsiColor(colour.indexed.idx);
    vterm_state_convert_color_to_rgb(state, &colour);
    int best = fallback;
    long bestDistance = -1;
    for (int index = 0; index < 16; ++index) {
        const VTermColor& entry = palette[static_cast<std::size_t>(index)];
        const long red = colour.rgb.red - entry.rgb.red;
        const long green = colour.rgb.green - entry.rgb.green;
        const long blue = colour.rgb.blue - entry.rgb.blue;
        const long distance = red * red + green * green + blue * blue;
        if (bestDistance < 0 || distance < bestDistance) {
            best = index;
            bestDistance = distance;
        }
    }
    return swapPcAndAnsiColor(best);
}

}  // namespace cadencer
