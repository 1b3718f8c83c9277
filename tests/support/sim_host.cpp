/*
 * Simulates the console's surroundings on a virtual clock, now_, that moves only when nextKey
 * waits or an interpreter is started. Scripted keys lie in a map ordered by time; nextKey hands
 * them out and moves the clock to each one, and the wall clock is worked out from the same
 * counter. Presented screens are copied for the test to look at, and the current directory is a
 * string kept here, so that of the process never changes. The free functions at the end build key
 * events for the script.
 */
#include "support/sim_host.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "support/sim_host_interpreter.h"

namespace cadencer::testing {

SimHost::SimHost(WallClock start) : start_(start), directory_(std::filesystem::current_path().string()) {}

// Events for the same instant keep the order in which they were added.
void SimHost::keyAt(Instant at, KeyEvent event) { script_.emplace(at, std::move(event)); }

WallClock SimHost::wallClock() {
    using namespace std::chrono;
    const sys_days startDay{year{start_.year} / start_.month / start_.day};
    const sys_time<milliseconds> start = startDay + hours{start_.hour} + minutes{start_.minute} +
                                         seconds{start_.second} + milliseconds{start_.hundredth * 10};
    // The shift alters only the time shown, not now_, so deadlines are unaffected. From 8:00:00,
    // with 90 seconds gone and a shift of 3600 seconds in force, the clock reads 9:01:30.
    const Instant shown = now_ + (now_ >= clockSetAt_ ? Instant(clockShift_) : Instant(0));
    const sys_time<milliseconds> at = start + duration_cast<milliseconds>(shown);
    const sys_days day = floor<days>(at);
    const year_month_day date{day};
    const hh_mm_ss<milliseconds> time{at - day};
    return WallClock{static_cast<int>(date.year()),           static_cast<int>(static_cast<unsigned>(date.month())),
                     static_cast<int>(static_cast<unsigned>(date.day())), static_cast<int>(time.hours().count()),
                     static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()),
                     static_cast<int>(time.subseconds().count() / 10)};
}

// A key due exactly at the deadline still counts. With a key at 5 s and a deadline of 4 s, nothing
// is returned and the clock stands at 4 s.
std::optional<KeyEvent> SimHost::nextKey(Instant deadline) {
    if (!script_.empty() && script_.begin()->first <= deadline) {
        auto first = script_.begin();
        // A key scripted for a time already past is delivered at once, without turning the clock
        // back.
        if (first->first > now_) now_ = first->first;
        KeyEvent event = first->second;
        script_.erase(first);
        return event;
    }
    // With no key left and no deadline the wait could never end, so the test fails here instead of
    // hanging.
    if (deadline == never) throw std::logic_error("the program waits for a key that the script never presses");
    if (deadline > now_) now_ = deadline;
    return std::nullopt;
}

void SimHost::present(const Screen& screen) {
    shown_ = screen;
    ++presents_;
    if (onPresent) onPresent(screen, now_);
}

bool SimHost::changeDirectory(const std::string& path) {
    std::error_code error;
    // An absolute path replaces directory_ in this join, and a relative one is added to it.
    const std::filesystem::path target = std::filesystem::path(directory_) / path;
    if (!std::filesystem::is_directory(target, error)) return false;
    directory_ = std::filesystem::weakly_canonical(target, error).string();
    return !error;
}

void SimHost::commandLineGiven(const std::string& commandLine) {
    commandLines.push_back(commandLine);
    if (beforeCommand) beforeCommand(commandLine);
}

InterpreterRun SimHost::startInterpreter(const std::string& commandLine, Screen& screen, const TypeAhead& keys) {
    interpreterLines.push_back(commandLine);
    typeAheadGiven.push_back(keys);
    // The time is charged before the interpreter runs, so whatever it does already sees the later
    // clock.
    now_ += commandDuration;
    if (realInterpreter) return runRealInterpreter(commandLine, screen, keys, directory_);
    const int error = interpreter ? interpreter(platformInterpreterProgram(), commandLine, screen) : 0;
    return InterpreterRun{error, commandEnd ? commandEnd(commandLine) : CommandEnd{}, {}};
}

KeyEvent character(char c) {
    KeyEvent event;
    event.bytes = std::string(1, c);
    return event;
}

KeyEvent escapeKey(Modifiers held) {
    KeyEvent event;
    event.key = Key::Escape;
    event.held = held;
    event.bytes = "\x1b";
    return event;
}

KeyEvent lockKey(Key key) {
    KeyEvent event;
    event.key = key;
    return event;
}

KeyEvent modifierKey(Key key, bool released) {
    KeyEvent event;
    event.key = key;
    event.released = released;
    return event;
}

// Break is reported as Ctrl with Scroll Lock and carries no bytes; Pause, below, is likewise Ctrl
// with Num Lock.
KeyEvent breakKey() {
    KeyEvent event;
    event.key = Key::ScrollLock;
    event.held.ctrl = true;
    return event;
}

KeyEvent pauseKey() {
    KeyEvent event;
    event.key = Key::NumLock;
    event.held.ctrl = true;
    return event;
}

KeyEvent printScreenKey() {
    KeyEvent event;
    event.key = Key::PrintScreen;
    event.held.ctrl = true;
    // Unlike Break and Pause this key also carries a byte, 0x10, which is the code of Ctrl+P.
    event.bytes = "\x10";
    return event;
}

KeyEvent terminateEvent() {
    KeyEvent event;
    event.key = Key::Terminate;
    return event;
}

}  // namespace cadencer::testing
