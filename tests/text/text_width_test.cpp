#include "text/text_width.h"

#include <gtest/gtest.h>

#include <string>

namespace cadencer {
namespace {

TEST(TextWidth, CountsTheCellsATextTakes) {
    const struct {
        std::string text;
        CharacterSet set;
        std::size_t width;
    } cases[] = {
        {"plain", CharacterSet::Utf8, 5},
        {"caf\xc3\xa9", CharacterSet::Utf8, 4},                           // café
        {"\xe6\x97\xa5\xe6\x9c\xac", CharacterSet::Utf8, 4},              // 日本: wide
        {"e\xcc\x81", CharacterSet::Utf8, 1},                             // e and a combining acute
        {"\xcc\x81x", CharacterSet::Utf8, 2},                             // a mark first stands on a blank
        {"\xf0\x90\x8d\x88", CharacterSet::Utf8, 1},                      // a four-byte letter
        {"caf\xe9", CharacterSet::Utf8, 4},                               // Latin-1: a byte a column
        {"\xd0\x95\xe9", CharacterSet::Utf8, 3},                          // not UTF-8 as a whole: bytes
        {"caf\xc3\xa9", CharacterSet::SingleByte, 5},                     // an 8-bit locale counts bytes
        {"\xe6\x97\xa5", CharacterSet::SingleByte, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(textWidth(c.text, c.set), c.width);
    }
}

TEST(TextWidth, KeepsTheLongestStartThatFitsAndCutsOnlyAtACharactersEnd) {
    const std::string wide = "\xe6\x97\xa5";  // 日
    const struct {
        std::string text;
        std::size_t columns;
        CharacterSet set;
        std::string kept;
    } cases[] = {
        {"abcdef", 4, CharacterSet::Utf8, "abcd"},
        {"abc" + wide, 4, CharacterSet::Utf8, "abc"},                      // the wide character would straddle
        {"abce\xcc\x81" "f", 4, CharacterSet::Utf8, "abce\xcc\x81"},       // the mark stays with its letter
        {"abc\xe9\xe9", 4, CharacterSet::Utf8, "abc\xe9"},                 // Latin-1 bytes
        // Cyrillic with a stray byte past what fits: the start shows as
        // UTF-8 by itself, three letters in three cells.
        {"\xd0\x95\xd0\x96\xd0\x97\xff", 3, CharacterSet::Utf8, "\xd0\x95\xd0\x96\xd0\x97"},
        // Counted by bytes, the cut still never splits a UTF-8 sequence.
        {"a\xd0\x95\xd0\x96", 4, CharacterSet::SingleByte, "a\xd0\x95"},
        {"ab\xe9\xe9", 3, CharacterSet::SingleByte, "ab\xe9"},
        {"\xc9\xcd\xbb" "x", 2, CharacterSet::Utf8, "\xc9"},               // ╔═╗ of code page 437: ═╗ reads as one sequence
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(keptText(c.text, c.columns, c.set), c.kept);
        const std::string fixed = fixedText(c.text, c.columns, c.set);
        EXPECT_EQ(fixed.substr(0, c.kept.size()), c.kept);
        EXPECT_EQ(textWidth(fixed, c.set), c.columns) << "padded to the width";
        EXPECT_EQ(fixedText(fixed, c.columns, c.set), fixed) << "a fixed text stays as it is";
    }
}

TEST(TextWidth, ShownCharactersTakeTheirMarksAlong) {
    const auto characters = shownCharacters("e\xcc\x81\xe6\x97\xa5x", CharacterSet::Utf8);
    ASSERT_EQ(characters.size(), 3u);
    EXPECT_EQ(characters[0].end, 3u);
    EXPECT_EQ(characters[0].cells, 1u);
    EXPECT_EQ(characters[1].end, 6u);
    EXPECT_EQ(characters[1].cells, 2u);
    EXPECT_EQ(characters[2].end, 7u);
    EXPECT_EQ(shownCharacters("caf\xe9", CharacterSet::Utf8).size(), 4u) << "a byte a character where the text is not UTF-8";
}

}  // namespace
}  // namespace cadencer
