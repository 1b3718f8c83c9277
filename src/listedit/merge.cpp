// Pairing the entries of the three lists, and merging them field by field.
#include "listedit/merge.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>

#include "listedit/entry_columns.h"

namespace cadencer {
namespace {

// Merges two versions of a checklist that both grew out of the same loaded one: the edits here and
// what is on disk. mergeChecklists finds the loaded entries in the edits through the origins and
// on disk through diskPlaces, settles them field by field, and lets mergedOrder put the kept ones
// in order. Where the sides cannot be reconciled it records a conflict; conflictRows and
// conflictQuestion word it, and settleConflicts applies the answers, given in the order of the
// conflicts, and clears them. mergeSummary tells what came of it. The functions work on lists in
// memory and touch no file.
constexpr std::size_t fieldCount = 6;
// Indexed by the field numbers that forEachField gives out, the same order in which shownFields
// lists its texts; a new field must go into all three, with fieldCount raised.
constexpr std::array<const char*, fieldCount> fieldNames = {"last run",         "interval",        "first text line",
                                                            "second text line", "third text line", "command"};

// Calls `action` with each field's number and that field of every entry, in the file's order.
template <typename Action, typename... Entries>
void forEachField(Action&& action, Entries&... entries) {
    // One call hands over the same field of all the entries, so an action takes as many values as
    // there are entries, after the number: two in sameFields, five in mergeChecklists.
    action(0, entries.lastRun...);
    action(1, entries.intervalDays...);
    for (std::size_t line = 0; line < 3; ++line) action(2 + line, entries.screenLines[line]...);
    action(5, entries.command...);
}

// Equal to the bit, so that what the merge keeps is exactly one side's value.
bool same(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }
bool same(const std::string& a, const std::string& b) { return a == b; }

std::array<bool, fieldCount> sameFields(const ChecklistEntry& a, const ChecklistEntry& b) {
    std::array<bool, fieldCount> equal{};
    forEachField([&](std::size_t field, const auto& x, const auto& y) { equal[field] = same(x, y); }, a, b);
    return equal;
}

int equalFields(const ChecklistEntry& a, const ChecklistEntry& b) {
    const auto equal = sameFields(a, b);
    return static_cast<int>(std::count(equal.begin(), equal.end(), true));
}

bool sameEntry(const ChecklistEntry& a, const ChecklistEntry& b) { return equalFields(a, b) == fieldCount; }

bool blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

bool alike(const ChecklistEntry& a, const ChecklistEntry& b) {
    // Alike means at least five of the six fields equal, or the same command, or the same first
    // text line. Blank commands and lines do not count, as entries that merely lack them would
    // otherwise pass for one another.
    return equalFields(a, b) + 1 >= static_cast<int>(fieldCount) || (a.command == b.command && !blank(a.command)) ||
           (a.screenLines[0] == b.screenLines[0] && !blank(a.screenLines[0]));
}

// The weight of a pair: any number of pairs outweighs one pair fewer, then more equal fields count.
int pairWeight(const ChecklistEntry& a, const ChecklistEntry& b) {
    // Alike entries share at least one field, so a pair weighs from 9 to 14; 0 says that the two
    // may not be paired, and diskPlaces tests for it.
    return alike(a, b) ? static_cast<int>(fieldCount) + 2 + equalFields(a, b) : 0;
}

// Which elements of a sequence of numbers stand out of its longest
// increasing run (one of them, the earliest ends first): those that moved.
std::vector<bool> outOfOrder(const std::vector<std::size_t>& sequence) {
    const std::size_t n = sequence.size();
    std::vector<std::size_t> longest(n, 1);
    std::vector<std::optional<std::size_t>> before(n);
    // longest[k] is the length of the longest increasing run ending at k, and before[k] the
    // position ahead of it there. For 0, 2, 1, 3 the lengths are 1, 2, 2, 3; the chain back from
    // the 3 goes over the 2 to the 0, and the 1 is what moved.
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t j = 0; j < k; ++j)
            if (sequence[j] < sequence[k] && longest[j] + 1 > longest[k]) {
                longest[k] = longest[j] + 1;
                before[k] = j;
            }
    std::vector<bool> moved(n, true);
    if (n == 0) return moved;
    std::optional<std::size_t> at = static_cast<std::size_t>(std::max_element(longest.begin(), longest.end()) - longest.begin());
    for (; at; at = before[*at]) moved[*at] = false;
    return moved;
}

// An entry the merge keeps, with its place on each side.
struct Kept {
    ChecklistEntry entry;
    std::optional<std::size_t> mine;
    std::optional<std::size_t> disk;
    std::optional<std::size_t> loaded;
    std::optional<std::size_t> conflict;  // in the result's conflicts
    bool changedFromDisk = false;         // a field, or the whole entry, is the disk's
};

// The order of the merge: repeatedly the first entry not yet placed of
// the edits or of the disk. Both start with the same one: it. One of them
// starts with one that only it holds: that one, the edits' first. Else they
// disagree on the order of their two first ones: the side that changed it
// from the loaded order has its way. An entry whose predecessors on either
// side are not all placed is never at the start of that side, so two
// entries both sides order alike keep that order.
std::vector<std::size_t> mergedOrder(const std::vector<Kept>& kept, const std::vector<std::size_t>& mine,
                                     const std::vector<std::size_t>& disk) {
    std::vector<bool> placed(kept.size(), false);
    std::vector<std::size_t> order;
    std::size_t i = 0;
    std::size_t j = 0;
    // An entry on both sides was paired through a loaded one, so its `loaded` is set; the
    // comparison of loaded places below relies on that.
    auto both = [&](std::size_t id) { return kept[id].mine && kept[id].disk; };
    for (;;) {
        while (i < mine.size() && placed[mine[i]]) ++i;
        while (j < disk.size() && placed[disk[j]]) ++j;
        if (i == mine.size() && j == disk.size()) return order;
        // Each pass places one entry, so the loop ends. When the two first ones are on both sides,
        // the one with the greater loaded place goes first. Loaded A, B: if the disk has B, A and
        // the edits A, B, then 0 < 1 picks the disk's B; with the sides exchanged, 1 < 0 fails and
        // B comes from the edits. Either way the move wins.
        std::size_t next = 0;
        if (j == disk.size()) next = mine[i];
        else if (i == mine.size()) next = disk[j];
        else if (mine[i] == disk[j] || !both(mine[i])) next = mine[i];
        else if (!both(disk[j])) next = disk[j];
        else next = *kept[mine[i]].loaded < *kept[disk[j]].loaded ? disk[j] : mine[i];
        placed[next] = true;
        order.push_back(next);
    }
}

std::string entryList(const std::vector<std::size_t>& indexes) {
    std::string text;
    for (std::size_t k = 0; k < indexes.size(); ++k)
        text += (k == 0 ? "" : k + 1 == indexes.size() ? " and " : ", ") + std::to_string(indexes[k] + 1);
    return (indexes.size() == 1 ? "entry " : "entries ") + text;
}

std::array<std::string, fieldCount> shownFields(const ChecklistEntry& entry, DayNumber today) {
    return {withoutPadding(entry.lastRun),        columnsOf(entry, 1, today).interval,
            withoutPadding(entry.screenLines[0]), withoutPadding(entry.screenLines[1]),
            withoutPadding(entry.screenLines[2]), withoutPadding(entry.command)};
}

}  // namespace

