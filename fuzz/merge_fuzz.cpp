// The three-way merge of a loaded checklist, its edits and the file on disk,
// each side made from the loaded one by the input's changes, deletions,
// moves and additions. Whatever the sides did: with no change on one side
// the result is the other side exactly; no entry that neither side deleted
// is lost, nor one that either side added; a deletion against an unchanged
// entry is kept and one against a changed entry is a conflict; each field
// is the side's that changed it; two entries that both sides order alike
// keep that order. In the second form of input each entry keeps its
// command or its first text line on disk and no two are alike, and the
// pairing with the disk must then be the true one.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "listedit/merge.h"

namespace {

using cadencer::Checklist;
using cadencer::ChecklistEntry;
using cadencer::MergeChoice;
using cadencer::MergeConflictKind;
using cadencer::MergeResult;
using cadencer::Origins;

void require(bool holds) {
    if (!holds) std::abort();
}

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::size_t next(std::size_t below) {
        if (size_ == 0) return 0;
        --size_;
        return *data_++ % below;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

bool sameBits(const ChecklistEntry& a, const ChecklistEntry& b) {
    return a.lastRun == b.lastRun && std::bit_cast<std::uint32_t>(a.intervalDays) == std::bit_cast<std::uint32_t>(b.intervalDays) &&
           a.screenLines == b.screenLines && a.command == b.command;
}

bool sameList(const Checklist& a, const Checklist& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), sameBits);
}

// Values from small sets, so that entries often look alike or are equal;
// in the recognisable form, names of their own.
struct Maker {
    bool recognisable = false;
    int fresh = 0;
    std::string text(std::size_t field, Input& input) {
        static const char* const dates[] = {"03-08-1994", "03-15-1994", "          "};
        static const char* const texts[] = {"", "Weekly", "x"};
        static const char* const commands[] = {"", "run a", "run b"};
        if (field == 0) return dates[input.next(3)];
        if (recognisable && (field == 2 || field == 5)) return (field == 2 ? "Job " : "run ") + std::to_string(++fresh);
        return field == 5 ? commands[input.next(3)] : texts[input.next(3)];
    }
    void set(ChecklistEntry& entry, std::size_t field, Input& input) {
        static const float intervals[] = {7, 30, 1, 0.5f};
        if (field == 1) entry.intervalDays = intervals[input.next(4)];
        else if (field == 0) entry.lastRun = cadencer::fixedText(text(0, input), cadencer::dateWidth);
        else if (field == 5) entry.command = cadencer::fixedText(text(5, input), cadencer::lineWidth);
        else entry.screenLines[field - 2] = cadencer::fixedText(text(field, input), cadencer::lineWidth);
    }
    ChecklistEntry entry(Input& input) {
        ChecklistEntry made;
        for (std::size_t field = 0; field < 6; ++field) set(made, field, input);
        return made;
    }
};

// One side: the entries and the loaded entry each truly came from.
struct Side {
    Checklist entries;
    Origins truth;
    std::vector<std::array<bool, 2>> renamed;  // its first text line, its command changed here
};

Side changed(const Checklist& base, Maker& maker, Input& input, bool keepsAName) {
    Side side{base, cadencer::originsOf(base), std::vector<std::array<bool, 2>>(base.size())};
    for (std::size_t steps = input.next(8); steps > 0; --steps) {
        const std::size_t size = side.entries.size();
        const std::size_t at = size == 0 ? 0 : input.next(size);
        switch (input.next(4)) {
        case 0:
            if (size > 0) {
                const std::size_t field = input.next(6);
                auto& names = side.renamed[at];
                const bool naming = field == 2 || field == 5;
                if (naming && keepsAName && names[field == 2 ? 1 : 0]) break;
                maker.set(side.entries[at], field, input);
                if (naming) names[field == 2 ? 0 : 1] = true;
            }
            break;
        case 1:
            if (size > 0) {
                side.entries.erase(side.entries.begin() + static_cast<std::ptrdiff_t>(at));
                side.truth.erase(side.truth.begin() + static_cast<std::ptrdiff_t>(at));
                side.renamed.erase(side.renamed.begin() + static_cast<std::ptrdiff_t>(at));
            }
            break;
        case 2:
            if (size > 1) {
                const std::size_t to = input.next(size);
                auto move = [&](auto& list) {
                    auto item = list[at];
                    list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
                    list.insert(list.begin() + static_cast<std::ptrdiff_t>(to), item);
                };
                move(side.entries);
                move(side.truth);
                move(side.renamed);
            }
            break;
        default: {
            const std::size_t to = size == 0 ? 0 : input.next(size + 1);
            side.entries.insert(side.entries.begin() + static_cast<std::ptrdiff_t>(to), maker.entry(input));
            side.truth.insert(side.truth.begin() + static_cast<std::ptrdiff_t>(to), std::nullopt);
            side.renamed.insert(side.renamed.begin() + static_cast<std::ptrdiff_t>(to), std::array<bool, 2>{});
            break;
        }
        }
    }
    return side;
}

std::optional<std::size_t> indexOf(const Origins& origins, std::size_t value) {
    const auto found = std::find(origins.begin(), origins.end(), std::optional{value});
    if (found == origins.end()) return std::nullopt;
    require(std::find(found + 1, origins.end(), std::optional{value}) == origins.end());
    return static_cast<std::size_t>(found - origins.begin());
}

