#include "terminal/child_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <vector>

#include "console/glyphs.h"
#include "posix/system_errors.h"
#include "terminal/ansi_colors.h"
#include "terminal/screen_renderer.h"

namespace cadencer {
namespace {

// libvterm 0.1.4 can overflow its stack on larger writes.
constexpr std::size_t feedChunk = 4096;
constexpr auto showInterval = std::chrono::milliseconds(20);
constexpr auto drainQuiet = std::chrono::milliseconds(50);
constexpr auto drainLongest = std::chrono::milliseconds(500);

int startFailure(int errnoValue) {
    return errorNumberOf(errnoValue, Failing::StartInterpreter);
}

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

[[noreturn]] void becomeInterpreter(const std::string& program, const std::string& commandLine,
                                   const std::string& directory, int errorFd) {
    // The child starts with the signals as a shell expects them.
    for (int signal = 1; signal < NSIG; ++signal) ::signal(signal, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    ::setenv("TERM", "xterm", 1);
    ::unsetenv("LINES");
    ::unsetenv("COLUMNS");
    if (!directory.empty() && ::chdir(directory.c_str()) != 0) {
        const int failure = errno;
        writeAll(errorFd, std::string_view(reinterpret_cast<const char*>(&failure), sizeof failure));
        ::_exit(127);
    }
    std::vector<char*> arguments{const_cast<char*>(program.c_str()), const_cast<char*>("-c"),
                                 const_cast<char*>(commandLine.c_str()), nullptr};
    ::execvp(program.c_str(), arguments.data());
    const int failure = errno;
    writeAll(errorFd, std::string_view(reinterpret_cast<const char*>(&failure), sizeof failure));
    ::_exit(127);
}

using Clock = std::chrono::steady_clock;

}  // namespace

int runOnChildTerminal(const std::string& program, const std::string& commandLine, Screen& screen,
                       const TypeAhead& typeAhead, const ChildSession& session) {
    int errorPipe[2];
    if (::pipe2(errorPipe, O_CLOEXEC) != 0) return startFailure(errno);
    winsize size{};
    size.ws_row = screenRows;
    size.ws_col = screenColumns;
    int master = -1;
    const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) {
        const int failure = errno;
        ::close(errorPipe[0]);
        ::close(errorPipe[1]);
        return startFailure(failure);
    }
    if (child == 0) becomeInterpreter(program, commandLine, session.directory, errorPipe[1]);

    ::close(errorPipe[1]);
    int execFailure = 0;
    const ssize_t reported = ::read(errorPipe[0], &execFailure, sizeof execFailure);
    ::close(errorPipe[0]);
    if (reported == static_cast<ssize_t>(sizeof execFailure)) {
        ::waitpid(child, nullptr, 0);
        ::close(master);
        return startFailure(execFailure);
    }
    ::fcntl(master, F_SETFD, FD_CLOEXEC);

    Emulator emulator(master);
    emulator.load(screen);
    for (const std::string& key : typeAhead) writeAll(master, key);

    auto lastShown = Clock::now();
    bool unshown = false;
    auto pass = [&](int timeoutMs) {
        std::array<pollfd, 3> fds{{{master, POLLIN, 0}, {session.keyboardFd, POLLIN, 0}, {session.wakeFd, POLLIN, 0}}};
        ::poll(fds.data(), fds.size(), timeoutMs);
        bool gotOutput = false;
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[feedChunk];
            const ssize_t got = ::read(master, buffer, sizeof buffer);
            if (got > 0) {
                emulator.feed(std::string_view(buffer, static_cast<std::size_t>(got)));
                unshown = gotOutput = true;
            }
        }
        if (session.keyboardFd >= 0 && (fds[1].revents & POLLIN)) {
            char buffer[256];
            const ssize_t got = ::read(session.keyboardFd, buffer, sizeof buffer);
            if (got > 0) emulator.relayKeys(std::string_view(buffer, static_cast<std::size_t>(got)));
        }
        if (unshown && Clock::now() - lastShown >= showInterval) {
            emulator.copyInto(screen);
            if (session.show) session.show(screen);
            lastShown = Clock::now();
            unshown = false;
        }
        return gotOutput;
    };

    for (;;) {
        pass(20);
        if (::waitpid(child, nullptr, WNOHANG) == child) break;
        if (session.shouldEnd && session.shouldEnd()) {
            ::kill(-child, SIGHUP);
            ::kill(child, SIGHUP);
            ::waitpid(child, nullptr, 0);
            break;
        }
    }
    // What the interpreter wrote just before it ended; once every holder of
    // the other side is gone, the read fails instead of waiting.
    const auto drainStart = Clock::now();
    auto lastOutput = drainStart;
    while (Clock::now() - drainStart < drainLongest && Clock::now() - lastOutput < drainQuiet) {
        if (pass(10)) lastOutput = Clock::now();
        pollfd probe{master, POLLIN, 0};
        if (::poll(&probe, 1, 0) > 0 && (probe.revents & POLLHUP) && !(probe.revents & POLLIN)) break;
    }
    emulator.copyInto(screen);
    if (session.show) session.show(screen);
    ::close(master);
    return 0;
}

}  // namespace cadencer