Origins originsOf(const Checklist& loaded) {
    Origins origins;
    for (std::size_t k = 0; k < loaded.size(); ++k) origins.emplace_back(k);
    return origins;
}

Origins diskPlaces(const Checklist& base, const Checklist& disk) {
    // Pairs that keep their order are found first, as a whole, and moved entries from what is
    // left. Loaded A, B, C and disk B, C, A, unlike one another and unchanged: B and C pair in
    // order for 28 against 14 for A, then A takes the last place, giving 2, 0, 1. A loaded entry
    // left without a partner stays empty.
    const std::size_t n = base.size();
    const std::size_t m = disk.size();
    std::vector<int> weight(n * m);
    for (std::size_t b = 0; b < n; ++b)
        for (std::size_t d = 0; d < m; ++d) weight[b * m + d] = pairWeight(base[b], disk[d]);
    // best[b][d]: the greatest weight of pairs in order among base[b..] and disk[d..].
    std::vector<int> best((n + 1) * (m + 1), 0);
    auto at = [&](std::size_t b, std::size_t d) -> int& { return best[b * (m + 1) + d]; };
    for (std::size_t b = n; b-- > 0;)
        for (std::size_t d = m; d-- > 0;) {
            const int w = weight[b * m + d];
            // Filled from the ends backwards, as a cell needs the ones after it; the extra row and
            // column of zeros stand for nothing left on one side. The choice is to pass over b, to
            // pass over d, or to pair the two.
            at(b, d) = std::max({at(b + 1, d), at(b, d + 1), w > 0 ? w + at(b + 1, d + 1) : 0});
        }
    Origins places(n);
    std::vector<bool> taken(m, false);
    for (std::size_t b = 0, d = 0; b < n && d < m;) {
        const int w = weight[b * m + d];
        if (w > 0 && at(b, d) == w + at(b + 1, d + 1)) {
            places[b] = d;
            taken[d] = true;
            ++b;
            ++d;
        } else if (at(b, d) == at(b + 1, d)) {
            ++b;
        } else {
            ++d;
        }
    }
    // What is left: moves, the closest pair first, then the nearest places.
    for (;;) {
        std::optional<std::pair<std::size_t, std::size_t>> pick;
        // Lower is better: the negated weight puts the heaviest pair first, and the distance
        // decides between equal weights. The strict comparison below keeps the first pair found
        // when both are equal.
        auto rank = [&](std::size_t b, std::size_t d) {
            const std::size_t distance = b > d ? b - d : d - b;
            return std::pair{-weight[b * m + d], distance};
        };
        for (std::size_t b = 0; b < n; ++b)
            for (std::size_t d = 0; d < m; ++d)
                if (!places[b] && !taken[d] && weight[b * m + d] > 0 && (!pick || rank(b, d) < rank(pick->first, pick->second)))
                    pick = std::pair{b, d};
        if (!pick) return places;
        places[pick->first] = pick->second;
        taken[pick->second] = true;
    }
}

