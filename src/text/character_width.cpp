// Cell widths looked up in the table generated from the Unicode data.
#include "text/character_width.h"

#include <algorithm>
#include <cstddef>

namespace cadencer {
namespace {

struct CharacterRange {
    char32_t first;
    char32_t last;
};

#include "text/character_widths.inc"

// The ranges are sorted and do not overlap.
template <std::size_t count>
bool inRanges(const CharacterRange (&ranges)[count], char32_t character) {
    const auto* end = ranges + count;
    const auto* found = std::lower_bound(ranges, end, character,
                                         [](const CharacterRange& range, char32_t c) { return range.last < c; });
    return found != end && found->first <= character;
}

}  // namespace

int cellWidth(char32_t character) {
    if (character < 0x300) return 1;
    if (inRanges(zeroWidth, character)) return 0;
    if (character >= 0x1100 && inRanges(doubleWidth, character)) return 2;
    return 1;
}

}  // namespace cadencer
