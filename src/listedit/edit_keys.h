// The keys listedit acts on, decoded from the bytes a terminal sends for a
// key press (VT and xterm sequences, as both hosts report them).
#pragma once

#include <string>
#include <string_view>

namespace cadencer {

enum class EditKeyKind {
    Character,  // a printable character, in `text` (and in `character` when ASCII)
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    PageUp,
    PageDown,
    Insert,
    Delete,
    Backspace,
    ClearField,  // Ctrl+U, as shells clear the line with it
    Tab,
    BackTab,  // Shift+Tab
    Enter,
    Escape,
    F1,
    F2,  // Ctrl+S too, as other editors save with it
    Interrupt,  // Ctrl+C: a request to leave
    PasteStart,  // the marks around a bracketed paste
    PasteEnd,
    CtrlUp,
    CtrlDown,
    Other,  // anything else; ignored
};

struct EditKey {
    EditKeyKind kind = EditKeyKind::Other;
    char character = 0;  // an ASCII character; 0 for any other
    std::string text{};  // the bytes of the character typed
    bool operator==(const EditKey&) const = default;
};

// A character is printable ASCII, one UTF-8 character from U+00A0 on, or a
// byte from 160 on, as an 8-bit terminal sends its characters.
EditKey decodeEditKey(std::string_view bytes);

}  // namespace cadencer
