// The terminal's character set as the locale names it, and the translations
// of characters to and from it: the model's cells to the bytes the terminal
// shows, a command's output to what the emulator reads.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <string_view>
#include <utility>
#include <vector>

#include "console/glyphs.h"

namespace cadencer {

// Takes the character type of the environment's locale (LC_ALL, LC_CTYPE,
// LANG) and tells its character set: UTF-8, or 8 bits with the characters
// its bytes stand for.
TextEncoding localeEncoding();

// A plain ASCII character that stands in for one a terminal cannot show:
// a letter without its accent, a line of a box as - | = +, a block as #,
// and ? for anything else. Where the C library transliterates, its answer
// comes first (TerminalCharset); this table is for what it leaves.
char plainSubstitute(char32_t character);

class TerminalCharset {
public:
    explicit TerminalCharset(const TextEncoding& encoding = TextEncoding{});
    const TextEncoding& encoding() const { return encoding_; }

    // Appends the bytes that show one character. A control character, or
    // one the terminal's set lacks, becomes one byte that stands in for it:
    // the C library's transliteration into the set (iconv with //TRANSLIT),
    // its first letter where that takes more than the one cell, else a plain
    // substitute. No byte of 128 to 159 is ever sent to an 8-bit terminal.
    void append(std::string& out, char32_t character) const;
    // Whether the character is shown as one plain ASCII byte.
    static bool isPlain(char32_t character) { return character >= 0x20 && character < 0x7f; }

    // A command's output as UTF-8 for the emulator. UTF-8 passes as it is
    // (also where the set has no characters past ASCII);
    // on an 8-bit terminal every byte becomes its character, a byte of 128
    // to 159 that is no character the 7-bit form of that control (ESC and
    // the byte less 64), and a byte without a character its code page 437
    // glyph.
    void decodeOutput(std::string_view bytes, std::string& out) const;

private:
    char standIn(char32_t character) const;

    TextEncoding encoding_;
    // iconv's descriptor into the set, shared by copies; none without one.
    std::shared_ptr<void> transliteration_;
    // Each character is transliterated once: a screen repeats its characters.
    mutable std::unordered_map<char32_t, char> standIns_;
    bool readsUtf8_;
    std::vector<std::pair<char32_t, unsigned char>> byteOf_;  // sorted by character
    std::array<std::string, 128> upperUtf8_;                   // what bytes 128 to 255 decode to
};

}  // namespace cadencer
