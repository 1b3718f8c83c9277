// A model cell as the Windows console stores it: a UTF-16 character and the
// PC's attribute byte (foreground in the low four bits, background above).
#pragma once

#include <cstdint>

#include "console/screen.h"

namespace cadencer {

struct ConsoleCell {
    wchar_t character = L' ';
    std::uint16_t attribute = 0x07;
    bool operator==(const ConsoleCell&) const = default;
};

// A blinking foreground (16 to 31) shows steady, as the console cannot
// blink; a background of 8 to 15 shows as n - 8. Characters beyond UTF-16's
// single units show as '?'.
ConsoleCell consoleCellOf(const Cell& cell);

// The model cell for what a command left in the console.
Cell modelCellOf(const ConsoleCell& cell);

}  // namespace cadencer
