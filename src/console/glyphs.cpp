/*
 * Turns bytes into the characters the screen shows, gives their width in cells and writes
 * characters back as UTF-8. decodeText reads UTF-8 or the encoding's own upper half, and falls
 * back to code page 437 for what does not decode. Control characters pass through shownGlyph on
 * either way, so that decoded text holds visible glyphs in their place.
 */
#include "console/glyphs.h"

#include <algorithm>
#include <array>
#include <optional>

namespace cadencer {
namespace {

struct CharacterRange {
    char32_t first;
    char32_t last;
};

#include "console/character_widths.inc"

// The ranges are sorted and do not overlap.
template <std::size_t count>
bool inRanges(const CharacterRange (&ranges)[count], char32_t character) {
    const auto* end = ranges + count;
    // Finds the first range that does not end before the character. With ranges 10-20 and 30-40,
    // 25 finds 30-40, whose first is greater, so the answer is false.
    const auto* found = std::lower_bound(ranges, end, character,
                                         [](const CharacterRange& range, char32_t c) { return range.last < c; });
    return found != end && found->first <= character;
}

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

// Decodes strict UTF-8 (no overlong forms, no surrogates); nullopt if invalid.
std::optional<std::u32string> decodeUtf8(std::string_view bytes) {
    std::u32string out;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        int length = 0;
        char32_t value = 0;
        char32_t minimum = 0;
        if (lead < 0x80) {
            length = 1, value = lead;
        } else if ((lead & 0xe0) == 0xc0) {
            length = 2, value = lead & 0x1f, minimum = 0x80;
        } else if ((lead & 0xf0) == 0xe0) {
            length = 3, value = lead & 0x0f, minimum = 0x800;
        } else if ((lead & 0xf8) == 0xf0) {
            length = 4, value = lead & 0x07, minimum = 0x10000;
        } else {
            return std::nullopt;
        }
        if (i + static_cast<std::size_t>(length) > bytes.size()) return std::nullopt;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
            if ((next & 0xc0) != 0x80) return std::nullopt;
            // Each continuation byte adds six bits: E2 82 AC gives 2, then 0x82, then 0x20AC.
            value = (value << 6) | (next & 0x3f);
        }
        // The minimum catches overlong forms: C0 80 decodes to 0, below 0x80.
        if (value < minimum || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return std::nullopt;
        out.push_back(value);
        i += static_cast<std::size_t>(length);
    }
    return out;
}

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
            // A zero in the table means the encoding has no character of its own here, so the code
            // page 437 glyph is used.
            const char32_t own = code < 0x80 ? 0 : encoding.upperHalf[code - 0x80u];
            glyphs.push_back(own != 0 ? shownGlyph(own) : cp437Glyph(code));
        }
    } else if (auto decoded = decodeUtf8(bytes)) {
        for (char32_t character : *decoded) glyphs.push_back(shownGlyph(character));
    } else {
        // One invalid sequence makes the whole text code page 437: a lone byte 0x82 shows as é.
        for (char byte : bytes) glyphs.push_back(cp437Glyph(static_cast<unsigned char>(byte)));
    }
    return glyphs;
}

std::u32string decodeText(std::string_view bytes) { return decodeText(bytes, TextEncoding{}); }

int cellWidth(char32_t character) {
    // Below 0x300 the width tables are not consulted, so Latin letters count as one cell without a
    // search.
    if (character < 0x300) return 1;
    if (inRanges(zeroWidth, character)) return 0;
    if (character >= 0x1100 && inRanges(doubleWidth, character)) return 2;
    return 1;
}

// The reverse of decodeUtf8 for one character: U+20AC becomes E2 82 AC. The value is not checked,
// so the caller must pass a valid code point.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xc0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xe0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    } else {
        out.push_back(static_cast<char>(0xf0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    }
}

}  // namespace cadencer
