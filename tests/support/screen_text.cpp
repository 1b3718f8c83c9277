/*
 * Turns expected text and screen cells into forms that tests compare directly. Rows and columns
 * count from 1.
 */
#include "support/screen_text.h"

namespace cadencer::testing {

// Pads by characters, not bytes, so UTF-8 rows compare whole.
std::string row80(const std::string& text) {
    std::size_t characters = 0;
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so a two-byte letter adds one.
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xc0) != 0x80) ++characters;
    return characters >= 80 ? text : text + std::string(80 - characters, ' ');
}

// `column` must be at least 1: at(3, "ab") puts two blanks before ab.
std::string at(int column, const std::string& text) {
    return row80(std::string(static_cast<std::size_t>(column - 1), ' ') + text);
}

bool cellColors(const Screen& screen, int row, int first, int last, int foreground, int background) {
    // An empty range, with `first` beyond `last`, counts as matching.
    for (int column = first; column <= last; ++column) {
        const Cell& cell = screen.cell(row, column);
        if (cell.foreground != foreground || cell.background != background) return false;
    }
    return true;
}

bool rowColors(const Screen& screen, int row, int foreground, int background) {
    return cellColors(screen, row, 1, screenColumns, foreground, background);
}

std::string screenText(const Screen& screen) {
    std::string text;
    for (int row = 1; row <= screenRows; ++row) text += screen.rowText(row) + "\n";
    return text;
}

}  // namespace cadencer::testing
