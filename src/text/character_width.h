// How many screen cells one character takes.
#pragma once

namespace cadencer {

// 0 for a combining mark or a format character, 2 for an East Asian wide
// or fullwidth one, else 1 (controls included: the screen shows them as
// graphics of one cell).
int cellWidth(char32_t character);

}  // namespace cadencer