MergeResult mergeChecklists(const Checklist& base, const Checklist& mine, const Origins& origins,
                            const Checklist& disk) {
    const Origins places = diskPlaces(base, disk);
    // Each loaded entry's place in the edits; a second claim on one is a new entry.
    Origins inMine(base.size());
    Origins originOf(mine.size());
    // An entry beyond the end of `origins`, or with an origin outside the loaded list, counts as
    // new, like one without an origin.
    for (std::size_t k = 0; k < mine.size() && k < origins.size(); ++k)
        if (origins[k] && *origins[k] < base.size() && !inMine[*origins[k]]) {
            inMine[*origins[k]] = k;
            originOf[k] = origins[k];
        }
    Origins loadedOf(disk.size());
    for (std::size_t b = 0; b < base.size(); ++b)
        if (places[b]) loadedOf[*places[b]] = b;

    MergeResult result;
    std::vector<Kept> kept;
    std::vector<std::size_t> mineOrder(mine.size(), 0);
    std::vector<std::size_t> diskOrder(disk.size(), 0);
    std::vector<bool> inMineOrder(mine.size(), false);
    std::vector<bool> inDiskOrder(disk.size(), false);
    // An entry's number is its index in `kept`, noted at its place on each side that holds it.
    // Places left unmarked belong to entries that dropped out.
    auto keep = [&](Kept entry) {
        if (entry.mine) {
            mineOrder[*entry.mine] = kept.size();
            inMineOrder[*entry.mine] = true;
        }
        if (entry.disk) {
            diskOrder[*entry.disk] = kept.size();
            inDiskOrder[*entry.disk] = true;
        }
        kept.push_back(std::move(entry));
    };
    auto conflict = [&](MergeConflictKind kind, std::size_t loaded, std::optional<std::size_t> here,
                        std::optional<ChecklistEntry> keepingMine, std::optional<ChecklistEntry> keepingDisk) {
        // The index in the merged list is not known before the order is, so 0 holds the place
        // until the final loop. A side that wants the entry gone is passed as an empty optional.
        result.conflicts.push_back({kind, 0, here, loaded, base[loaded], std::move(keepingMine), std::move(keepingDisk)});
        return result.conflicts.size() - 1;
    };

    for (std::size_t k = 0; k < mine.size(); ++k) {
        const auto loaded = originOf[k];
        if (!loaded) {
            keep({mine[k], k, std::nullopt, std::nullopt, std::nullopt, false});
            continue;
        }
        const auto place = places[*loaded];
        if (!place) {
            // Deleted on disk and untouched here: the deletion stands, noted by the entry's index
            // in the edits, as it has none in the result. A change here makes it a conflict
            // instead, with the entry kept until that is settled.
            if (sameEntry(mine[k], base[*loaded])) result.deletedOnDisk.push_back(k);
            else
                keep({mine[k], k, std::nullopt, loaded,
                      conflict(MergeConflictKind::ChangedHereDeletedOnDisk, *loaded, k, mine[k], std::nullopt), false});
            continue;
        }
        // Each field: the disk's where the user left it, the user's where the disk left it.
        ChecklistEntry keepingMine;
        ChecklistEntry keepingDisk;
        bool agreed = true;
        forEachField(
            [&](std::size_t, auto& withMine, auto& withDisk, const auto& was, const auto& here, const auto& there) {
                // Loaded interval 7, here 7, disk 14: both versions get 14. Here 10, disk 7: both
                // get 10. Here 10, disk 14: one gets 10, the other 14, and the entry is a
                // conflict. So the two versions differ just in fields that both sides changed to
                // different values; the rest is merged in both.
                withMine = same(here, was) ? there : here;
                withDisk = same(there, was) ? here : there;
                agreed = agreed && same(withMine, withDisk);
            },
            keepingMine, keepingDisk, base[*loaded], mine[k], disk[*place]);
        const bool changed = !sameEntry(keepingMine, mine[k]);
        const auto settled = agreed ? std::nullopt
                                    : std::optional{conflict(MergeConflictKind::BothChanged, *loaded, k, keepingMine,
                                                             keepingDisk)};
        keep({keepingMine, k, place, loaded, settled, agreed && changed});
    }
    for (std::size_t d = 0; d < disk.size(); ++d) {
        // Entries still in the edits were dealt with above. Those new on disk are taken over.
        // Those deleted here drop out if the disk left them unchanged, and become a conflict if it
        // did not.
        const auto loaded = loadedOf[d];
        if (!loaded) keep({disk[d], std::nullopt, d, std::nullopt, std::nullopt, true});
        else if (!inMine[*loaded] && !sameEntry(disk[d], base[*loaded]))
            keep({disk[d], std::nullopt, d, loaded,
                  conflict(MergeConflictKind::DeletedHereChangedOnDisk, *loaded, std::nullopt, std::nullopt, disk[d]), false});
    }

    // The sides' orders of what is kept, and what each side moved.
    std::vector<std::size_t> mineSide;
    std::vector<std::size_t> diskSide;
    for (std::size_t k = 0; k < mine.size(); ++k)
        if (inMineOrder[k]) mineSide.push_back(mineOrder[k]);
    for (std::size_t d = 0; d < disk.size(); ++d)
        if (inDiskOrder[d]) diskSide.push_back(diskOrder[d]);
    // Judged on entries that both sides hold, since a new one has no loaded place to have moved
    // from. out[k] belongs to both[k], as the two lists grow together.
    auto movedOn = [&](const std::vector<std::size_t>& side) {
        std::vector<std::size_t> both;
        std::vector<std::size_t> loaded;
        for (std::size_t id : side)
            if (kept[id].mine && kept[id].disk) {
                both.push_back(id);
                loaded.push_back(*kept[id].loaded);
            }
        const std::vector<bool> out = outOfOrder(loaded);
        std::vector<bool> moved(kept.size(), false);
        for (std::size_t k = 0; k < both.size(); ++k) moved[both[k]] = out[k];
        return moved;
    };
    const std::vector<bool> movedHere = movedOn(mineSide);
    const std::vector<bool> movedOnDisk = movedOn(diskSide);

    for (std::size_t id : mergedOrder(kept, mineSide, diskSide)) {
        const Kept& entry = kept[id];
        const std::size_t index = result.merged.size();
        // The conflict gets its true index here. Other entries are put down to the disk if it
        // changed them, or if it moved them and the user did not.
        if (entry.conflict) result.conflicts[*entry.conflict].index = index;
        else if (entry.changedFromDisk || (movedOnDisk[id] && !movedHere[id])) result.fromDisk.push_back(index);
        result.merged.push_back(entry.entry);
        // The new origins point into the disk's list, which can then serve as the loaded one for a
        // next merge; an entry the disk does not hold has none.
        result.origins.push_back(entry.disk);
    }
    // Puts the conflicts in the order of the result, the one settleConflicts matches its choices
    // to. The conflict numbers in `kept` no longer hold after this.
    std::sort(result.conflicts.begin(), result.conflicts.end(),
              [](const MergeConflict& a, const MergeConflict& b) { return a.index < b.index; });
    return result;
}

