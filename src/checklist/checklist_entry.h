// One job of the checklist, and the checklist itself.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "text/text_width.h"

namespace cadencer {

constexpr std::size_t dateWidth = 10;
constexpr std::size_t lineWidth = 80;
constexpr std::size_t maxEntries = 10;

// The fixed texts are cut and padded by text/text_width.h's rule: the
// texts of 80 fill one screen row.

struct ChecklistEntry {
    std::string lastRun = std::string(dateWidth, ' ');  // mm-dd-yyyy, or blanks
    float intervalDays = 0;
    std::array<std::string, 3> screenLines{std::string(lineWidth, ' '), std::string(lineWidth, ' '),
                                           std::string(lineWidth, ' ')};
    std::string command = std::string(lineWidth, ' ');
    bool operator==(const ChecklistEntry&) const = default;
};

// Entries in file order; entry n of the file is element n - 1.
using Checklist = std::vector<ChecklistEntry>;

}  // namespace cadencer
