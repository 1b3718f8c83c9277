#include "terminal/child_terminal.h"

#include <poll.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <optional>

#include "console/glyphs.h"
#include "terminal/ansi_colors.h"
#include "terminal/child_process.h"
#include "terminal/screen_renderer.h"
#include "terminal/terminal_charset.h"
#include "terminal/write_all.h"

namespace cadencer {
namespace {

// libvterm 0.1.4 can overflow its stack on larger writes.
constexpr std::size_t feedChunk = 4096;
// Plain output held back before it goes to libvterm, at most.
constexpr std::size_t holdLimit = 65536;
// While output flows the model is shown at most this often.
constexpr auto showInterval = std::chrono::milliseconds(20);
// After the interpreter's end, what is still coming is read until it pauses this long...
constexpr auto drainQuiet = std::chrono::milliseconds(50);
// ...or for this long at most.
constexpr auto drainLongest = std::chrono::milliseconds(500);
// A command that must end gets each of SIGHUP and SIGTERM this long before the next.
constexpr auto endGrace = std::chrono::milliseconds(1000);

// The emulator of the child's terminal, holding the screen model while the
// child runs. libvterm's state layer parses the output; the cells are kept
// here, as model cells, in rows that scroll by turning a ring rather than
// by moving every cell of the screen for each new line.
class Emulator {
public:
    Emulator(int masterFd, const TextEncoding& encoding)
        : masterFd_(masterFd), charset_(encoding), vterm_(vterm_new(screenRows, screenColumns)) {
        // Output in an 8-bit character set is decoded before the emulator
        // reads it, so the emulator always reads UTF-8.
        vterm_set_utf8(vterm_, 1);
        vterm_output_set_callback(vterm_, &Emulator::reply, this);
        state_ = vterm_obtain_state(vterm_);
        static const VTermStateCallbacks callbacks = [] {
            VTermStateCallbacks c{};
            c.putglyph = &Emulator::putGlyph;
            c.scrollrect = &Emulator::scrollRect;
            c.moverect = &Emulator::moveRect;
            c.erase = &Emulator::erase;
            c.initpen = &Emulator::initPen;
            c.setpenattr = &Emulator::setPenAttribute;
            c.settermprop = &Emulator::setTermProperty;
            return c;
        }();
        vterm_state_set_callbacks(state_, &callbacks, this);
        vterm_state_reset(state_, 1);
        for (int index = 0; index < 16; ++index) {
            vterm_color_indexed(&palette_[static_cast<std::size_t>(index)], static_cast<uint8_t>(index));
            vterm_state_convert_color_to_rgb(state_, &palette_[static_cast<std::size_t>(index)]);
        }
    }
    ~Emulator() { vterm_free(vterm_); }
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    // Plain text that only scrolls past is held back and, where it cannot
    // show, not parsed at all: see skippable().
    void feed(std::string_view output) {
        std::string decoded;
        std::string_view bytes = output;
        if (!charset_.encoding().readsUtf8()) {
            charset_.decodeOutput(output, decoded);
            bytes = decoded;
        }
        scan(bytes);
        pending_.append(bytes);
        if (!pendingIsPlain_ || pending_.size() >= holdLimit) flush();
    }

    // The model's cells as they are, and its cursor.    // The model's cells as they are, and its cursor.
    void load(const Screen& model) {
        top_ = 0;
        for (int row = 1; row <= screenRows; ++row)
            for (int column = 1; column <= screenColumns; ++column) at(row - 1, column - 1) = model.cell(row, column);
        const int column = std::min(model.cursorColumn(), screenColumns);
        const std::string place = "\x1b[" + std::to_string(model.cursorRow()) + ";" + std::to_string(column) + "H";
        vterm_input_write(vterm_, place.data(), place.size());
    }

    void copyInto(Screen& model) {
        flush();
        for (int row = 1; row <= screenRows; ++row) {
            for (int column = 1; column <= screenColumns; ++column) {
                const Cell& cell = at(row - 1, column - 1);
                if (!(model.cell(row, column) == cell)) model.setCell(row, column, cell);
            }
        }
        VTermPos cursor{};
        vterm_state_get_cursorpos(state_, &cursor);
        model.moveCursor(cursor.row + 1, cursor.col + 1);
    }

