/*
 * Decodes byte strings into characters and back, and checks how many cells a character takes. The
 * decoder is tried with its default encoding, with an 8-bit set and with a set that has nothing
 * past ASCII, because the same bytes read differently under them.
 */
#include "console/glyphs.h"

#include <gtest/gtest.h>

#include "support/encodings.h"

namespace cadencer {
namespace {

TEST(Glyphs, ValidUtf8TakesOneCellPerCharacter) {
    EXPECT_EQ(decodeText("Gr\xc3\xbc\xc3\x9f"), U"Grüß");
}

TEST(Glyphs, OtherBytesShowAsCodePage437) {
    // 0x81 alone is not UTF-8: the whole text is shown byte by byte.
    EXPECT_EQ(decodeText("\x81\xc9\xcd\xbb"), U"ü╔═╗");
    // The explicit length of 4 keeps the final zero byte in the string; it is expected to show as
    // a blank.
    EXPECT_EQ(decodeText(std::string("\x01\x1b\x7f\x00", 4)), U"☺←⌂ ");
}

TEST(Glyphs, ControlCharactersNeverReachTheTerminal) {
    // A control inside valid UTF-8 text is shown as its graphic too.
    EXPECT_EQ(decodeText("a\x1b[2Jb"), U"a←[2Jb");
    // These two bytes are valid UTF-8 for the control U+009B, so nothing falls back to single
    // bytes; the replacement character is expected instead.
    EXPECT_EQ(decodeText("\xc2\x9b"), U"\ufffd");
}

TEST(Glyphs, Utf8EncodingRoundTrips) {
    std::string out;
    for (char32_t c : std::u32string(U"A╔€😀")) appendUtf8(out, c);
    EXPECT_EQ(decodeText(out), U"A╔€😀");
}

TEST(Glyphs, OnAn8BitTerminalEveryByteIsItsOwnCharacter) {
    const TextEncoding latin1 = testing::latin1Encoding();
    EXPECT_EQ(decodeText("caf\xe9", latin1), U"café");
    EXPECT_EQ(decodeText("caf\xc3\xa9", latin1), U"cafÃ©") << "valid UTF-8 is still 8-bit text there";
    EXPECT_EQ(decodeText("\x81\x01", latin1), U"ü☺") << "a byte that is no character there shows as code page 437";
}

TEST(Glyphs, ASetWithoutCharactersPastAsciiReadsTextsAsUtf8) {
    TextEncoding cLocale;
    cLocale.utf8 = false;
    EXPECT_EQ(decodeText("caf\xc3\xa9", cLocale), U"café");
    // E9 with nothing after it is not valid UTF-8, so it is read in code page 437, where it is Θ.
    EXPECT_EQ(decodeText("caf\xe9", cLocale), U"cafΘ");
}

TEST(Glyphs, CellWidths) {
    const std::pair<char32_t, int> cases[] = {
        {U'a', 1},      {U'é', 1},      {U'═', 1},      {U'日', 2},     {U'語', 2},      {U'\uff21', 2},
        {U'😀', 2},     {U'\u0301', 0}, {U'\u20dd', 0}, {U'\u200b', 0}, {U'\u1160', 0}, {U'\U00020000', 2},
    };
    for (auto [character, width] : cases) {
        SCOPED_TRACE(static_cast<unsigned>(character));
        EXPECT_EQ(cellWidth(character), width);
    }
}

}  // namespace
}  // namespace cadencer
