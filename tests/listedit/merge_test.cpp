/*
 * Checks the three-way merge of a checklist from the entries as loaded, the user's edits and the
 * entries now on disk. Tables describe each side with small made-up jobs, and the merge gives one
 * list with the conflicts left open. Settling them for the user's side or the disk's gives the
 * final lists, which are compared as the bytes of a file. Further tests check the order of the
 * merged entries, the origins handed back with them, and the wording of the summary and of the
 * questions about a conflict.
 */
#include "listedit/merge.h"

#include <gtest/gtest.h>

#include "checklist/entry_io.h"
#include "text/field_writer.h"

namespace cadencer {
namespace {

// A job of the tables: its name in its first text line and its command.
struct Job {
    ChecklistEntry entry;
    // Jobs of different names differ in their first text line and command and share date and
    // interval, so a case sets just the fields it is about.
    explicit Job(const std::string& name) {
        entry.lastRun = "03-08-1994";
        entry.intervalDays = 7;
        entry.screenLines[0] = fixedText("Job " + name, lineWidth);
        entry.command = fixedText("run " + name, lineWidth);
    }
    // This and the next three change one field and return the job itself, so that changes can be
    // chained, as in Job("B").every(30).ran("03-15-1994").
    Job& ran(const std::string& date) {
        entry.lastRun = fixedText(date, dateWidth);
        return *this;
    }
    Job& every(float days) {
        entry.intervalDays = days;
        return *this;
    }
    // Replaces the whole line, "Job " included; the constructor's prefix is not added again.
    Job& titled(const std::string& title) {
        entry.screenLines[0] = fixedText(title, lineWidth);
        return *this;
    }
    // Takes the full command, so a variant of job A is written "run A --all" and not "A --all".
    Job& runs(const std::string& command) {
        entry.command = fixedText(command, lineWidth);
        return *this;
    }
    // Copies the entry out, so a temporary Job can stand wherever a table wants an entry and may
    // go once the copy is made.
    operator ChecklistEntry() const { return entry; }
};

const ChecklistEntry a = Job("A");
const ChecklistEntry b = Job("B");
const ChecklistEntry c = Job("C");
const ChecklistEntry d = Job("D");

// An entry of the edits and the loaded entry it came from (none: added here).
struct Edited {
    ChecklistEntry entry;
    // Counted from 0 in the loaded list: origin 1 is the entry that messages call entry 2.
    std::optional<std::size_t> origin;
};

// The checklist as the file holds it.
std::string fileOf(const Checklist& checklist) {
    // Lists are compared through this text, so two entries count as equal when they would be
    // written alike.
    FieldWriter writer;
    for (const ChecklistEntry& entry : checklist) writeEntry(writer, entry);
    return writer.bytes();
}

// The names of the jobs, for a failure message.
std::string namesOf(const Checklist& checklist) {
    std::string names;
    // Trailing blanks of the fixed-width fields are cut. For a field of blanks alone the search
    // gives npos, and npos + 1 wraps to 0, which leaves an empty name.
    for (const ChecklistEntry& entry : checklist)
        names += "[" + entry.screenLines[0].substr(0, entry.screenLines[0].find_last_not_of(' ') + 1) + " / " +
                 entry.command.substr(0, entry.command.find_last_not_of(' ') + 1) + "]";
    return names;
}

// Splits each edit into two lists that run side by side: origins[k] tells where mine[k] came from.
// Both grow in the same loop, so they stay equally long.
MergeResult merged(const Checklist& base, const std::vector<Edited>& edits, const Checklist& disk) {
    Checklist mine;
    Origins origins;
    for (const Edited& edited : edits) {
        mine.push_back(edited.entry);
        origins.push_back(edited.origin);
    }
    return mergeChecklists(base, mine, origins, disk);
}

// Each entry is its own origin, which stands for a user who has changed, moved, added and deleted
// nothing.
std::vector<Edited> unchanged(const Checklist& base) {
    std::vector<Edited> edits;
    for (std::size_t k = 0; k < base.size(); ++k) edits.push_back({base[k], k});
    return edits;
}

// The three-way merge over (a change, a deletion, a move, an addition) here,
// on disk, and both, each settled either way where it is a conflict.
TEST(Merge, TakesEachSidesChangesDeletionsAndMoves) {
    using Kind = MergeConflictKind;
    const Checklist abc = {a, b, c};
    // The variants of B differ from it in one field, except bBoth, which has both the new interval
    // and the new date. It is what the merge should give when one side made bMonthly and the other
    // bRan, as fields are merged one by one.
    const ChecklistEntry bMonthly = Job("B").every(30);
    const ChecklistEntry bRan = Job("B").ran("03-15-1994");
    const ChecklistEntry bBoth = Job("B").every(30).ran("03-15-1994");
    const ChecklistEntry bTitled = Job("B").titled("Job B, weekly");
    // Changes the same field as bMonthly, to 1 instead of 30, so the two cannot both be kept and
    // make a conflict.
    const ChecklistEntry bDaily = Job("B").every(1);
    const ChecklistEntry cTitled = Job("C").titled("Job C!");
    const ChecklistEntry aRenamed = Job("A").runs("run A --all");
    const struct {
        const char* name;
        Checklist base;
        std::vector<Edited> mine;
        Checklist disk;
        // The kinds in the order the merge reports them, before any is settled. Where this is
        // empty, both results below are the same list.
        std::vector<Kind> conflicts;
        Checklist keepingMine;  // the result, each conflict settled with h
        Checklist keepingDisk;  // and with d
        // Numbers count from 1, but not all in one list. In the last case "entry 2 from disk" is
        // D's place in the merged list, and "your entry 2" is the place B had in the user's.
        std::string said;       // the message, settled with h
    } cases[] = {
        {"no change anywhere", abc, unchanged(abc), abc, {}, abc, abc, "merged the changes on disk"},
        {"a change here", abc, {{a, 0}, {bMonthly, 1}, {c, 2}}, abc, {}, {a, bMonthly, c}, {a, bMonthly, c},
         "merged the changes on disk"},
        {"a change on disk", abc, unchanged(abc), {a, bMonthly, c}, {}, {a, bMonthly, c}, {a, bMonthly, c},
         "merged the changes on disk: entry 2 from disk"},
        {"a run's stamp on disk and another field here", abc, {{a, 0}, {bMonthly, 1}, {c, 2}}, {a, bRan, c}, {},
         {a, bBoth, c}, {a, bBoth, c}, "merged the changes on disk: entry 2 from disk"},
        {"one field changed alike on both sides", abc, {{a, 0}, {bMonthly, 1}, {c, 2}}, {a, bMonthly, c}, {},
         {a, bMonthly, c}, {a, bMonthly, c}, "merged the changes on disk"},
        {"one field changed differently on both sides", abc, {{a, 0}, {bMonthly, 1}, {c, 2}}, {a, bDaily, c},
         {Kind::BothChanged}, {a, bMonthly, c}, {a, bDaily, c}, "merged the changes on disk: entry 2 as you chose"},
        {"a deletion here", abc, {{a, 0}, {c, 2}}, abc, {}, {a, c}, {a, c}, "merged the changes on disk"},
        {"a deletion on disk", abc, unchanged(abc), {a, c}, {}, {a, c}, {a, c},
         "merged the changes on disk: your entry 2 deleted on disk"},
        {"a deletion on both sides", abc, {{a, 0}, {c, 2}}, {a, c}, {}, {a, c}, {a, c}, "merged the changes on disk"},
        {"a deletion here of an entry changed on disk", abc, {{a, 0}, {c, 2}}, {a, bMonthly, c},
         {Kind::DeletedHereChangedOnDisk}, {a, c}, {a, bMonthly, c}, "merged the changes on disk"},
        {"a deletion on disk of an entry changed here", abc, {{a, 0}, {bMonthly, 1}, {c, 2}}, {a, c},
         {Kind::ChangedHereDeletedOnDisk}, {a, bMonthly, c}, {a, c}, "merged the changes on disk: entry 2 as you chose"},
        {"a deletion on disk and a change here of another entry", abc, {{a, 0}, {b, 1}, {cTitled, 2}}, {a, c}, {},
         {a, cTitled}, {a, cTitled}, "merged the changes on disk: your entry 2 deleted on disk"},
        {"a move here", abc, {{c, 2}, {a, 0}, {b, 1}}, abc, {}, {c, a, b}, {c, a, b}, "merged the changes on disk"},
        {"a move on disk", abc, unchanged(abc), {c, a, b}, {}, {c, a, b}, {c, a, b},
         "merged the changes on disk: entry 1 from disk"},
        {"the same move on both sides", abc, {{c, 2}, {a, 0}, {b, 1}}, {c, a, b}, {}, {c, a, b}, {c, a, b},
         "merged the changes on disk"},
        {"a move here and one on disk", Checklist{a, b, c, d}, {{b, 1}, {a, 0}, {c, 2}, {d, 3}}, {a, b, d, c}, {},
         {b, a, d, c}, {b, a, d, c}, "merged the changes on disk: entry 4 from disk"},
        {"a move here of an entry changed on disk", abc, {{c, 2}, {a, 0}, {b, 1}}, {a, b, cTitled}, {},
         {cTitled, a, b}, {cTitled, a, b}, "merged the changes on disk: entry 1 from disk"},
        {"a move on disk of an entry changed here", abc, {{a, 0}, {bTitled, 1}, {c, 2}}, {b, a, c}, {},
         {bTitled, a, c}, {bTitled, a, c}, "merged the changes on disk: entry 2 from disk"},
        {"an addition here", abc, {{a, 0}, {d, std::nullopt}, {b, 1}, {c, 2}}, abc, {}, {a, d, b, c}, {a, d, b, c},
         "merged the changes on disk"},
        {"an addition on disk", abc, unchanged(abc), {a, b, d, c}, {}, {a, b, d, c}, {a, b, d, c},
         "merged the changes on disk: entry 3 from disk"},
        {"an addition on each side in one place", abc, {{a, 0}, {d, std::nullopt}, {b, 1}, {c, 2}},
         {a, Job("E"), b, c}, {}, {a, d, Job("E"), b, c}, {a, d, Job("E"), b, c},
         "merged the changes on disk: entry 3 from disk"},
        // Found by the fuzzer: the deletion on both sides and the disk's new
        // entry paired by their places.
        {"a deletion on both sides and an addition on disk in its place", Checklist{a, b}, {{b, 1}}, {c, b}, {}, {c, b},
         {c, b}, "merged the changes on disk: entry 1 from disk"},
        // Found by the fuzzer: no change here, and the disk's order not kept.
        {"a change on disk and an addition like the loaded entry", Checklist{a}, unchanged({a}), {aRenamed, a}, {},
         {aRenamed, a}, {aRenamed, a}, "merged the changes on disk: entry 1 from disk"},
        {"an interval changed and an entry deleted on disk, that entry changed here", abc,
         {{a, 0}, {b, 1}, {cTitled, 2}}, {a, bMonthly}, {Kind::ChangedHereDeletedOnDisk}, {a, bMonthly, cTitled},
         {a, bMonthly}, "merged the changes on disk: entry 2 from disk, entry 3 as you chose"},
        {"a deletion on disk and an addition there in its place", abc, unchanged(abc), {a, d, c}, {}, {a, d, c},
         {a, d, c}, "merged the changes on disk: entry 2 from disk, your entry 2 deleted on disk"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        // Merged once and settled twice below; each settling starts from this same result, with
        // its conflicts still open.
        const MergeResult result = merged(t.base, t.mine, t.disk);
        std::vector<Kind> kinds;
        for (const MergeConflict& conflict : result.conflicts) kinds.push_back(conflict.kind);
        EXPECT_EQ(kinds, t.conflicts);
        // One choice for each conflict, so none at all where the case has no conflict.
        const MergeResult mine = settleConflicts(result, std::vector(result.conflicts.size(), MergeChoice::Mine));
        const MergeResult disk = settleConflicts(result, std::vector(result.conflicts.size(), MergeChoice::Disk));
        EXPECT_EQ(fileOf(mine.merged), fileOf(t.keepingMine)) << namesOf(mine.merged);
        EXPECT_EQ(fileOf(disk.merged), fileOf(t.keepingDisk)) << namesOf(disk.merged);
        // A room of 80 lets every message here stand in full; the longest, that of the last case,
        // has 75 characters.
        EXPECT_EQ(mergeSummary(mine, 80), t.said);
    }
}

// The disk has C stamped and first, a new X, and no B; the user has changed B. The merged list
// takes the disk's order C, X, A, and B follows A because it does so in the user's list.
TEST(Merge, EntriesStandWhereTheDiskHasThemAndAConflictWhereTheUserHasIt) {
    const Checklist base = {a, b, c};
    const Checklist disk = {Job("C").ran("03-15-1994"), Job("X"), a};
    const MergeResult result = merged(base, {{a, 0}, {Job("B").every(2), 1}, {c, 2}}, disk);
    // An assertion, because the next line reads the first conflict.
    ASSERT_EQ(result.conflicts.size(), 1u);
    EXPECT_EQ(result.conflicts[0].kind, MergeConflictKind::ChangedHereDeletedOnDisk);
    EXPECT_EQ(fileOf(result.merged), fileOf({Job("C").ran("03-15-1994"), Job("X"), a, Job("B").every(2)}))
        << namesOf(result.merged);
    // B, deleted on disk and changed here, is the user's to settle; the rest is where the disk has it.
    EXPECT_EQ(result.origins, (Origins{0, 1, 2, std::nullopt}));
}

TEST(Merge, ASummaryTooLongForItsRoomCountsInsteadOfNaming) {
    MergeResult result;
    // The lists count from 0 and the message from 1, so 0, 2, 4, 6, 8 are named as entries 1, 3,
    // 5, 7 and 9. They are filled in by hand, with no merge behind them.
    result.fromDisk = {0, 2, 4, 6, 8};
    result.deletedOnDisk = {1, 3, 5};
    result.chosen = {7};
    // The four wordings are 125, 105, 74 and 54 characters long, and the first that fits the room
    // is taken. At 110 the opening is shortened, at 80 the names give way to counts and the long
    // opening returns, and at 61 both are short.
    const struct {
        std::size_t room;
        const char* said;
    } cases[] = {
        {200, "merged the changes on disk: entries 1, 3, 5, 7 and 9 from disk, your entries 2, 4 and 6 deleted on disk, "
              "entry 8 as you chose"},
        {110, "merged: entries 1, 3, 5, 7 and 9 from disk, your entries 2, 4 and 6 deleted on disk, entry 8 as you chose"},
        {80, "merged the changes on disk: 5 from disk, 3 deleted on disk, 1 as you chose"},
        {61, "merged: 5 from disk, 3 deleted on disk, 1 as you chose"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.room);
        EXPECT_EQ(mergeSummary(result, t.room), t.said);
    }
}

TEST(Merge, AConflictSaysWhatEachSideDidAndWhatEachKeyKeeps) {
    const Checklist base = {a, b, c};
    const struct {
        const char* name;
        std::vector<Edited> mine;
        Checklist disk;
        // The rows name the field in dispute and its two values. Where one side deleted the entry,
        // the other value is the one as loaded.
        std::vector<std::string> rows;
        // In each question h stands for the user's side and d for the disk's, so the key that
        // deletes differs: d when the disk dropped the entry, h when the user did.
        std::string question;
    } cases[] = {
        {"both changed", {{a, 0}, {Job("B").every(30), 1}, {c, 2}}, {a, Job("B").every(2), c},
         {"Entry 2 was changed here and on disk:", "  interval here: 30", "  interval on disk: 2"},
         "Keep which? h yours from here, d the one on disk, o all yours, Esc not now"},
        {"changed here, deleted on disk", {{a, 0}, {c, 2}, {Job("B").titled("Job B!"), 1}}, {a, c},
         {"Entry 3 was changed here and deleted on disk:", "  first text line here: Job B!",
          "  first text line as loaded: Job B"},
         "Keep it? h yours from here, d delete it as on disk, o all yours, Esc not now"},
        {"deleted here, changed on disk", {{a, 0}, {c, 2}}, {a, Job("B").runs("run B -v"), c},
         {"Entry 2 as loaded was deleted here and changed on disk:", "  command on disk: run B -v",
          "  command as loaded: run B"},
         "Keep it? h delete it as here, d the one on disk, o all yours, Esc not now"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        const MergeResult result = merged(base, t.mine, t.disk);
        ASSERT_EQ(result.conflicts.size(), 1u);
        // An entry the user deleted has no place in the user's list, so its row says "Entry 2 as
        // loaded". In the case before it, B was moved to the end and is called entry 3.
        EXPECT_EQ(conflictRows(result.conflicts[0], 0), t.rows);
        EXPECT_EQ(conflictQuestion(result.conflicts[0]), t.question);
    }
}

}  // namespace
}  // namespace cadencer
