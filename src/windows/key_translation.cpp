// Console key events to key events and the bytes an xterm sends.
#include "windows/key_translation.h"

#include <string>

#include "console/glyphs.h"

namespace cadencer {
namespace {

Modifiers heldOf(DWORD state) {
    Modifiers held;
    held.shift = (state & SHIFT_PRESSED) != 0;
    held.ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
    held.alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
    return held;
}

// xterm's modifier parameter: 1 plus 1 for Shift, 2 for Alt, 4 for Ctrl.
int modifierParameter(const Modifiers& held) {
    return 1 + (held.shift ? 1 : 0) + (held.alt ? 2 : 0) + (held.ctrl ? 4 : 0);
}

// A cursor key or F1 to F4: CSI letter, SS3 letter for F1 to F4, or CSI 1;m letter.
std::string letterKey(char letter, bool ss3, const Modifiers& held) {
    const int m = modifierParameter(held);
    if (m > 1) return "\x1b[1;" + std::to_string(m) + letter;
    return std::string(ss3 ? "\x1bO" : "\x1b[") + letter;
}

// An editing key or F5 and up: CSI n ~, or CSI n;m ~.
std::string tildeKey(int number, const Modifiers& held) {
    const int m = modifierParameter(held);
    std::string bytes = "\x1b[" + std::to_string(number);
    if (m > 1) bytes += ";" + std::to_string(m);
    return bytes + "~";
}

// The bytes of a key that types no character; empty for one xterm sends nothing for.
std::string specialKeyBytes(WORD key, const Modifiers& held) {
    switch (key) {
    case VK_UP: return letterKey('A', false, held);
    case VK_DOWN: return letterKey('B', false, held);
    case VK_RIGHT: return letterKey('C', false, held);
    case VK_LEFT: return letterKey('D', false, held);
    case VK_HOME: return letterKey('H', false, held);
    case VK_END: return letterKey('F', false, held);
    case VK_F1: return letterKey('P', true, held);
    case VK_F2: return letterKey('Q', true, held);
    case VK_F3: return letterKey('R', true, held);
    case VK_F4: return letterKey('S', true, held);
    case VK_INSERT: return tildeKey(2, held);
    case VK_DELETE: return tildeKey(3, held);
    case VK_PRIOR: return tildeKey(5, held);
    case VK_NEXT: return tildeKey(6, held);
    case VK_F5: return tildeKey(15, held);
    case VK_F6: return tildeKey(17, held);
    case VK_F7: return tildeKey(18, held);
    case VK_F8: return tildeKey(19, held);
    case VK_F9: return tildeKey(20, held);
    case VK_F10: return tildeKey(21, held);
    case VK_F11: return tildeKey(23, held);
    case VK_F12: return tildeKey(24, held);
    default: return "";
    }
}

}  // namespace

std::optional<KeyEvent> KeyTranslator::translate(const KEY_EVENT_RECORD& record) {
    KeyEvent event;
    event.held = heldOf(record.dwControlKeyState);
    event.released = !record.bKeyDown;
    const WORD key = record.wVirtualKeyCode;
    switch (key) {
    case VK_SHIFT: case VK_LSHIFT: case VK_RSHIFT: event.key = Key::Shift; return event;
    case VK_CONTROL: case VK_LCONTROL: case VK_RCONTROL: event.key = Key::Ctrl; return event;
    case VK_MENU: case VK_LMENU: case VK_RMENU: event.key = Key::Alt; return event;
    case VK_CAPITAL: event.key = Key::CapsLock; return event;
    case VK_NUMLOCK: event.key = Key::NumLock; return event;
    case VK_SCROLL: event.key = Key::ScrollLock; return event;
    case VK_PAUSE:
        // The PC keyboard sends the Pause key as Ctrl with Num Lock.
        event.key = Key::NumLock;
        event.held.ctrl = true;
        event.held.alt = false;
        return event;
    case VK_CANCEL:
        // Ctrl+Break, which the PC keyboard sends as Ctrl with Scroll Lock.
        event.key = Key::ScrollLock;
        event.held.ctrl = true;
        event.held.alt = false;
        return event;
    case VK_SNAPSHOT: event.key = Key::PrintScreen; return event;
    case VK_ESCAPE:
        event.key = Key::Escape;
        event.bytes = event.held.alt && !event.held.ctrl ? "\x1b\x1b" : "\x1b";
        return event;
    case VK_INSERT: event.key = Key::Insert; event.bytes = specialKeyBytes(key, event.held); return event;
    default: break;
    }

    const wchar_t unit = record.uChar.UnicodeChar;
    char32_t character = unit;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        if (!event.released) {
            highSurrogate_ = unit;
            return std::nullopt;
        }
        character = 0;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
        character = highSurrogate_ != 0 ? 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (unit - 0xDC00) : 0xFFFD;
        highSurrogate_ = 0;
    }

    // Alt alone sends ESC before the key's bytes, as xterm's metaSendsEscape;
    // AltGr arrives as Ctrl with Alt and types its character as it is.
    const bool escapePrefix = event.held.alt && !event.held.ctrl;
    if (key == VK_BACK) {
        event.bytes = event.held.ctrl ? "\x08" : "\x7f";
    } else if (key == VK_TAB && event.held.shift) {
        event.bytes = "\x1b[Z";
        return event;
    } else if (key == VK_RETURN) {
        event.bytes = "\r";
    } else if (character != 0) {
        appendUtf8(event.bytes, character);
    } else {
        event.bytes = specialKeyBytes(key, event.held);
        return event;
    }
    if (escapePrefix) event.bytes.insert(0, "\x1b");
    return event;
}

}  // namespace cadencer
