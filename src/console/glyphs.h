// How the bytes of a printed text become the characters shown in screen cells.
#pragma once

#include <string>
#include <string_view>

namespace cadencer {

// A text that is valid UTF-8 is decoded, one cell per character; any other
// text takes one cell per byte, shown as its code page 437 glyph. Control
// characters are shown as the code page 437 graphics, NUL as a blank.
std::u32string decodeText(std::string_view bytes);

// The code page 437 glyph of one byte.
char32_t cp437Glyph(unsigned char byte);

void appendUtf8(std::string& out, char32_t character);

}  // namespace cadencer
