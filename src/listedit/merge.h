// Merging the edited checklist with the file as it changed on disk since it
// was loaded: entries the user did not touch take the disk's version, fields
// the user changed keep the user's, and where both changed one field the
// entry is a conflict for the user to settle.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "checklist/checklist_entry.h"

namespace cadencer {

// For each entry being edited, the loaded entry it came from (none for a new one).
using Origins = std::vector<std::optional<std::size_t>>;

// Origins of a checklist as loaded: each entry its own.
Origins originsOf(const Checklist& loaded);

struct MergeConflict {
    std::size_t index = 0;  // in the merged checklist
    // The merged entry with the user's value, or the disk's, in each field both changed.
    ChecklistEntry keepingMine;
    ChecklistEntry keepingDisk;
};

struct MergeResult {
    Checklist merged;  // conflicts hold the user's version until settled
    Origins origins;   // into the checklist on disk
    std::vector<MergeConflict> conflicts;
    std::vector<std::size_t> fromDisk;  // merged entries that took changes from the disk, from 0
};

// `base` as loaded, `mine` as edited with its `origins` into `base`, `disk`
// as the file holds it now.
MergeResult mergeChecklists(const Checklist& base, const Checklist& mine, const Origins& origins,
                            const Checklist& disk);

// The names of the fields in which the two differ: "last run", "command".
std::vector<std::string> differingFields(const ChecklistEntry& a, const ChecklistEntry& b);

}  // namespace cadencer
