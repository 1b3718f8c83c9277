// The PC's colour numbers and the ANSI terminal's differ in order: PC 1 is
// blue and 4 red, ANSI 1 is red and 4 blue (likewise cyan and brown). The
// mapping is its own inverse.
#pragma once

namespace cadencer {

// 0 to 15 either way; the bright half keeps its place.
constexpr int swapPcAndAnsiColor(int color) {
    constexpr int order[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return order[color % 8] + (color >= 8 ? 8 : 0);
}

}  // namespace cadencer
