// The terminal's protocol from the program's side: raw mode, the alternate
// screen, the kitty keyboard protocol's query (answered or not, never waited
// for), signals turned into events (signals.h), a stop for the shell, and a
// terminal given back on every way out, a crash included.
#include "terminal/terminal_host.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "posix/retried.h"
#include "terminal/child_terminal.h"
#include "terminal/interpreter.h"
#include "terminal/terminal_capabilities.h"
#include "terminal/terminal_charset.h"
#include "terminal/write_all.h"

extern char** environ;

namespace cadencer {
namespace {

// What a crash handler needs to give the terminal back.
termios crashModes{};
volatile std::sig_atomic_t crashModesSaved = 0;

// What gives the terminal back at the end, set up at the start so that a
// crash handler can write it too: the terminal's own colours, the cursor
// shown, and where there is an alternate screen, the screen cleared there
// and the shell's own screen back. Without one, a program that keeps its
// last screen leaves it as drawn, with the cursor put on the row below it
// (endRow), so that what follows stands under it.
char endBytes[128];
std::size_t endLength = 0;
// The terminal's row under the last one drawn on; 0 where the end erases.
volatile std::sig_atomic_t endRow = 0;
volatile std::sig_atomic_t terminalRows = 0;

// The cursor to column 1 of the row, or to the last row and one line on
// where the row lies below the terminal; safe in a signal handler.
std::size_t placeBelow(int row, int rows, char* out, std::size_t size) {
    const bool scroll = row > rows;
    int at = scroll ? rows : row;
    char digits[12];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + at % 10);
        at /= 10;
    } while (at > 0 && count < sizeof digits);
    std::size_t length = 0;
    auto put = [&](char c) {
        if (length < size) out[length++] = c;
    };
    put('\x1b');
    put('[');
    while (count > 0) put(digits[--count]);
    put(';');
    put('1');
    put('H');
    if (scroll) {
        put('\r');
        put('\n');
    }
    return length;
}

void writeCursorBelow() {
    if (endRow <= 0) return;
    // A blank last screen (the normal end's) is erased, so that even its
    // blanks take the terminal's own colours.
    if (endRow == 1) {
        [[maybe_unused]] ssize_t ignored = ::write(STDOUT_FILENO, "\x1b[H\x1b[2J", 7);
        return;
    }
    char bytes[32];
    const std::size_t length = placeBelow(endRow, terminalRows > 0 ? terminalRows : screenRows, bytes, sizeof bytes);
    [[maybe_unused]] ssize_t ignored = ::write(STDOUT_FILENO, bytes, length);
}

// The smallest terminal that shows what a run shows: 80x24, with row 25
// folded onto row 24 (see ScreenRenderer::render).
constexpr int neededRows = screenRows - 1;
constexpr int neededColumns = screenColumns;

// The printer's note on the bottom row, and how long it stays.
constexpr char noPrinterNote[] = "No printer: lp is missing or failed, so nothing is printed";
constexpr Instant noteLength = std::chrono::seconds(1);

// ESCDELAY in milliseconds, as ncurses programs read it; the default where
// it is unset or no whole number.
std::chrono::milliseconds escapeDelay() {
    const char* text = std::getenv("ESCDELAY");
    if (text == nullptr || *text == '\0') return KeyDecoder::escapeTimeout;
    char* end = nullptr;
    errno = 0;
    const long milliseconds = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || milliseconds < 0 || milliseconds > 60'000)
        return KeyDecoder::escapeTimeout;
    return std::chrono::milliseconds(milliseconds);
}

