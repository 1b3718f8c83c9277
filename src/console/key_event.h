// One keyboard event as a host reports it to the console.
#pragma once

#include <string>

namespace cadencer {

enum class Key {
    Ordinary,     // any key that puts something into the type-ahead
    Escape,
    Shift,
    Ctrl,
    Alt,
    CapsLock,
    NumLock,
    ScrollLock,   // with Ctrl: Break
    Insert,
    PrintScreen,  // with Ctrl: printer echo on or off
    Terminate,    // not a key: the host was told to end the run (SIGTERM, SIGHUP)
};

struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool operator==(const Modifiers&) const = default;
};

struct KeyEvent {
    Key key = Key::Ordinary;
    Modifiers held;          // Shift, Ctrl and Alt held with the key
    bool released = false;   // a key let go; it ends no wait
    // Whether the host knows the lock state; a legacy terminal does not, and
    // then the console's own record of the lock keys counts.
    bool reportsLocks = false;
    bool numLock = false;
    bool capsLock = false;
    // What the terminal sent, kept in the type-ahead for the next command.
    std::string bytes;
    // Set where the type-ahead keeps other bytes than the terminal sent (a
    // key of the kitty keyboard protocol, kept in its legacy form): what it sent.
    std::string sent;
    bool operator==(const KeyEvent&) const = default;
};

// Shift, Ctrl, Alt and the lock keys: pressed alone they only change the
// shift and lock state and put nothing into the type-ahead.
constexpr bool isShiftOrLockKey(Key key) {
    switch (key) {
    case Key::Shift:
    case Key::Ctrl:
    case Key::Alt:
    case Key::CapsLock:
    case Key::NumLock:
    case Key::ScrollLock:
        return true;
    default:
        return false;
    }
}

}  // namespace cadencer
