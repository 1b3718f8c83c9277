// Merging the edited checklist with the file as it changed on disk since it
// was loaded: a changed field, a deletion, an addition and a move are each a
// change of one side, taken where the other side left that entry alone; a
// deletion on one side of an entry the other side changed, and a field both
// changed differently, are conflicts for the user to settle.
//
// The file names no entry, so an entry is known across the three lists so:
// between the loaded list and the edits by the editor's own record
// (`Origins`: an entry keeps its origin through edits and moves, an added
// one has none); between the loaded list and the disk by likeness (see
// `diskPlaces`). What the merge keeps: with no change on one side the
// result is the other side, byte for byte; an entry neither side deleted is
// never lost; two entries that both sides hold in the same order keep it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "calendar/day_number.h"
#include "checklist/checklist_entry.h"

namespace cadencer {

// For each entry of a list, the entry of another list it came from (none for a new one).
using Origins = std::vector<std::optional<std::size_t>>;

// Origins of a checklist as loaded: each entry its own.
Origins originsOf(const Checklist& loaded);

// Which entry on disk each loaded entry became, none for one deleted there.
// Two entries are taken for one when they are alike: equal but for at most
// one field, or with the same command or the same first text line (a blank
// one not counting); an entry whose command and first line both changed is
// a deletion and an addition. Alike entries in the same order on both sides
// are paired first, as a comparison of two files pairs lines: as many pairs
// as can keep their order, then the closer ones (more equal fields); of what
// is left, alike entries are paired out of order (moved), closest first.
Origins diskPlaces(const Checklist& base, const Checklist& disk);

enum class MergeConflictKind { BothChanged, ChangedHereDeletedOnDisk, DeletedHereChangedOnDisk };

struct MergeConflict {
    MergeConflictKind kind = MergeConflictKind::BothChanged;
    std::size_t index = 0;                 // in the merged checklist
    std::optional<std::size_t> mineIndex;  // in the edits, none for an entry deleted here
    std::size_t loadedIndex = 0;           // in the checklist as loaded
    ChecklistEntry loaded;
    // The entry as each choice keeps it; none where that choice deletes it.
    std::optional<ChecklistEntry> keepingMine;
    std::optional<ChecklistEntry> keepingDisk;
};

struct MergeResult {
    Checklist merged;  // a conflict holds the user's choice here until settled (else the disk's)
    Origins origins;   // into the checklist on disk
    std::vector<MergeConflict> conflicts;
    std::vector<std::size_t> fromDisk;       // merged entries that took changes or their place from disk
    std::vector<std::size_t> deletedOnDisk;  // entries of the edits that a deletion on disk took away
    std::vector<std::size_t> chosen;         // merged entries that a settled conflict kept
};

// `base` as loaded, `mine` as edited with its `origins` into `base`, `disk`
// as the file holds it now. The merged order: two entries stand as both
// sides have them, else as the side that changed their order from the
// loaded one has them (the edits, where both changed it); an added entry
// comes after the entry it follows on its side.
MergeResult mergeChecklists(const Checklist& base, const Checklist& mine, const Origins& origins,
                            const Checklist& disk);

// The merge with each conflict settled by the choice at its place: the
// entry as that side keeps it, or gone. The conflicts are then none.
enum class MergeChoice { Mine, Disk };
MergeResult settleConflicts(MergeResult result, const std::vector<MergeChoice>& choices);

// What a merge took from disk, for the message after the save: "merged the
// changes on disk: entry 1 from disk, your entry 3 deleted on disk"; where
// that is longer than `room`, "merged: entry 1 ...", then counts instead.
std::string mergeSummary(const MergeResult& result, std::size_t room);

// A conflict as the screen shows it: what happened on each side, then the
// fields that differ, a row each; and the question that settles it, with
// its keys (h keeps the edits' side, d the disk's, o writes all of the
// edits over the file, Esc leaves it unsaved).
std::vector<std::string> conflictRows(const MergeConflict& conflict, DayNumber today);
std::string conflictQuestion(const MergeConflict& conflict);

// The names of the fields in which the two differ: "last run", "command".
std::vector<std::string> differingFields(const ChecklistEntry& a, const ChecklistEntry& b);

}  // namespace cadencer
