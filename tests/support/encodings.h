// Character sets for tests: ISO 8859-1, whose bytes 160 to 255 are the
// Unicode characters of the same numbers, as a terminal in such a locale has it.
#pragma once

#include "console/glyphs.h"

namespace cadencer::testing {

inline TextEncoding latin1Encoding() {
    TextEncoding encoding;
    encoding.utf8 = false;
    for (char32_t character = 0xa0; character <= 0xff; ++character) encoding.upperHalf[character - 0x80] = character;
    return encoding;
}

}  // namespace cadencer::testing
