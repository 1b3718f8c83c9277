/*
 * Loads and saves cadencer.cfg in a temporary directory and checks what becomes of its contents.
 * Tests write raw bytes, call load on the fixture, which keeps the returned checklist and counts,
 * and then compare those or the bytes that saveChecklist puts back. Trouble shows in two ways: as
 * a LoadOutcome when the length or the line count is wrong, and as a raised error number, caught
 * through loadError, when opening, reading or converting fails. Failures of single file calls are
 * injected through FaultyFileCalls.
 */
#include "checklist/checklist_file.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "checklist/entry_io.h"
#include "console/console.h"
#include "files/text_file.h"
#include "support/error_of.h"
#include "support/faulty_file_calls.h"
#include "support/sim_host.h"
#include "support/temp_directory.h"
#include "text/field_writer.h"

namespace cadencer {
namespace {

using namespace testing;

// Each line holds one field, so count is also the number of fields. The x stands on the interval's
// line too, and the 6-line case still loads, so text that is no number raises no error there.
std::string linesOf(int count) {
    std::string file;
    for (int i = 0; i < count; ++i) file += "x\r\n";
    return file;
}

// n % 10 keeps the date at ten characters: 1 gives 03-01-1994. Two screen lines keep their
// defaults, so EntriesLoadInFileOrder holds only if a default line reads back equal to itself.
ChecklistEntry entryNumbered(int n) {
    ChecklistEntry entry;
    entry.lastRun = "03-0" + std::to_string(n % 10) + "-1994";
    entry.intervalDays = static_cast<float>(n);
    entry.screenLines[0] = fixedText("Job " + std::to_string(n), 80);
    entry.command = fixedText("echo job " + std::to_string(n), 80);
    return entry;
}

// Goes through writeEntry and not saveChecklist, so comparing a saved file with it does not test
// saveChecklist against itself.
std::string writtenForm(const Checklist& checklist) {
    FieldWriter writer;
    for (const ChecklistEntry& entry : checklist) writeEntry(writer, entry);
    return writer.bytes();
}

// GoogleTest builds a new fixture for each test, so no checklist carries over. Members are
// constructed in order, so the temporary directory exists before here is opened on ".".
struct Store : ::testing::Test {
    TempDirectory directory;
    Directory here{systemFileCalls(), "."};
    SimHost host;
    Console console{host, systemFileCalls()};
    Checklist checklist;
    float lineCount = 0;
    float entryCount = 0;

