// The matching of keys, the hint line and the help screen's layout.
#include "listedit/key_table.h"

#include <algorithm>
#include <iterator>

namespace cadencer {
namespace {

// Two items to a row, each in its half: keys from column 3 and their words
// from column 20, then keys from column 43 and their words from column 56.
constexpr std::size_t keysColumn = 17;
constexpr std::size_t leftHalf = 42;
constexpr std::size_t rightHalf = 38;
constexpr std::size_t rightKeysColumn = 13;

char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string padded(const std::string& text, std::size_t width) {
    return text.size() >= width ? text + "  " : text + std::string(width - text.size(), ' ');
}

std::string leftItem(const KeyWords& words) { return "  " + padded(words.helpKeys, keysColumn) + words.helpWords; }
std::string rightItem(const KeyWords& words) {
    return padded(words.helpKeys, std::max(rightKeysColumn, words.helpKeys.size() + 2)) + words.helpWords;
}

}  // namespace

bool matches(const KeyWords& words, const EditKey& key) {
    return std::any_of(words.presses.begin(), words.presses.end(), [&](const KeyPress& press) {
        if (press.kind != key.kind) return false;
        if (press.kind != EditKeyKind::Character || press.character == anyCharacter) return true;
        return lowered(press.character) == lowered(key.character);
    });
}

std::string hintLine(const std::vector<KeyWords>& table) {
    std::string line;
    for (const KeyWords& words : table) {
        if (words.hintKeys.empty()) continue;
        line += (line.empty() ? "" : "  ") + words.hintKeys + " " + words.hintWords;
    }
    return line;
}

std::vector<std::string> helpRows(const std::vector<KeyWords>& table) {
    // Keys told together with the one before them have no words of their own.
    std::vector<KeyWords> told;
    std::copy_if(table.begin(), table.end(), std::back_inserter(told), [](const KeyWords& w) { return !w.helpKeys.empty(); });
    std::vector<std::string> rows;
    for (std::size_t k = 0; k < told.size(); ++k) {
        const std::string left = leftItem(told[k]);
        if (k + 1 < told.size() && left.size() + 2 <= leftHalf && rightItem(told[k + 1]).size() <= rightHalf) {
            rows.push_back(padded(left, leftHalf) + rightItem(told[++k]));
        } else {
            rows.push_back(left);
        }
    }
    return rows;
}

}  // namespace cadencer