MergeResult settleConflicts(MergeResult result, const std::vector<MergeChoice>& choices) {
    std::vector<bool> gone(result.merged.size(), false);
    for (std::size_t k = 0; k < result.conflicts.size(); ++k) {
        const MergeConflict& conflict = result.conflicts[k];
        const MergeChoice choice = k < choices.size() ? choices[k] : MergeChoice::Mine;
        // An empty version means that the chosen side deleted the entry. A conflict without a
        // choice counts as Mine.
        const auto& kept = choice == MergeChoice::Mine ? conflict.keepingMine : conflict.keepingDisk;
        if (kept) {
            result.merged[conflict.index] = *kept;
            result.chosen.push_back(conflict.index);
            continue;
        }
        gone[conflict.index] = true;
        if (conflict.kind == MergeConflictKind::ChangedHereDeletedOnDisk) result.deletedOnDisk.push_back(*conflict.mineIndex);
    }
    std::vector<std::size_t> newIndex(result.merged.size(), 0);
    std::size_t to = 0;
    for (std::size_t from = 0; from < result.merged.size(); ++from) {
        // Of four entries with the second gone, the new indexes are 0, 1, 1, 2. The number a
        // removed entry gets is not used, since neither fromDisk nor `chosen` holds a removed one.
        newIndex[from] = to;
        if (gone[from]) continue;
        if (to != from) {
            result.merged[to] = std::move(result.merged[from]);
            result.origins[to] = result.origins[from];
        }
        ++to;
    }
    result.merged.resize(to);
    result.origins.resize(to);
    for (auto* indexes : {&result.fromDisk, &result.chosen})
        for (std::size_t& index : *indexes) index = newIndex[index];
    std::sort(result.chosen.begin(), result.chosen.end());
    // The deletions settled above were appended, so they have to be sorted in. They are indexes
    // into the edits and are not renumbered with the result.
    std::sort(result.deletedOnDisk.begin(), result.deletedOnDisk.end());
    result.conflicts.clear();
    return result;
}

