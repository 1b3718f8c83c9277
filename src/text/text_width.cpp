// Counting cells or bytes, and cutting a text at a character's end.
#include "text/text_width.h"

#include "text/character_width.h"
#include "text/utf8.h"

namespace cadencer {
namespace {

// The cells of a character that starts at `at` of a valid UTF-8 text.
std::size_t cellsAt(char32_t character, std::size_t at) {
    const int cells = cellWidth(character);
    return cells == 0 && at == 0 ? 1 : static_cast<std::size_t>(cells);
}

bool countsCells(std::string_view text, CharacterSet set) {
    return set == CharacterSet::Utf8 && isValidUtf8(text);
}

}  // namespace

std::size_t textWidth(std::string_view text, CharacterSet set) {
    if (!countsCells(text, set)) return text.size();
    std::size_t cells = 0;
    char32_t character = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8SequenceAt(text, at, character);
        cells += cellsAt(character, at);
        at += length;
    }
    return cells;
}

// Walks the text by sequences (a byte outside one is a sequence of its
// own). While the start read so far is valid UTF-8 in a UTF-8 locale it is
// measured in cells, else in bytes; a start that takes more than `columns`
// can only grow wider, as no character takes more cells than it has bytes.
std::string_view keptText(std::string_view text, std::size_t columns, CharacterSet set) {
    std::size_t kept = 0;
    std::size_t cells = 0;
    bool valid = set == CharacterSet::Utf8;
    char32_t character = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = utf8SequenceAt(text, at, character);
        if (length == 0) {
            length = 1;
            valid = false;
        }
        const std::size_t end = at + length;
        if (valid) cells += cellsAt(character, at);
        if ((valid ? cells : end) > columns) break;
        kept = end;
        at = end;
    }
    return text.substr(0, kept);
}

std::string fixedText(std::string_view text, std::size_t columns, CharacterSet set) {
    const std::string_view kept = keptText(text, columns, set);
    std::string fixed(kept);
    fixed.append(columns - textWidth(kept, set), ' ');
    return fixed;
}

std::vector<ShownCharacter> shownCharacters(std::string_view text, CharacterSet set) {
    std::vector<ShownCharacter> characters;
    if (!countsCells(text, set)) {
        for (std::size_t at = 0; at < text.size(); ++at) characters.push_back({at + 1, 1});
        return characters;
    }
    char32_t character = 0;
    for (std::size_t at = 0; at < text.size();) {
        at += utf8SequenceAt(text, at, character);
        const std::size_t cells = cellsAt(character, characters.empty() ? 0 : 1);
        if (cells == 0)
            characters.back() = {at, characters.back().cells};
        else
            characters.push_back({at, cells});
    }
    return characters;
}

std::string withoutPadding(const std::string& text) {
    const auto last = text.find_last_not_of(' ');
    return last == std::string::npos ? "" : text.substr(0, last + 1);
}

}  // namespace cadencer
