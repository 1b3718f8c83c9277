// The number conversion that the field reader and the calendar share.
#pragma once

#include <string_view>

namespace cadencer {

// Blanks, TABs, LFs and CRs are ignored wherever they stand. A sign, digits,
// a point and more digits, an E or D exponent; reading stops at the first
// character that cannot continue the number and gives 0 when no digit was
// read. "&H" starts a hexadecimal whole number, "&O" or a bare "&" an octal
// one. Rounded to single precision; a value beyond it raises error 6.
float numberValue(std::string_view text);

}  // namespace cadencer
