// Terminal bytes to listedit's keys.
#include "listedit/edit_keys.h"

#include <string>

#include "text/utf8.h"

namespace cadencer {
namespace {

EditKey kindOnly(EditKeyKind kind) { return EditKey{kind, 0, {}}; }

// One character past ASCII: a whole UTF-8 character that is no control, or
// a lone byte of an 8-bit terminal's upper half.
bool isOneCharacter(std::string_view bytes) {
    if (bytes.size() == 1) return static_cast<unsigned char>(bytes[0]) >= 0xa0;
    char32_t character = 0;
    return utf8SequenceAt(bytes, 0, character) == bytes.size() && character >= 0xa0;
}

// The key a cursor or editing sequence names by its final byte (CSI A, SS3 A)
// or by its number (CSI 3 ~), with Ctrl taken from an xterm modifier
// parameter (CSI 1;5A: the parameter less one holds 4 for Ctrl).
EditKey cursorKey(char final, bool ctrl) {
    switch (final) {
    case 'A':
        return kindOnly(ctrl ? EditKeyKind::CtrlUp : EditKeyKind::Up);
    case 'B':
        return kindOnly(ctrl ? EditKeyKind::CtrlDown : EditKeyKind::Down);
    case 'C':
        return kindOnly(EditKeyKind::Right);
    case 'D':
        return kindOnly(EditKeyKind::Left);
    case 'H':
        return kindOnly(EditKeyKind::Home);
    case 'F':
        return kindOnly(EditKeyKind::End);
    case 'P':
        return kindOnly(EditKeyKind::F1);
    case 'Q':
        return kindOnly(EditKeyKind::F2);
    case 'Z':
        return kindOnly(EditKeyKind::BackTab);
    default:
        return kindOnly(EditKeyKind::Other);
    }
}

EditKey numberedKey(int number) {
    switch (number) {
    case 1:
    case 7:
        return kindOnly(EditKeyKind::Home);
    case 2:
        return kindOnly(EditKeyKind::Insert);
    case 3:
        return kindOnly(EditKeyKind::Delete);
    case 4:
    case 8:
        return kindOnly(EditKeyKind::End);
    case 5:
        return kindOnly(EditKeyKind::PageUp);
    case 6:
        return kindOnly(EditKeyKind::PageDown);
    case 11:
        return kindOnly(EditKeyKind::F1);
    case 12:
        return kindOnly(EditKeyKind::F2);
    case 200:
        return kindOnly(EditKeyKind::PasteStart);
    case 201:
        return kindOnly(EditKeyKind::PasteEnd);
    default:
        return kindOnly(EditKeyKind::Other);
    }
}

// ESC [ params final, where params are digits and semicolons only.
EditKey csiKey(std::string_view body) {
    if (body.empty()) return kindOnly(EditKeyKind::Other);
    const char final = body.back();
    const std::string_view params = body.substr(0, body.size() - 1);
    int numbers[2] = {0, 0};
    int count = 0;
    for (char c : params) {
        if (c == ';') {
            if (++count > 1) return kindOnly(EditKeyKind::Other);
        } else if (c >= '0' && c <= '9') {
            numbers[count] = numbers[count] * 10 + (c - '0');
            if (numbers[count] > 1000) return kindOnly(EditKeyKind::Other);
        } else {
            return kindOnly(EditKeyKind::Other);
        }
    }
    const bool ctrl = count == 1 && numbers[1] >= 1 && ((numbers[1] - 1) & 4) != 0;
    if (final == '~') return numberedKey(numbers[0]);
    return cursorKey(final, ctrl);
}

}  // namespace

EditKey decodeEditKey(std::string_view bytes) {
    if (bytes.size() == 1) {
        const char c = bytes[0];
        switch (c) {
        case '\r':
        case '\n':
            return kindOnly(EditKeyKind::Enter);
        case '\t':
            return kindOnly(EditKeyKind::Tab);
        case '\x7f':
        case '\b':
            return kindOnly(EditKeyKind::Backspace);
        case '\x1b':
            return kindOnly(EditKeyKind::Escape);
        case '\x03':
            return kindOnly(EditKeyKind::Interrupt);
        case '\x13':
            return kindOnly(EditKeyKind::F2);
        case '\x15':
            return kindOnly(EditKeyKind::ClearField);
        default:
            if (c >= ' ' && c <= '~') return EditKey{EditKeyKind::Character, c, std::string(1, c)};
            break;
        }
    }
    if (!bytes.empty() && isOneCharacter(bytes)) return EditKey{EditKeyKind::Character, 0, std::string(bytes)};
    if (bytes.size() >= 3 && bytes[0] == '\x1b' && bytes[1] == '[') return csiKey(bytes.substr(2));
    if (bytes.size() == 3 && bytes[0] == '\x1b' && bytes[1] == 'O') {
        // rxvt sends SS3 with a lower-case letter for Ctrl and a cursor key.
        if (bytes[2] == 'a') return kindOnly(EditKeyKind::CtrlUp);
        if (bytes[2] == 'b') return kindOnly(EditKeyKind::CtrlDown);
        return cursorKey(bytes[2], false);
    }
    return kindOnly(EditKeyKind::Other);
}

}  // namespace cadencer