// The message a terminal too small for the screen gets, centred, in lines
// broken between words to fit its width.
// Once Esc has been passed on, only room lets the program go on.
std::string tooSmallMessage(const std::string& name, int rows, int columns, bool escTaken) {
    const std::string texts[] = {name + " needs a terminal of " + std::to_string(neededColumns) + "x" +
                                     std::to_string(neededRows) + "; this one is " + std::to_string(columns) + "x" +
                                     std::to_string(rows) + ":",
                                 escTaken ? "enlarge the window" : "enlarge the window or press Esc"};
    std::vector<std::string> lines;
    for (const std::string& text : texts) {
        lines.emplace_back();
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t space = std::min(text.find(' ', at), text.size());
            const std::string word = text.substr(at, space - at);
            at = space + 1;
            if (!lines.back().empty() && static_cast<int>(lines.back().size() + 1 + word.size()) > columns)
                lines.push_back(word);
            else
                lines.back() += (lines.back().empty() ? "" : " ") + word;
        }
    }
    std::string out = "\x1b[0m\x1b[H\x1b[2J";
    const int top = std::max(1, (rows - static_cast<int>(lines.size())) / 2 + 1);
    for (std::size_t k = 0; k < lines.size() && top + static_cast<int>(k) <= rows; ++k) {
        const std::string line = lines[k].substr(0, static_cast<std::size_t>(std::max(columns, 1)));
        const int column = std::max(1, (columns - static_cast<int>(line.size())) / 2 + 1);
        out += "\x1b[" + std::to_string(top + static_cast<int>(k)) + ";" + std::to_string(column) + "H" + line;
    }
    return out;
}

// The kitty keyboard protocol. Its query goes with a primary device
// attributes request, which every terminal answers; one that answers the
// query too speaks the protocol. Not waited for: the first frame goes out
// at once, and keys are read the legacy way until the answer comes.
constexpr char keyboardQuery[] = "\x1b[?u\x1b[c";
// The flags pushed: 1 Esc and Alt unambiguous, 2 releases reported, 8 every
// key as a sequence (so Shift, Ctrl, Alt and the lock keys alone are
// reported), 16 the text of a key with it.
constexpr char keyboardPush[] = "\x1b[>27u";
constexpr char keyboardPop[] = "\x1b[<u";
// Bracketed paste on and off; turned off with the rest of the terminal's
// modes on every way out.
constexpr char pasteOn[] = "\x1b[?2004h";
constexpr char pasteOff[] = "\x1b[?2004l";
// Whether the flags are pushed, for the fatal-signal handler too.
volatile std::sig_atomic_t keyboardPushed = 0;
// The query alone, sent once the flags are popped: its answer comes after
// every report the terminal sent before it saw the pop.
constexpr char flagsQuery[] = "\x1b[?u";
// How long a terminal that spoke the protocol may take to answer it.
constexpr auto flagsAnswerWait = std::chrono::milliseconds(500);

bool isReply(const std::string& bytes, char final) {
    return bytes.size() >= 4 && bytes.compare(0, 3, "\x1b[?") == 0 && bytes.back() == final;
}

// A signal that ends the process gives the terminal back first.
void giveBackOnFatal() {
    if (crashModesSaved) ::tcsetattr(STDIN_FILENO, TCSANOW, &crashModes);
    if (keyboardPushed) {
        [[maybe_unused]] ssize_t popped = ::write(STDOUT_FILENO, keyboardPop, sizeof keyboardPop - 1);
    }
    [[maybe_unused]] ssize_t ignored = ::write(STDOUT_FILENO, endBytes, endLength);
    writeCursorBelow();
}

// A report of the kitty keyboard protocol, which a legacy terminal never
// sends for a key: a CSI sequence ending in u, or one whose parameters
// carry the protocol's sub-fields (a key let go: ESC [ 1 ; 1 : 3 A).
bool isProtocolReport(const std::string& bytes) {
    if (bytes.size() < 3 || bytes.compare(0, 2, "\x1b[") != 0) return false;
    return bytes.back() == 'u' || bytes.find(':') != std::string::npos;
}

int setModes(const termios& modes) {
    return retried([&] { return ::tcsetattr(STDIN_FILENO, TCSADRAIN, &modes); });
}

KeyEvent eventOf(Key key, bool ctrl = false) {
    KeyEvent event;
    event.key = key;
    event.held.ctrl = ctrl;
    return event;
}

