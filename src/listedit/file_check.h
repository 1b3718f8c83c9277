// What a checklist file holds and what is wrong with it: whether Cadencer
// reads it, and when it does not, whether listedit can still make sense of
// it, with every problem found and the line where it stands.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "calendar/day_number.h"
#include "checklist/checklist_entry.h"

namespace cadencer {

enum class Readability {
    CadencerReads,  // Cadencer loads it as it is
    ListeditReads,  // Cadencer does not, but the entries can be recovered
    Unreadable,     // nothing sensible can be made of it
};

struct Problem {
    int line = 0;  // 1-based line of the file
    std::string text;
    bool operator==(const Problem&) const = default;
};

struct FileReport {
    // Whether Cadencer reads it is what Cadencer's own loader makes of it.
    Readability readability = Readability::Unreadable;
    std::vector<Problem> problems;  // in line order
    Checklist entries;              // all that were found, more than ten included
};

// The texts are measured as texts of `set` are.
FileReport checkChecklist(std::string_view bytes, DayNumber today, CharacterSet set = CharacterSet::Utf8);

}  // namespace cadencer
