// The width of a text on one screen row, and where a text may be cut: the
// one rule for the checklist's fixed texts, the screens and listedit.
//
// In a UTF-8 locale (and on the Windows console) a text that is valid UTF-8
// takes the cells its characters take on the screen: a wide character two,
// a combining mark none (one at the very start, where it stands on a blank
// of its own). A text that is not valid UTF-8 shows every byte as its code
// page 437 glyph, so each byte is one column. In an 8-bit locale each byte
// is a character of one column. Whatever the locale, a text is cut only at
// a character's end and never inside a valid UTF-8 sequence.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cadencer {

enum class CharacterSet {
    Utf8,        // a UTF-8 locale, the C locale, the Windows console
    SingleByte,  // an 8-bit locale: one byte, one character
};

// The columns the text takes, written from the start of a row.
std::size_t textWidth(std::string_view text, CharacterSet set);

// What a fixed width keeps of the text: its longest start that takes at
// most `columns` columns as it shows by itself. All of it when it fits.
std::string_view keptText(std::string_view text, std::size_t columns, CharacterSet set);

// A fixed text: the kept text, padded with blanks to exactly `columns` columns.
std::string fixedText(std::string_view text, std::size_t columns, CharacterSet set = CharacterSet::Utf8);

// A text without the blanks that pad it on the right: a fixed text as it was written.
std::string withoutPadding(const std::string& text);

// One character as the screen shows it, for an editor that moves over it:
// the byte after its end, and the cells it takes. A combining mark belongs
// to the character before it.
struct ShownCharacter {
    std::size_t end;
    std::size_t cells;
};
std::vector<ShownCharacter> shownCharacters(std::string_view text, CharacterSet set);

}  // namespace cadencer
