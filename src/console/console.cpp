// Holds the step boundary's state machine: Break, Pause, printer echo and
// termination are requests recorded as keys and signals arrive and acted
// on only at the next boundary or inside a wait; Break ends in its two
// messages and a last wait, Pause in a hold that only a key releases.
#include "console/console.h"

#include <algorithm>
#include <utility>

#include "console/command_output.h"
#include "console/glyphs.h"
#include "text/date_text.h"
#include "text/error_numbers.h"
#include "text/number_text.h"
#include "text/run_error.h"

namespace cadencer {
namespace {

// The PC's timer ticks at 1193182 / 65536 Hz, about 18.2 times a second.
constexpr Instant tickLength{std::chrono::nanoseconds(54'925'493)};
// The pause between "*Break*" and waiting for the key that ends the program.
constexpr Instant breakMoment{std::chrono::milliseconds(500)};

// A key that releases a Pause hold.
bool isResumingKey(const KeyEvent& event) {
    return !event.released && event.key != Key::Terminate && event.key != Key::Insert &&
           !isShiftOrLockKey(event.key);
}

bool isBreak(const KeyEvent& e) { return e.key == Key::ScrollLock && e.held.ctrl && !e.held.alt; }
bool isPause(const KeyEvent& e) { return e.key == Key::NumLock && e.held.ctrl && !e.held.alt; }

// A key that ends the last wait after Break: any key press that is not a
// shift or lock key alone; Break, Pause and Insert count.
bool endsBreakWait(const KeyEvent& e) {
    return !e.released && (isBreak(e) || isPause(e) || !isShiftOrLockKey(e.key));
}

}  // namespace

long waitTicks(long seconds) {
    if (seconds < 1 || seconds > 131071) return 0;
    const long fifths = seconds % 5;
    // 18.2 ticks a second, rounded to the nearest whole in integers: 7 seconds give 126 + 1 = 127
    // (from 127.4), 8 give 144 + 1 + 1 = 146 (from 145.6).
    return 18 * seconds + seconds / 5 + (fifths >= 3 ? 1 : 0);
}

Console::Console(Host& host, FileCalls& files) : host_(host), files_(files), encoding_(host.textEncoding()) {}

Console::~Console() {
    if (printerOn_) host_.stopPrinter();
    host_.giveKeyboardBack(typeAhead_);
}

void Console::present() { host_.present(screen_); }

// Keys that arrived before now are recorded; none of them ends a wait.
void Console::drainArrivedKeys() {
    const Instant now = host_.monotonicNow();
    while (auto event = host_.nextKey(now)) record(*event);
}

// A press of a lock key or Insert toggles its state, unless the terminal
// reports the lock state itself.
void Console::noteShiftAndLockState(const KeyEvent& event) {
    if (event.reportsLocks) {
        numLock_ = event.numLock;
        capsLock_ = event.capsLock;
    }
    if (event.released) return;
    switch (event.key) {
    case Key::CapsLock:
        if (!event.reportsLocks) capsLock_ = !capsLock_;
        break;
    case Key::NumLock:
        if (!event.reportsLocks) numLock_ = !numLock_;
        break;
    case Key::ScrollLock:
        scrollLock_ = !scrollLock_;
        break;
    case Key::Insert:
        insert_ = !insert_;
        break;
    default:
        break;
    }
}

Console::Taken Console::record(const KeyEvent& event) {
    if (event.key == Key::Terminate) {
        terminateRequest_ = true;
        return Taken::Press;
    }
    if (event.released) return Taken::NotAPress;
    // Break and Pause return before noteShiftAndLockState, so Ctrl with Scroll Lock or Num Lock
    // leaves the recorded lock state alone.
    if (isBreak(event)) {
        breakRequest_ = true;
        return Taken::Press;
    }
    if (isPause(event)) {
        pauseRequest_ = true;
        return Taken::Press;
    }
    noteShiftAndLockState(event);
    switch (event.key) {
    case Key::CapsLock:
    case Key::NumLock:
    case Key::ScrollLock:
    case Key::Shift:
    case Key::Ctrl:
    case Key::Alt:
        return Taken::Press;  // they only change the shift and lock state
    case Key::PrintScreen:
        if (event.held.ctrl) printerRequest_ = true;
        break;
    case Key::Escape: {
        const bool plain = !event.held.shift && !event.held.ctrl && !event.held.alt && !numLock_ && !capsLock_;
        // With a modifier or lock on, or with the trap not taking it, Esc goes into the type-ahead
        // like another key.
        if (plain && trap_.take()) return Taken::Press;
        break;
    }
    default:
        break;
    }
    // When the type-ahead is full the key is dropped, yet it still counts as a press and can end a
    // wait.
    if (typeAhead_.size() < typeAheadCapacity_) typeAhead_.push_back(event.bytes);
    return Taken::Press;
}

void Console::pollEvents() {
    drainArrivedKeys();
    present();
    actOnRequests();
}

std::string Console::takeKey() {
    for (;;) {
        // Requests come first, so a Break or Pause already recorded acts before an older key is
        // handed out.
        actOnRequests();
        if (!typeAhead_.empty()) {
            std::string bytes = std::move(typeAhead_.front());
            typeAhead_.pop_front();
            return bytes;
        }
        present();
        if (auto event = host_.nextKey(never)) record(*event);
    }
}

void Console::actOnRequests() {
    // The flags stay set while a hold lives, which is how a request outlasts it. Once endOnBreak
    // has begun, nothing here acts again, so printing while the program unwinds cannot start a
    // second ending.
    if (holdDepth_ > 0 || ending_) return;
    if (terminateRequest_) throw ProgramEnd{};
    if (printerRequest_) {
        printerRequest_ = false;
        togglePrinter();
    }
    if (pauseRequest_) holdForPause();
    if (breakRequest_) endOnBreak();
    if (!trapSuppressed_ && trap_.due()) trap_.deliver();
}

void Console::togglePrinter() {
    if (printerOn_) {
        host_.stopPrinter();
        printerOn_ = false;
    } else {
        printerOn_ = host_.startPrinter();
    }
}

void Console::holdForPause() {
    pauseRequest_ = false;
    for (;;) {
        auto event = host_.nextKey(never);
        if (!event) continue;
        if (event->key == Key::Terminate) throw ProgramEnd{};
        if (isBreak(*event) || isResumingKey(*event)) return;  // consumed; Break here only resumes
        noteShiftAndLockState(*event);
    }
}

void Console::endOnBreak() {
    ending_ = true;
    breakRequest_ = false;
    typeAhead_.clear();
    draw("*Break*", LineBreak::Yes);
    draw("Hit any key to return to system", LineBreak::No);
    waitUntil(host_.monotonicNow() + breakMoment, EndOnKey::No);
    typeAhead_.clear();
    // A termination during the moment ends the wait before it starts.
    while (!terminateRequest_) {
        present();
        auto event = host_.nextKey(never);
        if (event && endsBreakWait(*event)) break;
    }
    draw("", LineBreak::Yes);
    present();
    throw ProgramEnd{ProgramEnd::Why::Break, 0, {"*Break*"}};
}

void Console::waitUntil(Instant deadline, EndOnKey endOnKey) {
    for (;;) {
        present();
        // The deadline is absolute, so keys that do not end the wait do not lengthen it.
        auto event = host_.nextKey(deadline);
        if (!event) return;
        if (record(*event) == Taken::Press && endOnKey == EndOnKey::Yes) return;
    }
}

void Console::clearScreen() {
    pollEvents();
    screen_.clear();
}

void Console::locate(int row, int column) {
    pollEvents();
    // Checked after the boundary, so a pending Break ends the program before a bad position is
    // reported.
    if (row < 1 || row > screenRows || column < 1 || column > screenColumns) throw RunError(illegalFunctionCall);
    screen_.moveCursor(row, column);
}

void Console::locate(int row, int column, int cursorVisible) {
    pollEvents();
    if (row < 1 || row > screenRows || column < 1 || column > screenColumns ||
        (cursorVisible != 0 && cursorVisible != 1))
        throw RunError(illegalFunctionCall);
    screen_.moveCursor(row, column);
    screen_.setCursorVisible(cursorVisible == 1);
}

void Console::setColor(int foreground, int background) {
    pollEvents();
    if (foreground < 0 || foreground > 31 || background < 0 || background > 15) throw RunError(illegalFunctionCall);
    screen_.setColors(Colors{foreground, background});
}

void Console::draw(std::string_view text, LineBreak lineBreak) {
    screen_.print(decodeText(text, encoding_), lineBreak);
    if (printerOn_) {
        host_.printerWrite(text);
        if (lineBreak == LineBreak::Yes) host_.printerWrite("\r\n");
    }
}

void Console::printText(std::string_view text, LineBreak lineBreak) {
    pollEvents();
    draw(text, lineBreak);
}

void Console::printNumber(float value, LineBreak lineBreak) {
    pollEvents();
    draw(formatNumber(value) + " ", lineBreak);
}

void Console::sleepSeconds(long seconds) {
    pollEvents();
    const long ticks = waitTicks(seconds);
    // Zero ticks, from a count below 1 or above 131071, means waiting for a key without limit.
    const Instant deadline = ticks == 0 ? never : host_.monotonicNow() + ticks * tickLength;
    waitUntil(deadline, EndOnKey::Yes);
}

void Console::yieldSeconds(float seconds) {
    pollEvents();
    // A negative span becomes 0, which still shows the screen and asks the host at least once for
    // a key.
    const auto span = std::chrono::duration_cast<Instant>(std::chrono::duration<float>(std::max(seconds, 0.0f)));
    waitUntil(host_.monotonicNow() + span, EndOnKey::Yes);
}

float Console::timerSeconds() {
    pollEvents();
    const WallClock now = host_.wallClock();
    // The last hundredth of a day is 8639999, below 2^24, so the float holds the count exactly
    // before the division. 01:02:03.04 gives 372304, then about 3723.04.
    const long hundredths = ((now.hour * 60L + now.minute) * 60L + now.second) * 100L + now.hundredth;
    return static_cast<float>(hundredths) / 100.0f;
}

std::string Console::systemDate() {
    pollEvents();
    const WallClock now = host_.wallClock();
    return dateText(now.month, now.day, now.year);
}

void Console::clearKeyboardFlags() {
    pollEvents();
    numLock_ = capsLock_ = scrollLock_ = insert_ = false;
}

void Console::defineEscTrap(std::function<void()> handler) {
    pollEvents();
    trap_.define(std::move(handler));
}

void Console::armEscTrap() {
    pollEvents();
    // An Esc that arrived before this call was judged by the old state, so with the trap disarmed
    // it went to the type-ahead and does not fire now.
    trap_.arm();
}

void Console::disarmEscTrap() {
    pollEvents();
    // Outside a hold, an Esc already taken is delivered by pollEvents above; disarm would drop it.
    trap_.disarm();
}

bool Console::runCommand(const std::string& commandLine, LineKind kind) {
    pollEvents();
    screen_.setCursorVisible(true);
    present();
    // The keyboard belongs to the command now: the host relays keys to it and
    // the console records nothing until it has ended.
    host_.commandLineGiven(commandLine);
    lineNotWritten_.reset();
    // A checklist command is reported on: when it began, how long it took,
    // how it ended and the rows of the screen its output took.
    std::optional<RowPrints> before;
    if (kind == LineKind::Command) before.emplace(screen_);
    const WallClock started = host_.wallClock();
    const Instant startedOn = host_.monotonicNow();
    LineOutcome outcome = carryOutCommandLine(commandLine, kind, LineContext{host_, files_, screen_, typeAhead_});
    lineNotWritten_ = std::move(outcome.notWritten);
    if (before && outcome.started && outcome.error == 0) {
        commandReport_ = CommandReport{commandLine, started, host_.monotonicNow() - startedOn, outcome.started->end,
                                       commandOutputRows(*before, screen_, before->cursorRow(), reportedOutputRows,
                                                         encoding_)};
    }
    if (screen_.cursorRow() == screenRows) screen_.lineBreak();
    screen_.setCursorVisible(false);
    present();
    if (outcome.error != 0) throw RunError::stated(outcome.error, outcome.failure);
    return !outcome.directoryRefused;
}

}  // namespace cadencer
