/*
 * Feeds tables of typed texts to the functions that judge an entry's fields. Each answers with a
 * message, which is empty when there is nothing to object to. An accepted text is also written out
 * as part of an entry and read back, which ties the text rules to what the file can carry. The
 * tests share no state.
 */
#include "listedit/field_rules.h"

#include <gtest/gtest.h>

#include "checklist/checklist_entry.h"
#include "checklist/entry_io.h"
#include "text/field_reader.h"
#include "text/field_writer.h"

namespace cadencer {
namespace {

// An empty text and ten blanks both pass as never run. Anything else needs two digits, two digits
// and four digits with hyphens between and nothing after. 02-29-1900 is no Gregorian date, so a
// check built on a standard date library would fail here.
TEST(FieldRules, ALastRunIsEmptyOrADateOfCadencersCalendar) {
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {
        {"", true},           {"          ", true},  {"03-15-1994", true},  {"02-29-1996", true},
        {"02-29-1900", true},  // every fourth year is a leap year
        {"02-29-1995", false}, {"04-31-1994", false}, {"13-01-1994", false}, {"00-10-1994", false},
        {"03-00-1994", false}, {"3-15-1994", false},  {"03/15/1994", false}, {"03-15-94", false},
        {"03-15-1994x", false}, {"ab-cd-efgh", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(refusalOfLastRun(c.text).empty(), c.accepted) << refusalOfLastRun(c.text);
    }
    EXPECT_EQ(refusalOfLastRun("02-30-1994"), "\"02-30-1994\" is not a date: mm-dd-yyyy, or empty for never run");
}

// Blanks around the number are passed over, and D works as an exponent letter like E: "2D1" is 2 x
// 10, so 20. The number must use up the text, hence "7 days" and "1e" are refused. 3.4E38 still
// fits below the largest float, about 3.4028E38.
TEST(FieldRules, AnIntervalIsANumberInTheSinglePrecisionRange) {
    const struct {
        const char* text;
        bool accepted;
        float value;
    } cases[] = {
        {"7", true, 7},       {" 7 ", true, 7},     {"1.5", true, 1.5f}, {"-3", true, -3},    {"+7", true, 7},
        {"1e3", true, 1000},  {"2D1", true, 20},    {".5", true, 0.5f},  {"3.4E38", true, 3.4e38f},
        {"", false, 0},       {"seven", false, 0},  {"7 days", false, 0}, {"7,5", false, 0}, {"1e", false, 0},
        {"-", false, 0},      {"1E39", false, 0},   {"-1E39", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // No case expects -99, so an accepted text whose value was not stored fails the comparison
        // below.
        float value = -99;
        const std::string refusal = refusalOfInterval(c.text, value);
        EXPECT_EQ(refusal.empty(), c.accepted) << refusal;
        if (c.accepted) {
            EXPECT_EQ(value, c.value);
        }
    }
    float value = 0;
    EXPECT_EQ(refusalOfInterval("1E39", value), "The interval is out of range: at most about 3.4E+38 either way");
    EXPECT_EQ(refusalOfInterval("x", value), "The interval is a number of days, such as 7 or 1.5");
}

// A text without a double quote can stand between quotes, which keep its commas and leading
// blanks. One that holds a double quote goes out bare, so those two are then refused.
TEST(FieldRules, TextsAreRefusedWhereTheyWouldNotReadBackWhole) {
    const struct {
        std::string text;
        const char* refusal;
    } cases[] = {
        {"Weekly check", ""},
        {std::string(80, 'x'), ""},
        {std::string(81, 'x'), "A text takes at most 80 columns"},
        {"Disks, weekly", ""},        // between quotes a comma is kept
        {"  indented", ""},           // and so are leading blanks
        {"echo \"hi\" > x", ""},     // written without quotes instead
        {"\"hi\"", "A text cannot start with a double quote"},
        {"say \"a, b\"", "A text holding a double quote cannot hold a comma: it would not read back whole"},
        {" \"hi\"", "A text holding a double quote cannot start with a blank"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(refusalOfText(c.text), c.refusal);
        if (std::string(c.refusal).empty()) {
            // What is accepted comes back from the file as it was typed.
            ChecklistEntry entry;
            // Both sides of the later comparison are padded to the line width, so blanks at the
            // end of a text make no difference.
            entry.command = fixedText(c.text, lineWidth);
            FieldWriter writer;
            writeEntry(writer, entry);
            FieldReader reader(writer.bytes());
            EXPECT_EQ(readEntry(reader).command, entry.command);
        }
    }
}

// A comma is also neither digit nor hyphen, so its own message has to be chosen before the general
// one.
TEST(FieldRules, TypedCharactersTheDateCannotCarryAreRefused) {
    EXPECT_EQ(refusalOfDateCharacter(','), "A comma cannot stand in the date: it would end the line for Cadencer");
    EXPECT_EQ(refusalOfDateCharacter('x'), "The date is mm-dd-yyyy: digits and hyphens only");
    EXPECT_EQ(refusalOfDateCharacter('7'), "");
    EXPECT_EQ(refusalOfDateCharacter('-'), "");
}

// The directory is everything before the last backslash, even when that is no path: the find
// command yields its whole text up to "\;", with the blank at the end. A drive letter counts only
// in the first column, so " a:x" gets no note.
TEST(FieldRules, CommandsGetANoteOfWhatCadencerDoesFirst) {
    const struct {
        const char* command;
        const char* note;
    } cases[] = {
        {"df -h", ""},
        {"C:\\TOOLS\\CHECK.EXE C:", "Cadencer first changes to the directory \"C:\\TOOLS\" (the text before the last \\)"},
        {"find /tmp -name x -exec rm {} \\;",
         "Cadencer first changes to the directory \"find /tmp -name x -exec rm {} \" (the text before the last \\)"},
        {"\\backup", ""},  // a leading backslash alone names no directory
        {"a:backup", "Cadencer asks for a disk in drive a: before it runs this"},
        {"b: x", "Cadencer asks for a disk in drive b: before it runs this"},
        {" a:x", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(commandWarning(c.command), c.note);
    }
}

}  // namespace
}  // namespace cadencer