// Every property, for the merge settled one way.
void check(const Checklist& base, const Side& mine, const Checklist& disk, const Origins& places,
           const MergeResult& unsettled, MergeChoice choice) {
    const MergeResult result =
        cadencer::settleConflicts(unsettled, std::vector(unsettled.conflicts.size(), choice));
    require(result.merged.size() == result.origins.size() && result.conflicts.empty());
    require(cadencer::mergeSummary(result, 61).size() <= 61);
    const bool mineUnchanged = sameList(mine.entries, base) && mine.truth == cadencer::originsOf(base);
    if (mineUnchanged) require(unsettled.conflicts.empty() && sameList(result.merged, disk));
    if (sameList(disk, base)) require(unsettled.conflicts.empty() && sameList(result.merged, mine.entries));

    Origins inMine(base.size());
    for (std::size_t k = 0; k < mine.truth.size(); ++k)
        if (mine.truth[k]) inMine[*mine.truth[k]] = k;
    std::vector<bool> paired(disk.size(), false);
    std::size_t conflicts = 0;
    Checklist withoutOrigin;  // the edits' entries the merge keeps that the disk does not hold, in order
    for (std::size_t k = 0; k < mine.entries.size(); ++k) {
        const auto loaded = mine.truth[k];
        if (!loaded) withoutOrigin.push_back(mine.entries[k]);
        else if (!places[*loaded] && !sameBits(mine.entries[k], base[*loaded])) {
            ++conflicts;
            if (choice == MergeChoice::Mine) withoutOrigin.push_back(mine.entries[k]);
        }
    }
    for (std::size_t b = 0; b < base.size(); ++b) {
        if (!places[b]) continue;
        const std::size_t d = *places[b];
        paired[d] = true;
        const auto at = indexOf(result.origins, d);
        if (!inMine[b]) {
            // Deleted here: gone, unless the disk changed it and the disk's side was taken.
            const bool changedOnDisk = !sameBits(disk[d], base[b]);
            conflicts += changedOnDisk ? 1 : 0;
            require(at.has_value() == (changedOnDisk && choice == MergeChoice::Disk));
            if (at) require(sameBits(result.merged[*at], disk[d]));
            continue;
        }
        // Held by both sides: kept, each field from the side that changed it.
        require(at.has_value());
        const ChecklistEntry& here = mine.entries[*inMine[b]];
        const ChecklistEntry& there = disk[d];
        const ChecklistEntry& was = base[b];
        const ChecklistEntry& got = result.merged[*at];
        bool conflict = false;
        auto field = [&](const auto& g, const auto& h, const auto& t, const auto& w) {
            auto same = [](const auto& x, const auto& y) {
                if constexpr (std::is_same_v<std::decay_t<decltype(x)>, float>)
                    return std::bit_cast<std::uint32_t>(x) == std::bit_cast<std::uint32_t>(y);
                else return x == y;
            };
            if (same(h, t)) require(same(g, h));
            else if (same(h, w)) require(same(g, t));
            else if (same(t, w)) require(same(g, h));
            else {
                conflict = true;
                require(same(g, choice == MergeChoice::Mine ? h : t));
            }
        };
        field(got.lastRun, here.lastRun, there.lastRun, was.lastRun);
        field(got.intervalDays, here.intervalDays, there.intervalDays, was.intervalDays);
        for (std::size_t line = 0; line < 3; ++line)
            field(got.screenLines[line], here.screenLines[line], there.screenLines[line], was.screenLines[line]);
        field(got.command, here.command, there.command, was.command);
        conflicts += conflict ? 1 : 0;
        // Against every other entry both sides hold: the order both give is kept.
        for (std::size_t other = 0; other < base.size(); ++other) {
            if (other == b || !inMine[other] || !places[other]) continue;
            const bool beforeHere = *inMine[b] < *inMine[other];
            const bool beforeThere = d < *places[other];
            if (beforeHere == beforeThere) require((*at < *indexOf(result.origins, *places[other])) == beforeHere);
        }
    }
    require(unsettled.conflicts.size() == conflicts);
    for (std::size_t d = 0; d < disk.size(); ++d) {
        if (paired[d]) continue;
        const auto at = indexOf(result.origins, d);
        require(at.has_value() && sameBits(result.merged[*at], disk[d]));
    }
    Checklist kept;
    for (std::size_t k = 0; k < result.merged.size(); ++k)
        if (!result.origins[k]) kept.push_back(result.merged[k]);
    require(sameList(kept, withoutOrigin));
    for (const auto& conflict : unsettled.conflicts) {
        require(conflict.index < unsettled.merged.size());
        require(!cadencer::conflictRows(conflict, 0).empty());
        require(cadencer::conflictQuestion(conflict).size() <= 80);
        require(conflict.kind != MergeConflictKind::BothChanged || (conflict.keepingMine && conflict.keepingDisk));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(data, size);
    Maker maker;
    maker.recognisable = input.next(2) == 1;
    Checklist base;
    for (std::size_t count = 1 + input.next(6); count > 0; --count) base.push_back(maker.entry(input));
    const Side mine = changed(base, maker, input, false);
    const Side disk = changed(base, maker, input, true);
    const Origins places = cadencer::diskPlaces(base, disk.entries);
    if (maker.recognisable) {
        Origins truth(base.size());
        for (std::size_t d = 0; d < disk.truth.size(); ++d)
            if (disk.truth[d]) truth[*disk.truth[d]] = d;
        require(places == truth);
    }
    const MergeResult result = cadencer::mergeChecklists(base, mine.entries, mine.truth, disk.entries);
    check(base, mine, disk.entries, places, result, MergeChoice::Mine);
    check(base, mine, disk.entries, places, result, MergeChoice::Disk);
    return 0;
}
