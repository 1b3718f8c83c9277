// What the user saw of a command's output: the rows it took on the screen,
// found once the command has ended from the screen before and after it,
// so that nothing is kept while the output flows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/glyphs.h"
#include "console/screen.h"

namespace cadencer {

// What is kept of the screen before a command, rather than a copy of it:
// its cursor's row and one fingerprint of each row's cells, enough to tell
// afterwards how far the rows have moved.
class RowPrints {
public:
    // Not explicit: a screen may be given wherever its prints are asked for.
    RowPrints(const Screen& screen);
    int cursorRow() const { return cursorRow_; }
    // Whether the row held the same cells as row `otherRow` of `other`.
    bool same(int row, const RowPrints& other, int otherRow) const {
        return prints_[static_cast<std::size_t>(row - 1)] == other.prints_[static_cast<std::size_t>(otherRow - 1)];
    }

private:
    std::array<std::uint64_t, screenRows> prints_{};
    int cursorRow_ = 1;
};

// The last `limit` rows of the output of a command that began on row
// `startRow` of `before` and left `after`, as text in the screen's character
// set, trailing blanks cut; blank rows at the end are left out.
std::vector<std::string> commandOutputRows(const RowPrints& before, const Screen& after, int startRow,
                                           std::size_t limit, const TextEncoding& encoding);

// A row's characters as bytes of the character set; a character the set
// lacks becomes "?".
std::string textInSet(const std::u32string& characters, const TextEncoding& encoding);

}  // namespace cadencer
