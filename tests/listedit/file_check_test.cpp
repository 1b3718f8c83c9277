#include "listedit/file_check.h"

#include <gtest/gtest.h>

#include "checklist/checklist_file.h"
#include "console/console.h"
#include "files/file_calls.h"
#include "files/text_file.h"
#include "support/checklist_text.h"
#include "support/sim_host.h"
#include "support/temp_directory.h"
#include "text/run_error.h"

namespace cadencer {
namespace {

using namespace testing;

// A fixed day keeps the results independent of the clock.
const DayNumber today = dayNumberOf("03-15-1994");

// Replaces every occurrence. The search goes on behind the inserted text, so a replacement that
// contains the pattern is not replaced again. The pattern must not be empty, as that is found
// everywhere and the loop would not end. A pattern that does not occur leaves the text as it was,
// so the cases below must match exactly what entryLines writes.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// These two must stay above the joined text: strings at namespace scope are initialised in the
// order they stand in the file.
const std::string weekly = entryLines("03-08-1994", " 7 ", "Weekly", "df -h");
const std::string monthly = entryLines("03-01-1994", " 30 ", "Monthly", "du -s");
const std::string good = weekly + monthly;

// Whether Cadencer itself loads the file and gets through every entry's date.
bool cadencerLoads(const std::string& bytes) {
    // The temporary directory has to be set up before the write, because the loader then looks for
    // the file in ".".
    TempDirectory directory;
    writeFile(checklistFileName, bytes);
    SimHost host;
    Console console(host, systemFileCalls());
    Checklist checklist;
    try {
        const Directory here(systemFileCalls(), ".");
        LoadedChecklist loaded = loadChecklist(console, systemFileCalls(), here);
        if (loaded.outcome != LoadOutcome::Loaded) return false;
        checklist = std::move(loaded.checklist);
        CalendarValues values;
        // The answers of isDue are dropped; it is called because a date can stop Cadencer too, not
        // only the layout of the file.
        for (const ChecklistEntry& entry : checklist) isDue(entry, today, values);
    } catch (const RunError&) {
        // Only a RunError counts as Cadencer stopping. Any other exception leaves the function and
        // fails the test.
        return false;
    }
    return true;
}

std::string withoutLine(const std::string& file, int line) {
    std::size_t start = 0;
    for (int k = 1; k < line; ++k) start = file.find("\r\n", start) + 2;
    return file.substr(0, start) + file.substr(file.find("\r\n", start) + 2);
}

// Readability has three steps. CadencerReads may still carry problems, such as an entry without a
// date, which loads but never runs. ListeditReads means the entries are recovered although
// Cadencer would not load the file. Unreadable gives no entries: a line lost in the middle leaves
// no telling which one it was, while a last entry lacking only its command can be filled up.
TEST(FileCheck, BrokenFilesAreReportedWithTheirLinesAndRecoveredWhereTheyCanBe) {
    std::string eleven;
    for (int k = 0; k < 11; ++k) eleven += weekly;
    const struct {
        const char* name;
        std::string bytes;
        Readability readability;
        std::vector<Problem> problems;
        std::size_t entries;
    } cases[] = {
        {"as Cadencer writes it", good, Readability::CadencerReads, {}, 2},
        {"a Ctrl-Z after the last line", good + "\x1a" "junk", Readability::CadencerReads, {}, 2},
        {"LF line ends", replaced(good, "\r\n", "\n"), Readability::ListeditReads,
         {{1, "this line and 11 more end in LF alone, not CR LF"}}, 2},
        {"a blank last line", good + "\r\n", Readability::ListeditReads, {{13, "a blank line at the end"}}, 2},
        {"two blank last lines", good + "\r\n  \r\n", Readability::ListeditReads,
         {{13, "a blank line at the end"}, {14, "a blank line at the end"}}, 2},
        {"an unquoted comma", replaced(good, "\"Weekly" + std::string(74, ' ') + "\"", "Weekly, disks"),
         Readability::ListeditReads, {{3, "a comma in a text without quotes; Cadencer reads it as two lines"}}, 2},
        {"a double quote inside a text", replaced(good, "\"Monthly ", "\"Say \"hi\""), Readability::ListeditReads,
         {{9, "a double quote inside the quotes; Cadencer reads it as two lines"}}, 2},
        {"eleven entries", eleven, Readability::ListeditReads,
         {{61, "entry 11 is more than Cadencer reads; it takes ten at most"}}, 11},
        {"the last entry without its command", withoutLine(good, 12), Readability::ListeditReads,
         {{7, "entry 2 has 5 of its six lines; the missing ones are left empty"}}, 2},
        {"a line missing in the middle", withoutLine(good, 4), Readability::Unreadable,
         {{1, "entry 1, lines 1 to 11, does not have the six lines of an entry"}}, 0},
        {"the date alone of a last entry", weekly + "03-01-1994\r\n", Readability::Unreadable,
         {{7, "entry 2 has only one line"}}, 0},
        {"no checklist at all", "hello\r\nworld\r\n", Readability::Unreadable,
         {{1, "entry 1, lines 1 to 2, does not have the six lines of an entry"}}, 0},
        {"an empty file", "", Readability::ListeditReads, {{1, "the file holds no entry"}}, 0},
        {"comment lines", "# my jobs\r\n" + weekly + "  # the monthly one\r\n" + replaced(monthly, "03-01-1994", "          "),
         Readability::ListeditReads,
         {{1, "line \"# my jobs\" looks like a comment, but a checklist has no comments; listedit leaves it out"},
          {8, "line \"# the monthly one\" looks like a comment, but a checklist has no comments; listedit leaves it out"},
          {9, "entry 2 has no last-run date, so Cadencer never runs it"}},
         2},
        {"an interval beyond range", replaced(good, " 7 \r\n", "1E40\r\n"), Readability::ListeditReads,
         {{2, "the interval is out of range; Cadencer stops with error 6"}}, 2},
        {"a month beyond the tables", replaced(good, "03-01-1994", "13-01-1996"), Readability::ListeditReads,
         {{7, "entry 2: Cadencer stops with error 4 at this date"}}, 2},
        {"an entry that never runs", replaced(good, "03-01-1994", "          "), Readability::CadencerReads,
         {{7, "entry 2 has no last-run date, so Cadencer never runs it"}}, 2},
        {"a date Cadencer reads far in the past", replaced(good, "03-01-1994", "3-1-1994"), Readability::CadencerReads,
         {{7, "entry 2: \"3-1-1994\" is not a calendar date; Cadencer takes it for 02-27-0094"}}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FileReport report = checkChecklist(c.bytes, today);
        EXPECT_EQ(report.readability, c.readability);
        EXPECT_EQ(report.problems.size(), c.problems.size());
        // The shorter list sets the bound, so a wrong number of problems fails above without an
        // index past the end, and the problems both lists have are still compared.
        for (std::size_t k = 0; k < std::min(report.problems.size(), c.problems.size()); ++k) {
            EXPECT_EQ(report.problems[k].line, c.problems[k].line) << report.problems[k].text;
            EXPECT_EQ(report.problems[k].text, c.problems[k].text);
        }
        EXPECT_EQ(report.entries.size(), c.entries);
        // The verdict is Cadencer's own.
        EXPECT_EQ(report.readability == Readability::CadencerReads, cadencerLoads(c.bytes));
    }
}

TEST(FileCheck, RecoveredEntriesHoldWhatTheLinesSay) {
    // The entries are returned by value, so they outlive the report they come from.
    const auto entriesOf = [](const std::string& bytes) { return checkChecklist(bytes, today).entries; };
    const Checklist expected = entriesOf(good);
    // This must stop the test, since the lines below index both entries.
    ASSERT_EQ(expected.size(), 2u);
    EXPECT_EQ(expected[0].lastRun, "03-08-1994");
    EXPECT_EQ(expected[1].intervalDays, 30);
    EXPECT_EQ(expected[1].command, fixedText("du -s", lineWidth));

    // Line ends and a blank last line carry no content, so whole entries must equal those of the
    // good file.
    EXPECT_EQ(entriesOf(replaced(good, "\r\n", "\n")), expected);
    EXPECT_EQ(entriesOf(good + "\r\n"), expected);
    // The pattern is the full quoted field, 6 letters and 74 blanks making 80 columns. The two
    // halves around the comma must come back as one text, padded again to the line width.
    const Checklist comma = entriesOf(replaced(good, "\"Weekly" + std::string(74, ' ') + "\"", "Weekly, disks"));
    EXPECT_EQ(comma[0].screenLines[0], fixedText("Weekly, disks", lineWidth));
    // The 8 characters of Say "hi" replace the 8 of Monthly and its blank, so the field stays 80
    // columns wide.
    const Checklist quote = entriesOf(replaced(good, "\"Monthly ", "\"Say \"hi\""));
    EXPECT_EQ(quote[1].screenLines[0], fixedText("Say \"hi\"", lineWidth));
    const Checklist shortLast = entriesOf(withoutLine(good, 12));
    EXPECT_EQ(shortLast[1].screenLines[0], fixedText("Monthly", lineWidth));
    EXPECT_EQ(shortLast[1].command, std::string(lineWidth, ' '));
}

}  // namespace
}  // namespace cadencer
