// Row fingerprints before a command, and the rows after it that differ.
#include "console/command_output.h"

#include <algorithm>

namespace cadencer {
namespace {

// FNV-1a over every field of the row's cells.
std::uint64_t printOf(const Screen& screen, int row) {
    std::uint64_t print = 0xcbf29ce484222325u;
    auto add = [&](std::uint64_t value) {
        for (int k = 0; k < 8; ++k, value >>= 8) print = (print ^ (value & 0xffu)) * 0x100000001b3u;
    };
    for (int column = 1; column <= screenColumns; ++column) {
        const Cell& cell = screen.cell(row, column);
        add(cell.glyph);
        add(static_cast<std::uint64_t>(cell.foreground) << 32 | static_cast<std::uint32_t>(cell.background));
        add(static_cast<std::uint64_t>(cell.marks[0]) << 32 | cell.marks[1]);
        add(cell.underline ? 1 : 0);
    }
    return print;
}

// How many rows the screen above the command's first row has moved up: the
// fewest for which the rows above it still stand as they stood, shifted. A
// command that drew over them (a cleared screen, a full-screen program) has
// every row taken.
int rowsScrolled(const RowPrints& before, const RowPrints& after, int startRow) {
    for (int shift = 0; shift < startRow - 1; ++shift) {
        bool kept = true;
        for (int row = 1; kept && row + shift < startRow; ++row) kept = after.same(row, before, row + shift);
        if (kept) return shift;
    }
    return startRow - 1;
}

std::u32string rowCharacters(const Screen& screen, int row) {
    std::u32string characters;
    for (int column = 1; column <= screenColumns; ++column) {
        const Cell& cell = screen.cell(row, column);
        if (cell.isRightHalf()) continue;
        characters += cell.glyph;
        for (char32_t mark : cell.marks)
            if (mark != 0) characters += mark;
    }
    const auto last = characters.find_last_not_of(U' ');
    characters.resize(last == std::u32string::npos ? 0 : last + 1);
    return characters;
}

}  // namespace

RowPrints::RowPrints(const Screen& screen) : cursorRow_(screen.cursorRow()) {
    for (int row = 1; row <= screenRows; ++row) prints_[static_cast<std::size_t>(row - 1)] = printOf(screen, row);
}

std::string textInSet(const std::u32string& characters, const TextEncoding& encoding) {
    std::string bytes;
    const bool utf8 = encoding.utf8 || encoding.readsUtf8();
    for (char32_t character : characters) {
        if (character < 0x80) {
            bytes += static_cast<char>(character);
        } else if (utf8) {
            appendUtf8(bytes, character);
        } else {
            const auto at = std::find(encoding.upperHalf.begin(), encoding.upperHalf.end(), character);
            bytes += at == encoding.upperHalf.end() ? '?'
                                                    : static_cast<char>(0x80 + (at - encoding.upperHalf.begin()));
        }
    }
    return bytes;
}

std::vector<std::string> commandOutputRows(const RowPrints& before, const Screen& after, int startRow,
                                           std::size_t limit, const TextEncoding& encoding) {
    const int first = startRow - rowsScrolled(before, RowPrints(after), startRow);
    std::vector<std::u32string> rows;
    for (int row = first; row <= screenRows; ++row) rows.push_back(rowCharacters(after, row));
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    const std::size_t from = rows.size() > limit ? rows.size() - limit : 0;
    std::vector<std::string> texts;
    for (std::size_t k = from; k < rows.size(); ++k) texts.push_back(textInSet(rows[k], encoding));
    return texts;
}

}  // namespace cadencer
