#include "console/glyphs.h"

#include <gtest/gtest.h>

namespace cadencer {
namespace {

TEST(Glyphs, ValidUtf8TakesOneCellPerCharacter) {
    EXPECT_EQ(decodeText("Gr\xc3\xbc\xc3\x9f"), U"Grüß");
}

TEST(Glyphs, OtherBytesShowAsCodePage437) {
    // 0x81 alone is not UTF-8: the whole text is shown byte by byte.
    EXPECT_EQ(decodeText("\x81\xc9\xcd\xbb"), U"ü╔═╗");
    EXPECT_EQ(decodeText(std::string("\x01\x1b\x7f\x00", 4)), U"☺←⌂ ");
}

TEST(Glyphs, ControlCharactersNeverReachTheTerminal) {
    // A control inside valid UTF-8 text is shown as its graphic too.
    EXPECT_EQ(decodeText("a\x1b[2Jb"), U"a←[2Jb");
    EXPECT_EQ(decodeText("\xc2\x9b"), U"\ufffd");
}

TEST(Glyphs, Utf8EncodingRoundTrips) {
    std::string out;
    for (char32_t c : std::u32string(U"A╔€😀")) appendUtf8(out, c);
    EXPECT_EQ(decodeText(out), U"A╔€😀");
}

}  // namespace
}  // namespace cadencer
