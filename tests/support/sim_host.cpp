#include "support/sim_host.h"

#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "terminal/child_terminal.h"
#include "terminal/interpreter.h"

namespace cadencer::testing {

SimHost::SimHost(WallClock start) : start_(start), directory_(std::filesystem::current_path().string()) {}

void SimHost::keyAt(Instant at, KeyEvent event) { script_.emplace(at, std::move(event)); }

WallClock SimHost::wallClock() {
    std::tm base{};
    base.tm_year = start_.year - 1900;
    base.tm_mon = start_.month - 1;
    base.tm_mday = start_.day;
    base.tm_hour = start_.hour;
    base.tm_min = start_.minute;
    base.tm_sec = start_.second;
    const long long startHundredths = static_cast<long long>(::timegm(&base)) * 100 + start_.hundredth;
    const Instant shown = now_ + (now_ >= clockSetAt_ ? Instant(clockShift_) : Instant(0));
    const long long hundredths = startHundredths + std::chrono::duration_cast<std::chrono::milliseconds>(shown).count() / 10;
    const std::time_t seconds = static_cast<std::time_t>(hundredths / 100);
    std::tm at{};
    ::gmtime_r(&seconds, &at);
    return WallClock{at.tm_year + 1900, at.tm_mon + 1, at.tm_mday, at.tm_hour, at.tm_min, at.tm_sec,
                     static_cast<int>(hundredths % 100)};
}

std::optional<KeyEvent> SimHost::nextKey(Instant deadline) {
    if (!script_.empty() && script_.begin()->first <= deadline) {
        auto first = script_.begin();
        if (first->first > now_) now_ = first->first;
        KeyEvent event = first->second;
        script_.erase(first);
        return event;
    }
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
    const std::filesystem::path target = std::filesystem::path(directory_) / path;
    if (!std::filesystem::is_directory(target, error)) return false;
    directory_ = std::filesystem::weakly_canonical(target, error).string();
    return !error;
}

void SimHost::commandLineGiven(const std::string& commandLine) {
    commandLines.push_back(commandLine);
    if (beforeCommand) beforeCommand(commandLine);
}

int SimHost::startInterpreter(const std::string& commandLine, Screen& screen, const TypeAhead& keys) {
    interpreterLines.push_back(commandLine);
    typeAheadGiven.push_back(keys);
    now_ += commandDuration;
    if (realInterpreter) {
        ChildSession session;
        session.directory = directory_;
        return runOnChildTerminal(interpreterProgram(), commandLine, screen, keys, session);
    }
    return interpreter ? interpreter(interpreterProgram(), commandLine, screen) : 0;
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
    event.bytes = "\x10";
    return event;
}

KeyEvent terminateEvent() {
    KeyEvent event;
    event.key = Key::Terminate;
    return event;
}

}  // namespace cadencer::testing