    // Relays typed bytes to the child. Cursor keys are sent again through
    // the emulator, so that they follow the cursor-key mode the child set
    // (ESC O A rather than ESC [ A for an editor that asked for it).
    void relayKeys(std::string_view bytes) {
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

private:
    enum class Scanning { Text, Escape, Sequence };

    // Follows the output just far enough to know whether it has set
    // anything but colours, and how far the held-back output is plain from
    // its start: ASCII text, CR, LF, tab, backspace, bell and SGR sequences,
    // read from a plain state. A sequence may go on in the next chunk.
    void scan(std::string_view bytes) {
        bool plain = pending_.empty() ? coloursOnly_ && scanning_ == Scanning::Text : pendingIsPlain_;
        for (std::size_t index = 0; index < bytes.size(); ++index) {
            const auto byte = static_cast<unsigned char>(bytes[index]);
            switch (scanning_) {
            case Scanning::Text:
                if (byte == 0x1b) {
                    scanning_ = Scanning::Escape;
                } else if (byte >= 0x80) {
                    plain = false;  // a character beyond ASCII sets nothing, but a cut must not split one
                } else if (byte < 0x20 && byte != '\r' && byte != '\n' && byte != '\t' && byte != '\b' && byte != '\a') {
                    coloursOnly_ = plain = false;
                }
                break;
            case Scanning::Escape:
                if (byte == '[') {
                    scanning_ = Scanning::Sequence;
                    sequenceIsSgr_ = true;
                } else {
                    coloursOnly_ = plain = false;
                    scanning_ = Scanning::Text;
                }
                break;
            case Scanning::Sequence:
                if (byte >= 0x40 && byte <= 0x7e) {
                    if (!sequenceIsSgr_ || byte != 'm') coloursOnly_ = plain = false;
                    scanning_ = Scanning::Text;
                } else if (!std::isdigit(byte) && byte != ';' && byte != ':') {
                    sequenceIsSgr_ = false;
                }
                break;
            }
            if (plain && scanning_ == Scanning::Text) pendingPlain_ = pending_.size() + index + 1;
        }
        pendingIsPlain_ = plain;
    }

    // Where the held-back output can be cut: after a CR LF with a screen's
    // worth of rows advanced before it and after it, within its plain start.
    // Since the emulator began, nothing but colours was set, so the scroll
    // region is the whole screen, lines wrap and tab stops are every eight
    // columns: the text before the cut scrolls away whole and leaves the
    // cursor in column 1 of the last row, as a CR and a screen of line feeds
    // do, given the same colours. Rows are counted low where unsure: a line
    // feed is one; a line begun after a CR with only text and colours in it
    // adds one for each time it wraps.
    std::size_t skippable() const {
        const std::string_view plain = std::string_view(pending_).substr(0, pendingPlain_);
        struct LineEnd {
            std::size_t after;  // the position after its line feed
            long rows;          // rows advanced up to here
            bool crlf;
        };
        std::vector<LineEnd> ends;
        // The times a line of `written` characters from column 1 wrapped.
        auto wraps = [](bool exact, long written) { return exact && written > 0 ? (written - 1) / screenColumns : 0L; };
        long rows = 0;
        long written = 0;   // characters of the line so far
        bool exact = false;  // whether the line began in column 1 and holds only text and colours
        for (std::size_t at = 0; at < plain.size(); ++at) {
            const char byte = plain[at];
            if (byte == '\x1b') {
                at = plain.find('m', at);  // a whole SGR sequence in the plain start
            } else if (byte == '\n') {
                rows += 1 + wraps(exact, written);
                ends.push_back({at + 1, rows, at > 0 && plain[at - 1] == '\r'});
                // The next line begins in column 1 only where this one was left there.
                exact = exact && written == 0;
                written = 0;
            } else if (byte == '\r') {
                rows += wraps(exact, written);
                written = 0;
                exact = true;
            } else if (byte == '\t' || byte == '\b') {
                exact = false;
            } else if (byte != '\a') {
                ++written;
            }
        }
        const long screen = screenRows;
        for (auto end = ends.rbegin(); end != ends.rend(); ++end) {
            if (end->rows < screen) break;
            if (end->crlf && rows - end->rows >= screen) return end->after;
        }
        return 0;
    }

    void flush() {
        if (pending_.empty()) return;
        std::string_view bytes = pending_;
        if (const std::size_t cut = skippable(); cut > 0) {
            // The colours the skipped text leaves set: its SGR sequences from
            // the last one that resets them all.
            std::string instead = "\r";
            const std::string_view skipped = bytes.substr(0, cut);
            std::size_t from = skipped.find('\x1b');
            for (std::size_t at = from; at != std::string_view::npos; at = skipped.find('\x1b', at + 1)) {
                const std::string_view parameters = skipped.substr(at + 2);
                if (parameters.starts_with("m") || parameters.starts_with("0m") || parameters.starts_with("0;") ||
                    parameters.starts_with(";"))
                    from = at;
            }
            for (std::size_t at = from; at != std::string_view::npos; at = skipped.find('\x1b', at + 1)) {
                const std::size_t end = skipped.find('m', at);
                instead.append(skipped.substr(at, end + 1 - at));
            }
            instead.append(screenRows, '\n');
            feedEmulator(instead);
            bytes.remove_prefix(cut);
        }
        feedEmulator(bytes);
        pending_.clear();
        pendingPlain_ = 0;
        pendingIsPlain_ = false;
    }

    void feedEmulator(std::string_view bytes) {
        while (!bytes.empty()) {
            const std::size_t length = std::min(bytes.size(), feedChunk);
            vterm_input_write(vterm_, bytes.data(), length);
            bytes.remove_prefix(length);
        }
    }

    // Rows and columns from 0; row 0 is the top of the screen.
    std::array<Cell, screenColumns>& rowAt(int row) {
        const int index = top_ + row;
        return rows_[static_cast<std::size_t>(index < screenRows ? index : index - screenRows)];
    }
    Cell& at(int row, int column) { return rowAt(row)[static_cast<std::size_t>(column)]; }

    // Blanks what would be left of a wide character that a glyph at the
    // column is about to cover one half of.
    static void splitWide(std::array<Cell, screenColumns>& cells, std::size_t column) {
        if (cells[column].isRightHalf() && column > 0) cells[column - 1] = blankIn(cells[column - 1]);
        if (column + 1 < cells.size() && cells[column + 1].isRightHalf()) cells[column + 1] = blankIn(cells[column + 1]);
    }
    static Cell blankIn(const Cell& cell) { return Cell{U' ', cell.foreground, cell.background}; }

    static int putGlyph(VTermGlyphInfo* info, VTermPos position, void* user) {
        auto* self = static_cast<Emulator*>(user);
        auto& cells = self->rowAt(position.row);
        const auto column = static_cast<std::size_t>(position.col);
        const bool wide = info->width == 2 && column + 1 < cells.size();
        splitWide(cells, column);
        if (wide) splitWide(cells, column + 1);
        Cell& cell = cells[column];
        cell.glyph = info->chars[0] == 0 ? U' ' : static_cast<char32_t>(info->chars[0]);
        cell.foreground = self->penForeground_;
        cell.background = self->penBackground_;
        cell.marks = {};
        for (std::size_t k = 0; k < cell.marks.size() && info->chars[k + 1] != 0; ++k)
            cell.marks[k] = static_cast<char32_t>(info->chars[k + 1]);
        if (wide) cells[column + 1] = Cell{rightHalf, cell.foreground, cell.background};
        return 1;
    }

    // Whole lines of the whole screen turn the ring; anything else is left
    // to libvterm, which moves and erases through the two calls below.
    static int scrollRect(VTermRect rect, int downward, int rightward, void* user) {
        auto* self = static_cast<Emulator*>(user);
        const bool wholeScreen = rect.start_row == 0 && rect.end_row == screenRows && rect.start_col == 0 &&
                                 rect.end_col == screenColumns;
        if (!wholeScreen || rightward != 0 || downward == 0 || std::abs(downward) >= screenRows) return 0;
        self->top_ = (self->top_ + downward + screenRows) % screenRows;
        const VTermRect vacated = downward > 0 ? VTermRect{screenRows - downward, screenRows, 0, screenColumns}
                                               : VTermRect{0, -downward, 0, screenColumns};
        erase(vacated, 0, user);
        return 1;
    }

    static int moveRect(VTermRect destination, VTermRect source, void* user) {
        auto* self = static_cast<Emulator*>(user);
        const int height = source.end_row - source.start_row;
        const int width = source.end_col - source.start_col;
        const bool upward = destination.start_row <= source.start_row;
        for (int k = 0; k < height; ++k) {
            const int offset = upward ? k : height - 1 - k;
            auto& from = self->rowAt(source.start_row + offset);
            auto& to = self->rowAt(destination.start_row + offset);
            const auto first = from.begin() + source.start_col;
            if (&from != &to || destination.start_col <= source.start_col)
                std::copy(first, first + width, to.begin() + destination.start_col);
            else
                std::copy_backward(first, first + width, to.begin() + destination.start_col + width);
        }
        return 1;
    }

    // Erased cells take the pen's colours, without its reverse or blink.
    static int erase(VTermRect rect, int, void* user) {
        auto* self = static_cast<Emulator*>(user);
        const Cell blank{U' ', self->eraseForeground_, self->eraseBackground_};
        for (int row = rect.start_row; row < rect.end_row; ++row) {
            auto& cells = self->rowAt(row);
            std::fill(cells.begin() + rect.start_col, cells.begin() + rect.end_col, blank);
        }
        return 1;
    }

    // A full-screen program (an editor, a pager) gives back the screen it
    // found: its own starts blank, and the one before comes back after it.
    static int setTermProperty(VTermProp property, VTermValue* value, void* user) {
        auto* self = static_cast<Emulator*>(user);
        if (property != VTERM_PROP_ALTSCREEN || (value->boolean != 0) == self->onAlternateScreen_) return 1;
        self->onAlternateScreen_ = value->boolean != 0;
        if (self->onAlternateScreen_) {
            for (int row = 0; row < screenRows; ++row) self->savedRows_[static_cast<std::size_t>(row)] = self->rowAt(row);
            for (auto& cells : self->rows_) cells.fill(Cell{});
        } else {
            self->rows_ = self->savedRows_;
        }
        self->top_ = 0;
        return 1;
    }

    static int initPen(void* user) {
        auto* self = static_cast<Emulator*>(user);
        self->foreground_ = 7;
        self->background_ = 0;
        self->reverse_ = self->blink_ = false;
        self->updatePen();
        return 1;
    }

    static int setPenAttribute(VTermAttr attribute, VTermValue* value, void* user) {
        auto* self = static_cast<Emulator*>(user);
        switch (attribute) {
        case VTERM_ATTR_FOREGROUND: self->foreground_ = self->nearest(value->color, 7); break;
        case VTERM_ATTR_BACKGROUND: self->background_ = self->nearest(value->color, 0); break;
        case VTERM_ATTR_REVERSE: self->reverse_ = value->boolean != 0; break;
        case VTERM_ATTR_BLINK: self->blink_ = value->boolean != 0; break;
        default: return 1;
        }
        self->updatePen();
        return 1;
    }

    void updatePen() {
        eraseForeground_ = foreground_;
        eraseBackground_ = background_;
        penForeground_ = reverse_ ? background_ : foreground_;
        penBackground_ = reverse_ ? foreground_ : background_;
        if (blink_) penForeground_ += 16;
    }

    static std::optional<VTermKey> cursorKeyOf(char final) {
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

    static void reply(const char* bytes, std::size_t length, void* user) {
        writeAll(static_cast<Emulator*>(user)->masterFd_, std::string_view(bytes, length));
    }

    // One of the 16 colours, as a PC colour number: indexed ones directly,
    // defaults as given, others the nearest by their RGB values.
    int nearest(VTermColor colour, int fallback) {
        if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return fallback;
        if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16) return swapPcAndAnsiColor(colour.indexed.idx);
        vterm_state_convert_color_to_rgb(state_, &colour);
        int best = fallback;
        long bestDistance = -1;
        for (int index = 0; index < 16; ++index) {
            const VTermColor& entry = palette_[static_cast<std::size_t>(index)];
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

    int masterFd_;
    TerminalCharset charset_;
    // Output not yet given to libvterm, the length of its plain start, and
    // whether all of it is plain so far (it may end inside a sequence).
    std::string pending_;
    std::size_t pendingPlain_ = 0;
    bool pendingIsPlain_ = false;
    Scanning scanning_ = Scanning::Text;
    bool sequenceIsSgr_ = true;
    bool coloursOnly_ = true;  // no control or sequence but SGR since the emulator began
    VTerm* vterm_;
    VTermState* state_ = nullptr;
    std::array<VTermColor, 16> palette_{};
    std::array<std::array<Cell, screenColumns>, screenRows> rows_{};
    int top_ = 0;  // the ring's index of the screen's top row
    bool onAlternateScreen_ = false;
    std::array<std::array<Cell, screenColumns>, screenRows> savedRows_{};  // the screen under the alternate one
    // The pen as PC colours: as set, and as written (reverse and blink applied).
    int foreground_ = 7;
    int background_ = 0;
    bool reverse_ = false;
    bool blink_ = false;
    int penForeground_ = 7;
    int penBackground_ = 0;
    int eraseForeground_ = 7;
    int eraseBackground_ = 0;
};

using Clock = std::chrono::steady_clock;

int timeoutUntil(Clock::time_point deadline) {
    if (deadline == Clock::time_point::max()) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 1'000'000));
}

enum class Read { Data, Nothing, Closed };

// Reads what is there from a descriptor that poll reported.
Read readFrom(int fd, char* buffer, std::size_t size, ssize_t& got) {
    got = ::read(fd, buffer, size);
    if (got > 0) return Read::Data;
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return Read::Nothing;
    return Read::Closed;  // end of file, or EIO once every holder of the other side is gone
}

}  // namespace

int runOnChildTerminal(const std::string& program, const std::string& commandLine, Screen& screen,
                       const TypeAhead& typeAhead, const ChildSession& session) {
    std::string keys;
    for (const std::string& key : typeAhead) keys += key;
    ChildProcess child;
    if (const int failure = child.start(program, commandLine, session.directory, keys, screenRows, screenColumns); failure != 0)
        return failure;

    Emulator emulator(child.master(), session.encoding);
    emulator.load(screen);

    bool watchOutput = true;
    bool watchKeyboard = session.keyboardFd >= 0;
    bool unshown = false;
    auto lastShown = Clock::now() - showInterval;
    auto showNow = [&] {
        emulator.copyInto(screen);
        if (session.show) session.show(screen);
        lastShown = Clock::now();
        unshown = false;
    };
    char buffer[feedChunk];
    // Output is fed at once and shown at most every showInterval; with
    // nothing to show the wait has no deadline.
    auto takeOutput = [&] {
        ssize_t got = 0;
        switch (readFrom(child.master(), buffer, sizeof buffer, got)) {
        case Read::Data:
            emulator.feed(std::string_view(buffer, static_cast<std::size_t>(got)));
            unshown = true;
            return true;
        case Read::Nothing:
            return false;
        case Read::Closed:
            watchOutput = false;  // the pty reports a hang-up for good: stop watching it
            return false;
        }
        return false;
    };

    bool mustEnd = false;
    while (!mustEnd) {
        Clock::time_point deadline = Clock::time_point::max();
        if (unshown) deadline = lastShown + showInterval;
        if (child.endedFd() < 0) deadline = std::min(deadline, Clock::now() + std::chrono::milliseconds(50));
        std::array<pollfd, 4> fds{{{watchOutput ? child.master() : -1, POLLIN, 0},
                                   {watchKeyboard ? session.keyboardFd : -1, POLLIN, 0},
                                   {session.wakeFd, POLLIN, 0},
                                   {child.endedFd(), POLLIN, 0}}};
        if (::poll(fds.data(), fds.size(), timeoutUntil(deadline)) < 0 && errno != EINTR) break;
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) takeOutput();
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t got = 0;
            switch (readFrom(session.keyboardFd, buffer, sizeof buffer, got)) {
            case Read::Data:
                emulator.relayKeys(std::string_view(buffer, static_cast<std::size_t>(got)));
                break;
            case Read::Nothing:
                break;
            case Read::Closed:
                // Our own terminal is gone: the command ends as for a hang-up.
                watchKeyboard = false;
                mustEnd = true;
                break;
            }
        }
        if (fds[2].revents & POLLIN) {
            switch (session.onWake ? session.onWake() : ChildSession::Wake::Nothing) {
            case ChildSession::Wake::Nothing:
                break;
            case ChildSession::Wake::Redraw:
                showNow();
                break;
            case ChildSession::Wake::End:
                mustEnd = true;
                break;
            }
        }
        if (unshown && Clock::now() >= lastShown + showInterval) showNow();
        if (child.hasEnded()) break;
    }
    if (mustEnd) child.end(endGrace);

    // What the interpreter wrote just before it ended; once every holder of
    // the other side is gone, the read fails instead of waiting.
    const auto drainEnd = Clock::now() + drainLongest;
    while (watchOutput && Clock::now() < drainEnd) {
        pollfd output{child.master(), POLLIN, 0};
        const int ready = ::poll(&output, 1, timeoutUntil(std::min(drainEnd, Clock::now() + drainQuiet)));
        if (ready == 0) break;
        if (ready > 0) takeOutput();
    }
    showNow();
    return 0;
}

}  // namespace cadencer