Instant nowOn(clockid_t clock) {
    timespec now{};
    ::clock_gettime(clock, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

}  // namespace

bool isTerminal(int fd) {
    for (;;) {
        if (::isatty(fd) == 1) return true;
        if (errno != EINTR) return false;
    }
}

TerminalHost::TerminalHost(Paste paste, AtEnd atEnd, std::string name, WhileTooSmall whileTooSmall)
    : encoding_(localeEncoding()),
      paste_(paste),
      keepsScreen_(atEnd == AtEnd::KeepScreen),
      name_(std::move(name)),
      whileTooSmall_(whileTooSmall) {
    const TerminalCapabilities& capabilities = terminalCapabilities();
    renderer_.setEncoding(encoding_);
    renderer_.setBackColorErase(capabilities.backColorErase);
    renderer_.setMonochrome(!capabilities.showsColours);
    decoder_.setEscapeWait(escapeDelay());
    decoder_.setCharacterSet(encoding_.characterSet());
    // The screen is cleared on the alternate screen too: a terminal may keep
    // what is drawn there (GNU screen unless "altscreen on").
    keepsScreen_ = keepsScreen_ && capabilities.leaveAlternateScreen.empty();
    const std::string end = std::string(keepsScreen_ ? "\x1b[0m" : "\x1b[0m\x1b[H\x1b[2J") + "\x1b[?25h" +
                            std::string(paste == Paste::Bracketed ? pasteOff : "") + capabilities.leaveAlternateScreen;
    endLength = std::min(end.size(), sizeof endBytes);
    std::memcpy(endBytes, end.data(), endLength);
    // Modes that were never read are never "given back".
    if (retried([&] { return ::tcgetattr(STDIN_FILENO, &original_); }) != 0)
        throw TerminalRefused(std::string("cannot read the terminal's modes: ") + std::strerror(errno));
    raw_ = original_;
    ::cfmakeraw(&raw_);
    raw_.c_oflag = original_.c_oflag;  // output keeps its translation of line ends
    raw_.c_cc[VMIN] = 1;
    raw_.c_cc[VTIME] = 0;
    if (setModes(raw_) != 0) {
        const int failure = errno;
        setModes(original_);
        throw TerminalRefused(std::string("cannot put the terminal into raw mode: ") + std::strerror(failure));
    }
    crashModes = original_;
    crashModesSaved = 1;
    signals_.emplace(giveBackOnFatal);

    readTerminalSize();
    send(capabilities.enterAlternateScreen);
    if (paste_ == Paste::Bracketed) send(pasteOn);
    send(keyboardQuery);
}

TerminalHost::~TerminalHost() {
    stopPrinter();
    setKeyboardFlags(Flags::Popped);
    send(std::string_view(endBytes, endLength));
    writeCursorBelow();
    endRow = 0;
    setModes(original_);
    crashModesSaved = 0;
    signals_.reset();
    writeAll(STDERR_FILENO, afterEnd_);
}

void TerminalHost::send(std::string_view bytes) { writeAll(STDOUT_FILENO, bytes); }

void TerminalHost::readTerminalSize() {
    winsize size{};
    if (retried([&] { return ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size); }) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        rows_ = size.ws_row;
        columns_ = size.ws_col;
        renderer_.setTerminalSize(rows_, columns_);
    }
}

bool TerminalHost::hasRoom() const { return rows_ >= neededRows && columns_ >= neededColumns; }

// Until the terminal has room: keys wait for the run, except Esc, which
// ends it as a termination does; the screen is drawn again once it fits.
void TerminalHost::waitForRoom() {
    waitingForRoom_ = true;
    std::deque<KeyEvent> kept;
    while (!hasRoom()) {
        auto event = nextKey(never);
        if (!event) continue;  // resized
        const bool plainEscape = event->key == Key::Escape && !event->released && event->held == Modifiers{};
        if (plainEscape || event->key == Key::Terminate) {
            endRequested_ = true;
            kept.push_back(eventOf(Key::Terminate));
            break;
        }
        kept.push_back(std::move(*event));
    }
    waitingForRoom_ = false;
    events_.insert(events_.begin(), kept.begin(), kept.end());
}

// An editor hidden by a small window takes none of the keys typed but a
// termination and, once until there is room, Esc as a Break.
bool TerminalHost::passesWhileHidden(KeyEvent& event) {
    if (event.key == Key::Terminate) return true;
    if (event.key != Key::Escape || event.released || event.held != Modifiers{} || breakGiven_) return false;
    breakGiven_ = true;
    tooSmallShown_ = false;  // the message no longer offers Esc
    if (lastScreen_ != nullptr) present(*lastScreen_);
    event = eventOf(Key::ScrollLock, true);
    return true;
}