std::string mergeSummary(const MergeResult& result, std::size_t room) {
    std::vector<std::string> named;
    std::vector<std::string> counted;
    if (!result.fromDisk.empty()) {
        named.push_back(entryList(result.fromDisk) + " from disk");
        counted.push_back(std::to_string(result.fromDisk.size()) + " from disk");
    }
    if (!result.deletedOnDisk.empty()) {
        named.push_back("your " + entryList(result.deletedOnDisk) + " deleted on disk");
        counted.push_back(std::to_string(result.deletedOnDisk.size()) + " deleted on disk");
    }
    if (!result.chosen.empty()) {
        named.push_back(entryList(result.chosen) + " as you chose");
        counted.push_back(std::to_string(result.chosen.size()) + " as you chose");
    }
    auto joined = [](std::string head, const std::vector<std::string>& parts) {
        for (std::size_t k = 0; k < parts.size(); ++k) head += (k == 0 ? ": " : ", ") + parts[k];
        return head;
    };
    // Tried from the fullest wording to the shortest: "entries 2 and 3 from disk" becomes "2 from
    // disk" when counted. The last wording is returned even when it is longer than `room`.
    for (const std::string& said : {joined("merged the changes on disk", named), joined("merged", named),
                                    joined("merged the changes on disk", counted)})
        if (said.size() <= room) return said;
    return joined("merged", counted);
}

