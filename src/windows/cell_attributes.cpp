// A cell's character as UTF-16 and its colours as the PC attribute byte.
#include "windows/cell_attributes.h"

namespace cadencer {

ConsoleCell consoleCellOf(const Cell& cell) {
    const int foreground = cell.foreground % 16;
    const int background = cell.background % 8;
    const bool single = cell.glyph < 0xD800 || (cell.glyph > 0xDFFF && cell.glyph <= 0xFFFF);
    // Foreground 30 on background 12 becomes 14 on 4, attribute 0x4E.
    return ConsoleCell{single ? static_cast<wchar_t>(cell.glyph) : L'?',
                       static_cast<std::uint16_t>(background << 4 | foreground)};
}

Cell modelCellOf(const ConsoleCell& cell) {
    Cell model;
    model.glyph = cell.character == 0 ? U' ' : static_cast<char32_t>(cell.character);
    model.foreground = cell.attribute & 0x0F;
    // All four bits are kept: 0xC1 gives background 12, which consoleCellOf turns into 4.
    model.background = (cell.attribute >> 4) & 0x0F;
    return model;
}

}  // namespace cadencer
