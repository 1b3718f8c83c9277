// The keys listedit acts on, decoded from the bytes a terminal sends for a
// key press (VT and xterm sequences, as both hosts report them).
#pragma once

#include <string_view>

namespace cadencer {

enum class EditKeyKind {
    Character,  // a printable character, in `character`
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    Insert,
    Delete,
    Backspace,
    Tab,
    BackTab,  // Shift+Tab
    Enter,
    Escape,
    F2,
    CtrlUp,
    CtrlDown,
    Other,  // anything else; ignored
};

struct EditKey {
    EditKeyKind kind = EditKeyKind::Other;
    char character = 0;
    bool operator==(const EditKey&) const = default;
};

EditKey decodeEditKey(std::string_view bytes);

}  // namespace cadencer