std::vector<std::string> conflictRows(const MergeConflict& conflict, DayNumber today) {
    using Kind = MergeConflictKind;
    const bool both = conflict.kind == Kind::BothChanged;
    const bool deletedHere = conflict.kind == Kind::DeletedHereChangedOnDisk;
    std::vector<std::string> rows;
    if (deletedHere)
        rows.push_back("Entry " + std::to_string(conflict.loadedIndex + 1) +
                       " as loaded was deleted here and changed on disk:");
    else
        rows.push_back("Entry " + std::to_string(*conflict.mineIndex + 1) + " was changed here and " +
                       (both ? "on disk:" : "deleted on disk:"));
    // Each field that differs: the two sides', or the changed side's and the loaded one.
    const ChecklistEntry& first = deletedHere ? *conflict.keepingDisk : *conflict.keepingMine;
    // A conflict with a deletion has just one changed version, so that one is set against the
    // loaded entry.
    const ChecklistEntry& second = both ? *conflict.keepingDisk : conflict.loaded;
    const auto firstShown = shownFields(first, today);
    const auto secondShown = shownFields(second, today);
    const auto equal = sameFields(first, second);
    for (std::size_t field = 0; field < fieldCount; ++field) {
        if (equal[field]) continue;
        rows.push_back("  " + std::string(fieldNames[field]) + (deletedHere ? " on disk: " : " here: ") + firstShown[field]);
        rows.push_back("  " + std::string(fieldNames[field]) + (both ? " on disk: " : " as loaded: ") + secondShown[field]);
    }
    return rows;
}

std::string conflictQuestion(const MergeConflict& conflict) {
    // The letters are the same for the three kinds; the words tell which of h and d deletes the
    // entry.
    switch (conflict.kind) {
    case MergeConflictKind::ChangedHereDeletedOnDisk:
        return "Keep it? h yours from here, d delete it as on disk, o all yours, Esc not now";
    case MergeConflictKind::DeletedHereChangedOnDisk:
        return "Keep it? h delete it as here, d the one on disk, o all yours, Esc not now";
    case MergeConflictKind::BothChanged:
        break;
    }
    return "Keep which? h yours from here, d the one on disk, o all yours, Esc not now";
}

std::vector<std::string> differingFields(const ChecklistEntry& a, const ChecklistEntry& b) {
    std::vector<std::string> names;
    const auto equal = sameFields(a, b);
    for (std::size_t field = 0; field < fieldCount; ++field)
        if (!equal[field]) names.emplace_back(fieldNames[field]);
    return names;
}

}  // namespace cadencer
