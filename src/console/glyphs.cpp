// Decoding printed bytes: UTF-8, the terminal's 8-bit set, code page 437.
#include "console/glyphs.h"

#include <array>

namespace cadencer {
namespace {

// Code page 437: 1 to 31 and 127 in their IBM graphics forms, 128 to 255 as
// in Unicode's mapping table for the code page.
constexpr std::u32string_view lowGlyphs =
    U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
constexpr std::u32string_view highGlyphs =
    U"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»"
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    U"αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0";
// Both are indexed without a bounds check, by the character or by the byte minus 0x80, so a lost
// glyph has to stop the build.
static_assert(lowGlyphs.size() == 32 && highGlyphs.size() == 128);

char32_t shownGlyph(char32_t character) {
    if (character < 0x20) return lowGlyphs[character];
    if (character == 0x7f) return U'⌂';
    // C1 controls would be taken as commands by the terminal.
    if (character >= 0x80 && character < 0xa0) return U'\ufffd';
    return character;
}

}  // namespace

char32_t cp437Glyph(unsigned char byte) {
    if (byte < 0x80) return shownGlyph(byte);
    return highGlyphs[byte - 0x80u];
}

std::u32string decodeText(std::string_view bytes, const TextEncoding& encoding) {
    std::u32string glyphs;
    if (!encoding.readsUtf8()) {
        for (char byte : bytes) {
            const auto code = static_cast<unsigned char>(byte);
            const char32_t own = code < 0x80 ? 0 : encoding.upperHalf[code - 0x80u];
            glyphs.push_back(own != 0 ? shownGlyph(own) : cp437Glyph(code));
        }
    } else if (isValidUtf8(bytes)) {
        char32_t character = 0;
        for (std::size_t at = 0; at < bytes.size();) {
            at += utf8SequenceAt(bytes, at, character);
            glyphs.push_back(shownGlyph(character));
        }
    } else {
        for (char byte : bytes) glyphs.push_back(cp437Glyph(static_cast<unsigned char>(byte)));
    }
    return glyphs;
}

std::u32string decodeText(std::string_view bytes) { return decodeText(bytes, TextEncoding{}); }

std::string utf8AsShown(std::string_view bytes) {
    if (isValidUtf8(bytes)) return std::string(bytes);
    std::string out;
    for (char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        if (code < 0x80) out += byte;
        else appendUtf8(out, cp437Glyph(code));
    }
    return out;
}

}  // namespace cadencer
