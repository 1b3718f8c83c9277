#include "listedit/merge.h"

namespace cadencer {
namespace {

// The same job, whatever its last run.
bool sameJob(const ChecklistEntry& a, const ChecklistEntry& b) {
    return a.intervalDays == b.intervalDays && a.screenLines == b.screenLines && a.command == b.command;
}

// Which entry on disk each loaded entry became: the same job (at its own
// place first), else, when the count did not change, the entry at its place.
Origins diskPlaces(const Checklist& base, const Checklist& disk) {
    Origins places(base.size());
    std::vector<bool> taken(disk.size(), false);
    auto take = [&](std::size_t b, std::size_t d) {
        places[b] = d;
        taken[d] = true;
    };
    for (std::size_t b = 0; b < base.size(); ++b)
        if (b < disk.size() && sameJob(base[b], disk[b])) take(b, b);
    for (std::size_t b = 0; b < base.size(); ++b)
        for (std::size_t d = 0; d < disk.size() && !places[b]; ++d)
            if (!taken[d] && sameJob(base[b], disk[d])) take(b, d);
    if (base.size() == disk.size())
        for (std::size_t b = 0; b < base.size(); ++b)
            if (!places[b] && !taken[b]) take(b, b);
    return places;
}

// One field of the merge: the disk's where the user left it, the user's
// where the disk left it; both values where both changed it differently.
template <typename Field>
bool mergeField(Field& keepingMine, Field& keepingDisk, const Field& base, const Field& mine, const Field& disk) {
    keepingMine = mine == base ? disk : mine;
    keepingDisk = disk == base ? mine : disk;
    return keepingMine == keepingDisk;
}

}  // namespace

Origins originsOf(const Checklist& loaded) {
    Origins origins;
    for (std::size_t k = 0; k < loaded.size(); ++k) origins.emplace_back(k);
    return origins;
}

MergeResult mergeChecklists(const Checklist& base, const Checklist& mine, const Origins& origins,
                            const Checklist& disk) {
    MergeResult result;
    const Origins places = diskPlaces(base, disk);
    std::vector<bool> onDiskUsed(disk.size(), false);
    for (const auto& place : places)
        if (place) onDiskUsed[*place] = true;
    for (std::size_t k = 0; k < mine.size(); ++k) {
        const auto origin = k < origins.size() ? origins[k] : std::nullopt;
        const auto place = origin ? places[*origin] : std::nullopt;
        if (!place) {
            // New here, or deleted on disk: an entry the user did not touch stays deleted.
            if (origin && mine[k] == base[*origin]) continue;
            result.merged.push_back(mine[k]);
            result.origins.push_back(std::nullopt);
            continue;
        }
        const ChecklistEntry& was = base[*origin];
        const ChecklistEntry& now = disk[*place];
        ChecklistEntry merged;
        ChecklistEntry withDisk;
        bool agreed = mergeField(merged.lastRun, withDisk.lastRun, was.lastRun, mine[k].lastRun, now.lastRun);
        agreed = mergeField(merged.intervalDays, withDisk.intervalDays, was.intervalDays, mine[k].intervalDays,
                            now.intervalDays) &&
                 agreed;
        for (std::size_t line = 0; line < 3; ++line)
            agreed = mergeField(merged.screenLines[line], withDisk.screenLines[line], was.screenLines[line],
                                mine[k].screenLines[line], now.screenLines[line]) &&
                     agreed;
        agreed = mergeField(merged.command, withDisk.command, was.command, mine[k].command, now.command) && agreed;
        const std::size_t index = result.merged.size();
        if (!agreed) result.conflicts.push_back({index, merged, withDisk});
        else if (merged != mine[k]) result.fromDisk.push_back(index);
        result.merged.push_back(merged);
        result.origins.push_back(place);
    }
    // Entries added on disk come after the user's.
    for (std::size_t d = 0; d < disk.size(); ++d) {
        if (onDiskUsed[d]) continue;
        result.fromDisk.push_back(result.merged.size());
        result.merged.push_back(disk[d]);
        result.origins.emplace_back(d);
    }
    return result;
}

std::vector<std::string> differingFields(const ChecklistEntry& a, const ChecklistEntry& b) {
    std::vector<std::string> names;
    if (a.lastRun != b.lastRun) names.emplace_back("last run");
    if (a.intervalDays != b.intervalDays) names.emplace_back("interval");
    static const char* const lines[3] = {"first text line", "second text line", "third text line"};
    for (std::size_t k = 0; k < 3; ++k)
        if (a.screenLines[k] != b.screenLines[k]) names.emplace_back(lines[k]);
    if (a.command != b.command) names.emplace_back("command");
    return names;
}

}  // namespace cadencer