    // Replaces the fixture's checklist whatever the outcome, so an empty result empties it. When
    // loadChecklist raises an error the assignments are skipped and the earlier values stay.
    LoadOutcome load(FileCalls& calls = systemFileCalls()) {
        LoadedChecklist loaded = loadChecklist(console, calls, here);
        checklist = std::move(loaded.checklist);
        lineCount = loaded.lineCount;
        entryCount = loaded.entryCount;
        return loaded.outcome;
    }
    int loadError(FileCalls& calls = systemFileCalls()) {
        return errorOf([&] { load(calls); });
    }
};

// Two checks run in order: the count must divide by six, then give at most ten entries. 66 lines
// make 11 entries and fail the second; 67 are too many as well but fail the first. Fields are what
// is counted: five lines and "a,b" make 7.
TEST_F(Store, TheLineCountDecidesTheOutcome) {
    const struct {
        const char* name;
        std::string file;
        LoadOutcome outcome;
        float lines;
    } cases[] = {
        {"1 line", linesOf(1), LoadOutcome::NotSixLinesPerEntry, 1},
        {"5 lines", linesOf(5), LoadOutcome::NotSixLinesPerEntry, 5},
        {"6 lines", linesOf(6), LoadOutcome::Loaded, 6},
        {"60 lines", linesOf(60), LoadOutcome::Loaded, 60},
        {"61 lines", linesOf(61), LoadOutcome::NotSixLinesPerEntry, 61},
        {"66 lines: too many entries", linesOf(66), LoadOutcome::TooManyEntries, 66},
        {"67 lines: the format test wins", linesOf(67), LoadOutcome::NotSixLinesPerEntry, 67},
        {"an extra blank line", linesOf(6) + "\r\n", LoadOutcome::NotSixLinesPerEntry, 7},
        {"a trailing Ctrl-Z", linesOf(6) + "\x1a", LoadOutcome::Loaded, 6},
        {"a last line without CR LF", linesOf(5) + "x", LoadOutcome::Loaded, 6},
        {"an unquoted comma counts twice", linesOf(5) + "a,b\r\n", LoadOutcome::NotSixLinesPerEntry, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("cadencer.cfg", c.file);
        checklist.clear();
        EXPECT_EQ(load(), c.outcome);
        EXPECT_EQ(lineCount, c.lines);
        // The count is a float and keeps the fraction of an uneven file: 5 lines give 5/6 of an
        // entry.
        EXPECT_EQ(entryCount, c.lines / 6);
        if (c.outcome == LoadOutcome::Loaded) {
            EXPECT_EQ(checklist.size(), static_cast<std::size_t>(c.lines / 6));
        } else {
            EXPECT_TRUE(checklist.empty()) << "nothing is read on a failed check";
        }
    }
}

TEST_F(Store, EntriesLoadInFileOrder) {
    const Checklist written{entryNumbered(1), entryNumbered(2), entryNumbered(3)};
    writeFile("cadencer.cfg", writtenForm(written));
    ASSERT_EQ(load(), LoadOutcome::Loaded);
    EXPECT_EQ(checklist, written);
}

TEST_F(Store, OpenAndReadFailuresHaveTheirNumbers) {
    // Must come before the first writeFile, while there is no cadencer.cfg yet.
    EXPECT_EQ(loadError(), 53) << "a missing file";
    writeFile("cadencer.cfg", "");
    EXPECT_EQ(loadError(), 62) << "an empty file";
    writeFile("cadencer.cfg", "   ");
    EXPECT_EQ(loadError(), 62) << "only blanks";
    // 1E40 is on the interval's line and exceeds the largest float, about 3.4E38. The file has six
    // lines, so the count passes and the error comes from converting the field.
    writeFile("cadencer.cfg", linesOf(1) + "1E40\r\n" + linesOf(4));
    EXPECT_EQ(loadError(), 6) << "an interval out of range";

    // From here on the file itself is loadable, so only the injected failures can stop a load.
    writeFile("cadencer.cfg", linesOf(6));
    const struct {
        int errnoValue;
        int number;
    } openFailures[] = {{EACCES, 75}, {EPERM, 75}, {ETXTBSY, 70}, {EIO, 53}, {ENOENT, 53}};
    for (const auto& c : openFailures) {
        SCOPED_TRACE(c.errnoValue);
        FaultyFileCalls calls;
        // Calls count from zero. Call 0 is the open, where errno chooses the number; call 1, used
        // below, is the read. EIO therefore gives 53 here but 57 there.
        calls.failCall = 0;
        calls.failErrno = c.errnoValue;
        EXPECT_EQ(loadError(calls), c.number);
    }
    FaultyFileCalls readFails;
    readFails.failCall = 1;
    readFails.failErrno = EIO;
    EXPECT_EQ(loadError(readFails), 57);
}

// Saving quotes the bare texts and pads them to 80, turns 7.0 and +30 into 7 and 30, fills the
// empty date with ten blanks and drops the Ctrl-Z. Blanks inside existing quotes are kept.
TEST_F(Store, AHandEditedFileIsRewrittenInTheNormalizedForm) {
    writeFile("cadencer.cfg",
              "03-08-1994\r\n7.0\r\nWeekly check\r\n\r\n\"  quoted  \"\r\nC:\\TOOLS\\CHECK.EXE\r\n"
              "\r\n+30\r\nMonthly\r\nsecond line\r\nthird line\r\nrun-monthly\x1a");
    ASSERT_EQ(load(), LoadOutcome::Loaded);
    saveChecklist(console, systemFileCalls(), here, checklist);
    auto quoted = [](const std::string& text) { return "\"" + fixedText(text, 80) + "\"\r\n"; };
    EXPECT_EQ(readFile("cadencer.cfg"), "03-08-1994\r\n 7 \r\n" + quoted("Weekly check") + quoted("") +
                                            quoted("  quoted  ") + quoted("C:\\TOOLS\\CHECK.EXE") +
                                            std::string(10, ' ') + "\r\n 30 \r\n" + quoted("Monthly") +
                                            quoted("second line") + quoted("third line") + quoted("run-monthly"));
}

TEST_F(Store, AFileInTheWrittenFormComesOutByteForByteTheSame) {
    Checklist written{entryNumbered(1), entryNumbered(2)};
    // Seven digits are as many as an interval is written with, so this value comes back unchanged.
    written[1].intervalDays = 9999999;
    const std::string bytes = writtenForm(written);
    writeFile("cadencer.cfg", bytes);
    ASSERT_EQ(load(), LoadOutcome::Loaded);
    saveChecklist(console, systemFileCalls(), here, checklist);
    EXPECT_EQ(readFile("cadencer.cfg"), bytes);
}

// Inside a quoted field the command's own first quote would end it, so it is saved bare, padded to
// 80. The second load reads the saved file back.
TEST_F(Store, AnUnquotedCommandHoldingDoubleQuotesKeepsItsMeaning) {
    const std::string command = "echo \"$HOME\" >> h.txt";
    writeFile("cadencer.cfg", "03-08-1994\r\n7\r\nHome\r\n\r\n\r\n" + command + "\r\n");
    ASSERT_EQ(load(), LoadOutcome::Loaded);
    saveChecklist(console, systemFileCalls(), here, checklist);
    auto quoted = [](const std::string& text) { return "\"" + fixedText(text, 80) + "\"\r\n"; };
    EXPECT_EQ(readFile("cadencer.cfg"),
              "03-08-1994\r\n 7 \r\n" + quoted("Home") + quoted("") + quoted("") + fixedText(command, 80) + "\r\n");
    checklist.clear();
    ASSERT_EQ(load(), LoadOutcome::Loaded);
    EXPECT_EQ(checklist[0].command, fixedText(command, 80)) << "the next run runs the same command";
}

TEST_F(Store, AFileLongerThanAnyChecklistIsTooLong) {
    // Five complete lines, 15 bytes; the x's that follow are the sixth field, without a line end.
    // Both files have six fields and differ by one byte, so only the length can change the
    // outcome.
    const std::string sixLines = linesOf(5);
    const std::size_t limit = longestTextFile;
    // Six fields, the last one long enough to fill the file to the bound.
    writeFile("cadencer.cfg", sixLines + std::string(limit - sixLines.size(), 'x'));
    EXPECT_EQ(load(), LoadOutcome::Loaded) << "up to the bound the file is read";
    checklist.clear();
    writeFile("cadencer.cfg", sixLines + std::string(limit - sixLines.size() + 1, 'x'));
    EXPECT_EQ(load(), LoadOutcome::TooLong);
    EXPECT_TRUE(checklist.empty());
    // A gigabyte of nothing is not read through.
    writeFile("cadencer.cfg", "");
    // Extends the empty file to 1,073,741,824 zero bytes, without the test having to write them.
    ASSERT_EQ(::truncate("cadencer.cfg", 1L << 30), 0);
    EXPECT_EQ(load(), LoadOutcome::TooLong);
}

}  // namespace
}  // namespace cadencer