WallClock TerminalHost::wallClock() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    ::localtime_r(&now.tv_sec, &local);
    return WallClock{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                     local.tm_min,         local.tm_sec,     static_cast<int>(now.tv_nsec / 10'000'000)};
}

Instant TerminalHost::monotonicNow() { return nowOn(CLOCK_MONOTONIC); }

// Signals become events in arrival order with the keys.
void TerminalHost::takeSignals(const Screen* screen) {
    NotedSignals& noted = signals_->noted();
    if (noted.terminate) {
        noted.terminate = 0;
        events_.push_back(eventOf(Key::Terminate));
    }
    if (noted.interrupt) {
        noted.interrupt = 0;
        events_.push_back(eventOf(Key::ScrollLock, true));
    }
    if (noted.stop) stopForShell();
    if (noted.resume) {
        // Stopped by another signal (SIGSTOP): the shell may have set its own modes meanwhile.
        noted.resume = 0;
        setModes(raw_);
        redrawAll(screen);
    }
    if (noted.resize) {
        noted.resize = 0;
        readTerminalSize();
        redrawAll(screen);
    }
}

void TerminalHost::redrawAll(const Screen* screen) {
    renderer_.invalidate();
    redraw_ = true;
    tooSmallShown_ = false;
    if (screen != nullptr) present(*screen);
}

// As a full-screen program stops: the shell gets its screen and modes back
// while the program is stopped, and the program's screen is drawn whole
// once it is continued.
void TerminalHost::stopForShell() {
    const TerminalCapabilities& capabilities = terminalCapabilities();
    const bool pushed = keyboardPushed != 0;
    setKeyboardFlags(Flags::Popped);
    std::string leave = "\x1b[0m\x1b[?25h" + std::string(paste_ == Paste::Bracketed ? pasteOff : "");
    // Without an alternate screen, the shell's prompt goes below what is drawn.
    leave += capabilities.leaveAlternateScreen.empty() ? "\x1b[" + std::to_string(rows_) + ";1H\r\n"
                                                       : capabilities.leaveAlternateScreen;
    send(leave);
    setModes(original_);
    signals_->stopNow();
    setModes(raw_);
    readTerminalSize();
    send(capabilities.enterAlternateScreen);
    if (paste_ == Paste::Bracketed && !inCommand_) send(pasteOn);
    if (pushed) setKeyboardFlags(Flags::Pushed);
    redrawAll(lastScreen_);
}

bool TerminalHost::readKeyboard() {
    char buffer[256];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0) {
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) return true;
        // The terminal is gone: end the run as for a hang-up.
        events_.push_back(eventOf(Key::Terminate));
        return false;
    }
    const Instant now = monotonicNow();
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastBytes_);
    lastBytes_ = now;
    for (KeyEvent& event : decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(got)), since)) {
        // The terminal's answers to the keyboard query are no keys.
        if (isReply(event.bytes, 'c')) continue;
        if (isReply(event.bytes, 'u')) {
            speaksKittyKeyboard_ = true;
            setKeyboardFlags(Flags::Pushed);
            continue;
        }
        events_.push_back(std::move(event));
    }
    return true;
}

void TerminalHost::setKeyboardFlags(Flags flags) {
    const bool push = flags == Flags::Pushed && speaksKittyKeyboard_;
    if (push == (keyboardPushed != 0)) return;
    send(push ? keyboardPush : keyboardPop);
    keyboardPushed = push ? 1 : 0;
}

