// How the bytes of a printed text become the characters shown in screen
// cells, and how many cells a character takes.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "text/character_width.h"
#include "text/text_width.h"
#include "text/utf8.h"

namespace cadencer {

// The character set of the terminal: UTF-8, or one of 8 bits whose bytes
// 128 to 255 stand for the characters of a table (0 where a byte is none,
// or is a control).
struct TextEncoding {
    bool utf8 = true;
    std::array<char32_t, 128> upperHalf{};
    // The set's name as the C library's iconv knows it; empty where unknown.
    std::string name;
    // A set with no characters past ASCII (the C locale's) says nothing of
    // what other bytes mean: texts and output are read as UTF-8 there.
    bool readsUtf8() const {
        for (char32_t character : upperHalf)
            if (character != 0) return false;
        return true;
    }
    // How texts are measured and cut for this set.
    CharacterSet characterSet() const { return readsUtf8() ? CharacterSet::Utf8 : CharacterSet::SingleByte; }
};

// On a UTF-8 terminal a text that is valid UTF-8 is decoded; any other text
// takes one character per byte, shown as its code page 437 glyph. On an
// 8-bit terminal every byte is the terminal's own character, or its code
// page 437 glyph where the terminal has none (unless the set has no
// characters past ASCII: then as on a UTF-8 terminal). Control characters are shown
// as the code page 437 graphics, NUL as a blank. Combining marks stay in
// the text; the screen puts them with the character before them.
std::u32string decodeText(std::string_view bytes, const TextEncoding& encoding);
std::u32string decodeText(std::string_view bytes);  // on a UTF-8 terminal

// The code page 437 glyph of one byte.
char32_t cp437Glyph(unsigned char byte);

// A text as UTF-8 that shows what a UTF-8 terminal's screen shows of it:
// valid UTF-8 as it is, any other text with each byte past ASCII as its
// code page 437 glyph. Bytes below 128 stay as they are.
std::string utf8AsShown(std::string_view bytes);

}  // namespace cadencer
