/*
 * Writes entries with writeEntry and reads them back with readEntry, all in memory. An entry is
 * six fields in a fixed order: date, interval, three screen lines and command, the date held at 10
 * characters and the texts at 80. Several tests put a known entry behind an unusual one; a single
 * reader takes both, and the second comes out right only if the first used up exactly its six
 * fields. A final atEnd then shows that nothing is left over.
 */
#include "checklist/entry_io.h"

#include <gtest/gtest.h>

#include "text/field_reader.h"
#include "text/field_writer.h"

namespace cadencer {
namespace {

// The written form of a text that has no double quotes: 80 characters, two quotes and CR LF, so 84
// bytes for ASCII.
std::string quoted(const std::string& text) { return "\"" + fixedText(text, 80) + "\"\r\n"; }

// Also serves as the known entry behind an awkward one, so it must hold only values that the
// format carries unchanged.
ChecklistEntry workedExample() {
    ChecklistEntry entry;
    entry.lastRun = "03-15-1994";
    entry.intervalDays = 7;
    entry.screenLines = {fixedText("Weekly check of drive C:", 80), fixedText("", 80),
                         fixedText("Press Esc to skip it this time.", 80)};
    entry.command = fixedText("C:\\TOOLS\\CHECK.EXE C:", 80);
    return entry;
}

TEST(WriteEntry, TheWorkedExampleByteForByte) {
    FieldWriter writer;
    writeEntry(writer, workedExample());
    const std::string expected = "03-15-1994\r\n"
                                 " 7 \r\n" +
                                 quoted("Weekly check of drive C:") + quoted("") +
                                 quoted("Press Esc to skip it this time.") + quoted("C:\\TOOLS\\CHECK.EXE C:");
    EXPECT_EQ(writer.bytes(), expected);
    // 12 bytes for the date line, 5 for the interval line and 4 times 84 = 336 for the texts.
    EXPECT_EQ(writer.bytes().size(), 353u);
}

TEST(WriteEntry, ANeverRunEntryHasTenBlanksOnItsFirstLine) {
    ChecklistEntry entry;
    entry.intervalDays = 1.5f;
    FieldWriter writer;
    writeEntry(writer, entry);
    EXPECT_EQ(writer.bytes().substr(0, 19), std::string(10, ' ') + "\r\n 1.5 \r\n");
}

// One reader runs through all three entries, so a field too many or too few in one would shift
// those behind it.
TEST(EntryRoundTrip, WrittenEntriesReadBackIdentical) {
    std::vector<ChecklistEntry> entries{workedExample()};
    ChecklistEntry awkward;
    awkward.lastRun = "          ";
    // A quarter has an exact float and a short decimal form, so it can be compared without a
    // tolerance.
    awkward.intervalDays = -0.25f;
    // Leading blanks and commas survive only inside quotes. The 80 x's leave no room for padding,
    // and the third line mixes single high bytes with UTF-8.
    awkward.screenLines = {fixedText("  leading blanks, commas, and trailing  ", 80), std::string(80, 'x'),
                           fixedText("bytes \xc9\xcd\xbb and UTF-8 \xc3\xa9", 80)};
    awkward.command = fixedText("sh -c 'a, b'", 80);
    entries.push_back(awkward);
    ChecklistEntry large = workedExample();
    // A float holds 12345678 exactly, but it has eight digits. Rounded to seven it becomes
    // 12345680, the value expected below.
    large.intervalDays = 12345678;
    entries.push_back(large);

    FieldWriter writer;
    for (const ChecklistEntry& entry : entries) writeEntry(writer, entry);
    FieldReader reader(writer.bytes());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        const ChecklistEntry read = readEntry(reader);
        // Fields are compared one by one because a whole-entry comparison would fail on the third
        // entry's rounded interval.
        EXPECT_EQ(read.lastRun, entries[i].lastRun);
        EXPECT_EQ(read.screenLines, entries[i].screenLines);
        EXPECT_EQ(read.command, entries[i].command);
        if (i == 2) {
            EXPECT_EQ(read.intervalDays, 12345680.0f) << "seven digits are written";
        } else {
            EXPECT_EQ(read.intervalDays, entries[i].intervalDays);
        }
    }
    EXPECT_TRUE(reader.atEnd());
}

// The 8-character date gains two blanks and the 90 y's are cut to 80. Writing the entry again
// gives the normalized form, with quotes around the texts that came in bare.
TEST(ReadEntry, HandEditedLinesAreCutPaddedAndNormalized) {
    const std::string file = "3-5-1994\r\n"
                             "7.0\r\n"
                             "Unquoted text\r\n"
                             "\"" + std::string(90, 'y') + "\"\r\n"
                             "\r\n"
                             "run me\r\n";
    FieldReader reader(file);
    const ChecklistEntry entry = readEntry(reader);
    EXPECT_EQ(entry.lastRun, "3-5-1994  ");
    EXPECT_EQ(entry.intervalDays, 7);
    EXPECT_EQ(entry.screenLines[0], fixedText("Unquoted text", 80));
    EXPECT_EQ(entry.screenLines[1], std::string(80, 'y')) << "the other 10 are lost";
    EXPECT_EQ(entry.screenLines[2], std::string(80, ' '));
    EXPECT_EQ(entry.command, fixedText("run me", 80));
    EXPECT_TRUE(reader.atEnd()) << "the cut characters do not reach the next field";

    FieldWriter writer;
    writeEntry(writer, entry);
    EXPECT_EQ(writer.bytes(), "3-5-1994  \r\n 7 \r\n" + quoted("Unquoted text") + quoted(std::string(80, 'y')) +
                                  quoted("") + quoted("run me"));
}

// The bare form works here because neither text has a comma or a leading blank. Any trailing
// padding lost in reading is restored when readEntry fills the text up to 80.
TEST(WriteEntry, ATextHoldingADoubleQuoteIsWrittenUnquotedSoItReadsBackByteForByte) {
    const std::string command = fixedText("echo \"$HOME\" >> h.txt", 80);
    ChecklistEntry entry = workedExample();
    entry.screenLines[1] = fixedText("He said \"hi\"", 80);
    entry.command = command;
    FieldWriter writer;
    writeEntry(writer, entry);
    const std::string expected = "03-15-1994\r\n"
                                 " 7 \r\n" +
                                 quoted("Weekly check of drive C:") + entry.screenLines[1] + "\r\n" +
                                 quoted("Press Esc to skip it this time.") + command + "\r\n";
    EXPECT_EQ(writer.bytes(), expected);
    FieldReader reader(writer.bytes());
    EXPECT_EQ(readEntry(reader), entry);
    EXPECT_TRUE(reader.atEnd());
}

// A quoted field ends at an inner double quote, and a bare one breaks at a comma or loses a
// leading blank. A text with both problems gets single quotes in place of its double ones, so echo
// "a, b" reads back as echo 'a, b'. With double quotes alone it stays as it is.
TEST(WriteEntry, ValuesTheFormatCannotCarryStillReadBackAsSixFields) {
    ChecklistEntry entry;
    // A double quote, a comma and a carriage return in one date. What it reads back as is not
    // checked, only that it stays one field.
    entry.lastRun = fixedText("\"03,15\r94", 10);
    entry.screenLines[0] = fixedText("He said \"hi\"", 80);
    entry.screenLines[1] = fixedText("echo \"a, b\"", 80);  // a quote and a comma
    entry.screenLines[2] = fixedText(" \"lead", 80);         // a quote and a leading blank
    entry.command = fixedText("echo \"quoted\"", 80);
    FieldWriter writer;
    writeEntry(writer, entry);
    writeEntry(writer, workedExample());
    FieldReader reader(writer.bytes());
    const ChecklistEntry first = readEntry(reader);
    EXPECT_EQ(first.screenLines[0], fixedText("He said \"hi\"", 80)) << "carried unquoted";
    EXPECT_EQ(first.screenLines[1], fixedText("echo 'a, b'", 80));
    EXPECT_EQ(first.screenLines[2], fixedText(" 'lead", 80));
    EXPECT_EQ(first.command, fixedText("echo \"quoted\"", 80));
    EXPECT_EQ(readEntry(reader), workedExample()) << "the next entry is where it belongs";
    EXPECT_TRUE(reader.atEnd());
}

TEST(WriteEntry, ADateHoldingLineFeedsStillReadsBackAsOneField) {
    // A quoted date line of a hand-edited file can carry line feeds; an
    // unquoted one that ends in a line feed would swallow the line after it.
    for (const char* date : {"03-15-19\n\n", "\n\n\n\n\n\n\n\n\n\n", "03\n15\n1994", "\n03-15-199"}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(date)));
        ChecklistEntry entry;
        // Each of these dates already has ten characters, so fixedText adds no blank that would
        // hide a line feed at the end.
        entry.lastRun = fixedText(date, 10);
        FieldWriter writer;
        writeEntry(writer, entry);
        writeEntry(writer, workedExample());
        FieldReader reader(writer.bytes());
        // The result is dropped; this read only moves the reader to the second entry.
        readEntry(reader);
        EXPECT_EQ(readEntry(reader), workedExample()) << "the next entry is where it belongs";
        EXPECT_TRUE(reader.atEnd());
    }
}

// The reader passes over a byte-order mark at the very start of a file, so a
// first date that starts with those bytes must still read back whole.
TEST(WriteEntry, ADateThatStartsAsAByteOrderMarkReadsBackWhole) {
    ChecklistEntry entry = workedExample();
    // The literal is split because a hex escape takes in all hex digits that follow it; in one
    // piece, the 03 would join the last escape.
    entry.lastRun = fixedText("\xEF\xBB\xBF" "03-15-", 10);
    FieldWriter writer;
    writeEntry(writer, entry);
    FieldReader reader(writer.bytes());
    EXPECT_EQ(readEntry(reader), entry);
}

}  // namespace
}  // namespace cadencer