std::optional<KeyEvent> TerminalHost::nextKey(Instant deadline) {
    bool keyboardOpen = true;
    // A look that cannot wait is skipped when the keyboard was asked within
    // the last millisecond: the step boundary is passed many times a pass.
    bool looked = deadline <= lastLook_ + std::chrono::milliseconds(1);
    for (;;) {
        takeSignals(lastScreen_);
        if (waitingForRoom_ && hasRoom()) return std::nullopt;
        if (noteUntil_ != Instant{} && monotonicNow() >= noteUntil_ && lastScreen_ != nullptr) present(*lastScreen_);
        if (!events_.empty()) {
            KeyEvent event = std::move(events_.front());
            events_.pop_front();
            const bool hidden = whileTooSmall_ == WhileTooSmall::KeysDropped && !hasRoom() && !inCommand_;
            if (hidden && !passesWhileHidden(event)) continue;
            return event;
        }
        const Instant now = monotonicNow();
        if (decoder_.pending()) {
            const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastBytes_);
            for (KeyEvent& event : decoder_.idle(quiet)) events_.push_back(std::move(event));
            if (!events_.empty()) continue;
        }
        if (now >= deadline && looked) return std::nullopt;

        Instant wakeAt = std::max(deadline, now);
        if (decoder_.pending()) wakeAt = std::min(wakeAt, lastBytes_ + decoder_.escapeWait());
        if (noteUntil_ != Instant{}) wakeAt = std::min(wakeAt, std::max(noteUntil_, now));
        int timeout = -1;
        if (wakeAt != never) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(wakeAt - now).count();
            timeout = static_cast<int>(std::max<long long>(0, std::min<long long>(left, 1'000'000)));
        }
        pollfd fds[2] = {{keyboardOpen ? STDIN_FILENO : -1, POLLIN, 0}, {signals_->wakeFd(), POLLIN, 0}};
        const int ready = ::poll(fds, 2, timeout);
        looked = true;
        lastLook_ = monotonicNow();
        if (ready < 0) {
            if (errno == EINTR) continue;
            // The keyboard can no longer be waited for: the run ends as when the terminal is lost.
            events_.push_back(eventOf(Key::Terminate));
            keyboardOpen = false;
            continue;
        }
        if (fds[1].revents & POLLIN) signals_->drainWake();
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) keyboardOpen = readKeyboard();
    }
}

void TerminalHost::present(const Screen& screen) {
    if (!presented_) readTerminalSize();
    const bool noted = noteUntil_ != Instant{} && monotonicNow() < noteUntil_;
    if (!noted) noteUntil_ = Instant{};
    if (!hasRoom()) {
        lastScreen_ = &screen;
        presented_ = true;
        if (!tooSmallShown_) {
            send(tooSmallMessage(name_, rows_, columns_, breakGiven_));
            tooSmallShown_ = true;
            renderer_.invalidate();
            redraw_ = true;
        }
        // While a command runs the keyboard is the command's: it goes on,
        // and what it writes is drawn once there is room. An editor is not
        // held here: its keys are sorted as they are taken.
        const bool held = whileTooSmall_ == WhileTooSmall::KeysWait;
        if (held && !waitingForRoom_ && !endRequested_ && !inCommand_) waitForRoom();
        if (!hasRoom()) return;
    }
    tooSmallShown_ = false;
    breakGiven_ = false;
    if (presented_ && !redraw_ && lastScreen_ == &screen && screen.version() == lastVersion_ && noted == noteShown_)
        return;
    redraw_ = false;
    send(renderer_.render(screen, noted ? noPrinterNote : ""));
    if (keepsScreen_) noteRowBelow(screen);
    noteShown_ = noted;
    lastScreen_ = &screen;
    lastVersion_ = screen.version();
    presented_ = true;
}

// The row under the lowest one that shows anything: a character, or a
// colour other than the blank screen's. Row 25 is shown on row 24 of a
// terminal of 24 rows.
void TerminalHost::noteRowBelow(const Screen& screen) {
    int lowest = 0;
    for (int row = screenRows; row >= 1 && lowest == 0; --row) {
        for (int column = 1; column <= screenColumns; ++column) {
            const Cell& cell = screen.cell(row, column);
            if (cell.glyph != U' ' || cell.background != 0) {
                lowest = row;
                break;
            }
        }
    }
    terminalRows = rows_;
    endRow = std::min(lowest, rows_) + 1;
}

void TerminalHost::notePrinterFailure() {
    if (printerFailed_) return;
    printerFailed_ = true;
    noteUntil_ = monotonicNow() + noteLength;
}

std::string TerminalHost::currentDirectory() {
    std::error_code error;
    const auto path = std::filesystem::current_path(error);
    return error ? std::string() : path.string();
}

bool TerminalHost::changeDirectory(const std::string& path) { return ::chdir(path.c_str()) == 0; }

