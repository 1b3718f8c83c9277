#include "terminal/child_terminal.h"

#include <poll.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <optional>

#include "console/glyphs.h"
#include "terminal/ansi_colors.h"
#include "terminal/child_process.h"
#include "terminal/screen_renderer.h"

namespace cadencer {
namespace {

// libvterm 0.1.4 can overflow its stack on larger writes.
constexpr std::size_t feedChunk = 4096;
// While output flows the model is shown at most this often.
constexpr auto showInterval = std::chrono::milliseconds(20);
// After the interpreter's end, what is still coming is read until it pauses this long...
constexpr auto drainQuiet = std::chrono::milliseconds(50);
// ...or for this long at most.
constexpr auto drainLongest = std::chrono::milliseconds(500);
// A command that must end gets each of SIGHUP and SIGTERM this long before the next.
constexpr auto endGrace = std::chrono::milliseconds(1000);

void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// The emulator of the child's terminal, holding the screen model while the child runs.
class Emulator {
public:
    explicit Emulator(int masterFd) : masterFd_(masterFd), vterm_(vterm_new(screenRows, screenColumns)) {
        vterm_set_utf8(vterm_, 1);
        vterm_output_set_callback(vterm_, &Emulator::reply, this);
        screen_ = vterm_obtain_screen(vterm_);
        // A full-screen program (an editor, a pager) gives back the screen it found.
        vterm_screen_enable_altscreen(screen_, 1);
        vterm_screen_reset(screen_, 1);
        for (int index = 0; index < 16; ++index) {
            vterm_color_indexed(&palette_[static_cast<std::size_t>(index)], static_cast<uint8_t>(index));
            vterm_screen_convert_color_to_rgb(screen_, &palette_[static_cast<std::size_t>(index)]);
        }
    }
    ~Emulator() { vterm_free(vterm_); }
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    void feed(std::string_view bytes) {
        while (!bytes.empty()) {
            const std::size_t length = std::min(bytes.size(), feedChunk);
            vterm_input_write(vterm_, bytes.data(), length);
            bytes.remove_prefix(length);
        }
    }

    // libvterm has no call to set a cell: the model is loaded by painting it.
    void load(const Screen& model) {
        std::string paint;
        std::string sgr;
        for (int row = 1; row <= screenRows; ++row) {
            paint += "\x1b[" + std::to_string(row) + ";1H";
            for (int column = 1; column <= screenColumns; ++column) {
                const Cell& cell = model.cell(row, column);
                const std::string cellSgr = sgrOf(cell.foreground, cell.background);
                if (cellSgr != sgr) paint += "\x1b[" + cellSgr + "m";
                sgr = cellSgr;
                appendUtf8(paint, cell.glyph);
            }
        }
        const int column = std::min(model.cursorColumn(), screenColumns);
        paint += "\x1b[0m\x1b[" + std::to_string(model.cursorRow()) + ";" + std::to_string(column) + "H";
        feed(paint);
    }

    void copyInto(Screen& model) {
        for (int row = 1; row <= screenRows; ++row) {
            for (int column = 1; column <= screenColumns; ++column) {
                VTermScreenCell cell{};
                vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
                Cell copied;
                const uint32_t glyph = cell.chars[0];
                copied.glyph = glyph == 0 || glyph == 0xffffffffu ? U' ' : static_cast<char32_t>(glyph);
                copied.foreground = nearest(cell.fg, 7);
                copied.background = nearest(cell.bg, 0);
                if (cell.attrs.reverse) std::swap(copied.foreground, copied.background);
                if (cell.attrs.blink) copied.foreground += 16;
                if (!(model.cell(row, column) == copied)) model.setCell(row, column, copied);
            }
        }
        VTermPos cursor{};
        vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &cursor);
        model.moveCursor(cursor.row + 1, cursor.col + 1);
    }

    // Relays typed bytes to the child. Cursor keys are sent again through
    // the emulator, so that they follow the cursor-key mode the child set
    // (ESC O A rather than ESC [ A for an editor that asked for it).
    void relayKeys(std::string_view bytes) {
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
        vterm_screen_convert_color_to_rgb(screen_, &colour);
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
    VTerm* vterm_;
    VTermScreen* screen_ = nullptr;
    std::array<VTermColor, 16> palette_{};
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

    Emulator emulator(child.master());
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
