/*
 * Feeds hand-built Win32 key records to a KeyTranslator and checks the event that comes back: the
 * bytes it carries, the named key with its held modifiers, and the release and lock flags. The
 * table tests build a record through one helper, translate it with a translator made for that
 * case, and make sure there is an event before reading it. The test of a character in two halves
 * needs state carried from one record to the next, so it sends both halves through the same
 * translator.
 */
#include "windows/key_translation.h"

#include <gtest/gtest.h>

#include <string>

namespace cadencer {
namespace {

// The defaults describe a plain press with no modifier held. The scan code is left at zero, so no
// expectation here can rest on it.
KEY_EVENT_RECORD record(WORD key, wchar_t character, DWORD state = 0, bool down = true) {
    KEY_EVENT_RECORD r{};
    r.bKeyDown = down ? TRUE : FALSE;
    r.wRepeatCount = 1;
    r.wVirtualKeyCode = key;
    r.uChar.UnicodeChar = character;
    r.dwControlKeyState = state;
    return r;
}

struct BytesCase {
    const char* name;
    KEY_EVENT_RECORD record;
    std::string bytes;
};

TEST(KeyTranslation, KeysCarryTheBytesAnXtermSends) {
    // In the sequences with a modifier the number is 1 plus 1 for Shift or 4 for Ctrl: Shift+Up
    // gives 1;2 and Ctrl+Left gives 1;5. AltGr arrives as right Alt together with left Ctrl and
    // must give the bare character, while left Alt puts an escape in front. The umlaut U+00FC
    // shows that characters past ASCII leave as UTF-8, here two bytes.
    const BytesCase cases[] = {
        {"letter", record('A', L'a'), "a"},
        {"shifted letter", record('A', L'A', SHIFT_PRESSED), "A"},
        {"Ctrl+A", record('A', 0x01, LEFT_CTRL_PRESSED), "\x01"},
        {"Alt+x", record('X', L'x', LEFT_ALT_PRESSED), "\x1bx"},
        {"AltGr types its character", record('Q', L'@', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED), "@"},
        {"umlaut", record(0xBA, 0x00FC), "\xc3\xbc"},
        {"Enter", record(VK_RETURN, L'\r'), "\r"},
        {"Backspace", record(VK_BACK, 0x08), "\x7f"},
        {"Ctrl+Backspace", record(VK_BACK, 0x7f, LEFT_CTRL_PRESSED), "\x08"},
        {"Tab", record(VK_TAB, L'\t'), "\t"},
        {"Shift+Tab", record(VK_TAB, L'\t', SHIFT_PRESSED), "\x1b[Z"},
        {"Esc with its character", record(VK_ESCAPE, 0x1b), "\x1b"},
        {"Esc without one", record(VK_ESCAPE, 0), "\x1b"},
        {"Up", record(VK_UP, 0, ENHANCED_KEY), "\x1b[A"},
        {"Shift+Up", record(VK_UP, 0, ENHANCED_KEY | SHIFT_PRESSED), "\x1b[1;2A"},
        {"Ctrl+Left", record(VK_LEFT, 0, ENHANCED_KEY | RIGHT_CTRL_PRESSED), "\x1b[1;5D"},
        {"Home", record(VK_HOME, 0), "\x1b[H"},
        {"End", record(VK_END, 0), "\x1b[F"},
        {"Insert", record(VK_INSERT, 0), "\x1b[2~"},
        {"Delete", record(VK_DELETE, 0), "\x1b[3~"},
        {"Ctrl+Delete", record(VK_DELETE, 0, LEFT_CTRL_PRESSED), "\x1b[3;5~"},
        {"Page Up", record(VK_PRIOR, 0), "\x1b[5~"},
        {"Page Down", record(VK_NEXT, 0), "\x1b[6~"},
        {"F1", record(VK_F1, 0), "\x1bOP"},
        {"Shift+F4", record(VK_F4, 0, SHIFT_PRESSED), "\x1b[1;2S"},
        {"F5", record(VK_F5, 0), "\x1b[15~"},
        {"F12", record(VK_F12, 0), "\x1b[24~"},
        {"Num Lock on changes no bytes", record('A', L'a', NUMLOCK_ON), "a"},
    };
    for (const BytesCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A translator can remember half a character, so each case gets its own and cannot be
        // affected by the one before.
        KeyTranslator translator;
        const auto event = translator.translate(c.record);
        // Reading an empty optional would be undefined, so a missing event ends the test here; the
        // trace names the case.
        ASSERT_TRUE(event.has_value());
        EXPECT_EQ(event->bytes, c.bytes);
        EXPECT_FALSE(event->released);
    }
}

struct KeyCase {
    const char* name;
    KEY_EVENT_RECORD record;
    Key key;
    // The flags stand for Shift, Ctrl and Alt in that order, as the first three rows of the table
    // show.
    Modifiers held;
};

TEST(KeyTranslation, ShiftLockAndCombinationKeysAreNamed) {
    // The expected modifiers do not always mirror the record's control state. Pause comes with no
    // Ctrl bit but must be reported as Num Lock with Ctrl held, and VK_CANCEL must give the same
    // key and modifiers as Ctrl with VK_SCROLL.
    const KeyCase cases[] = {
        {"Shift alone", record(VK_SHIFT, 0, SHIFT_PRESSED), Key::Shift, {true, false, false}},
        {"Ctrl alone", record(VK_CONTROL, 0, LEFT_CTRL_PRESSED), Key::Ctrl, {false, true, false}},
        {"Alt alone", record(VK_MENU, 0, LEFT_ALT_PRESSED), Key::Alt, {false, false, true}},
        {"Caps Lock", record(VK_CAPITAL, 0, CAPSLOCK_ON), Key::CapsLock, {}},
        {"Num Lock", record(VK_NUMLOCK, 0, NUMLOCK_ON), Key::NumLock, {}},
        {"Scroll Lock", record(VK_SCROLL, 0), Key::ScrollLock, {}},
        {"Ctrl+Scroll Lock is Break", record(VK_SCROLL, 0, LEFT_CTRL_PRESSED), Key::ScrollLock, {false, true, false}},
        {"Ctrl+Break", record(VK_CANCEL, 0, LEFT_CTRL_PRESSED), Key::ScrollLock, {false, true, false}},
        {"Pause is Ctrl with Num Lock", record(VK_PAUSE, 0), Key::NumLock, {false, true, false}},
        {"Print Screen", record(VK_SNAPSHOT, 0), Key::PrintScreen, {}},
        {"Ctrl+Print Screen", record(VK_SNAPSHOT, 0, RIGHT_CTRL_PRESSED), Key::PrintScreen, {false, true, false}},
        {"Esc", record(VK_ESCAPE, 0x1b), Key::Escape, {}},
        {"Shift+Esc", record(VK_ESCAPE, 0x1b, SHIFT_PRESSED), Key::Escape, {true, false, false}},
        {"Insert", record(VK_INSERT, 0), Key::Insert, {}},
        {"letter", record('Q', L'q'), Key::Ordinary, {}},
        {"arrow", record(VK_DOWN, 0), Key::Ordinary, {}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        KeyTranslator translator;
        const auto event = translator.translate(c.record);
        ASSERT_TRUE(event.has_value());
        EXPECT_EQ(event->key, c.key);
        EXPECT_EQ(event->held, c.held);
    }
}

TEST(KeyTranslation, ReleasesAreMarked) {
    KeyTranslator translator;
    // The control state is already clear in this release, so Shift has to be recognised from its
    // virtual key code.
    const auto shift = translator.translate(record(VK_SHIFT, 0, 0, false));
    ASSERT_TRUE(shift.has_value());
    EXPECT_TRUE(shift->released);
    const auto letter = translator.translate(record('A', L'a', 0, false));
    ASSERT_TRUE(letter.has_value());
    EXPECT_TRUE(letter->released);
}

// The console keeps its own record of the lock keys from its start, which it
// clears; the real lock state would keep Num Lock on for most keyboards.
TEST(KeyTranslation, LockStateIsLeftToTheConsolesRecord) {
    KeyTranslator translator;
    // Both lock bits are set, so a translator that passed them on would be caught by the check
    // below.
    const auto event = translator.translate(record(VK_ESCAPE, 0x1b, NUMLOCK_ON | CAPSLOCK_ON));
    ASSERT_TRUE(event.has_value());
    EXPECT_FALSE(event->reportsLocks);
}

TEST(KeyTranslation, ACharacterInTwoHalvesIsOneKey) {
    KeyTranslator translator;
    // The first half alone gives no event. With the second, 0x10000 + (0x3D << 10) + 0x200 makes
    // U+1F600, which is the four UTF-8 bytes expected below.
    EXPECT_FALSE(translator.translate(record(0, 0xD83D)).has_value());
    const auto event = translator.translate(record(0, 0xDE00));
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->bytes, "\xf0\x9f\x98\x80");
}

}  // namespace
}  // namespace cadencer