InterpreterRun TerminalHost::startInterpreter(const std::string& commandLine, Screen& screen, const TypeAhead& keys) {
    ChildSession session;
    session.keyboardFd = STDIN_FILENO;
    session.wakeFd = signals_->wakeFd();
    session.encoding = encoding_;
    session.show = [this](const Screen& shown) { present(shown); };
    // A termination is left set, so that the console ends the run once the command has ended.
    session.onWake = [this] {
        signals_->drainWake();
        NotedSignals& noted = signals_->noted();
        if (noted.terminate) return ChildSession::Wake::End;
        bool redraw = false;
        if (noted.stop) {
            stopForShell();
            redraw = true;
        }
        if (noted.resume) {
            noted.resume = 0;
            setModes(raw_);
            redraw = true;
        }
        if (noted.resize) {
            noted.resize = 0;
            readTerminalSize();
            redraw = true;
        }
        if (!redraw) return ChildSession::Wake::Nothing;
        redrawAll(nullptr);
        return ChildSession::Wake::Redraw;
    };
    // The child's terminal shows the keys in the cooked modes it expects;
    // ours stay raw, so what is typed is relayed as it comes, and in the
    // legacy form that a command reads.
    TypeAhead given = keys;
    if (keyboardPushed) {
        setKeyboardFlags(Flags::Popped);
        awaitLegacyKeys(given);
    }
    if (paste_ == Paste::Bracketed) send(pasteOff);
    inCommand_ = true;
    const std::string program = interpreterProgram();
    InterpreterRun result = runOnChildTerminal(program, commandLine, screen, given, session);
    inCommand_ = false;
    if (result.error != 0) result.failure = "could not start the command interpreter " + program + ": " + result.failure;
    if (result.end.way == CommandEnd::Way::RunEnded && signals_->noted().terminate == SIGHUP)
        result.end.cause = CommandEnd::Cause::HangUp;
    setKeyboardFlags(Flags::Pushed);
    if (paste_ == Paste::Bracketed) send(pasteOn);
    // Nothing typed or signalled for Break while the command ran is the console's.
    signals_->noted().interrupt = 0;
    return result;
}

void TerminalHost::awaitLegacyKeys(TypeAhead& keys) {
    send(flagsQuery);
    const Instant until = monotonicNow() + flagsAnswerWait;
    for (Instant now = monotonicNow(); now < until; now = monotonicNow()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
        pollfd keyboard{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&keyboard, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return;
        char buffer[256];
        const ssize_t got = retried([&] { return ::read(STDIN_FILENO, buffer, sizeof buffer); });
        if (got <= 0) return;
        lastBytes_ = now;
        bool answered = false;
        for (KeyEvent& event : decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(got)), {})) {
            const std::string& sent = event.sent.empty() ? event.bytes : event.sent;
            if (!answered && isReply(sent, 'u')) {
                answered = true;
            } else if (answered || !isProtocolReport(sent)) {
                keys.push_back(sent);
            }
        }
        if (answered) return;
    }
}

bool TerminalHost::startPrinter() {
    stopPrinter();
    printerFailed_ = false;
    int pipeFds[2];
    if (retried([&] { return ::pipe2(pipeFds, O_CLOEXEC); }) != 0) {
        notePrinterFailure();
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The spooler starts with every signal's default action and none blocked,
    // not with what the program set for itself (SIGPIPE ignored).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    char program[] = "lp";
    char* arguments[] = {program, nullptr};
    const int failed = ::posix_spawnp(&printer_, "lp", &actions, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[0]);
    if (failed != 0) {
        ::close(pipeFds[1]);
        printer_ = -1;
        notePrinterFailure();
        return false;
    }
    printerFd_ = pipeFds[1];
    return true;
}

void TerminalHost::printerWrite(std::string_view bytes) {
    if (printerFd_ < 0) return;
    // A spooler that went away takes nothing more.
    if (writeAll(printerFd_, bytes) < bytes.size()) notePrinterFailure();
}

void TerminalHost::stopPrinter() {
    if (printerFd_ >= 0) ::close(printerFd_);
    int status = 0;
    while (printer_ > 0 && ::waitpid(printer_, &status, 0) < 0 && errno == EINTR) {
    }
    if (printer_ > 0 && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) notePrinterFailure();
    printerFd_ = -1;
    printer_ = -1;
}

}  // namespace cadencer
