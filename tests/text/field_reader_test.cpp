/*
 * Runs FieldReader over literal inputs and checks what its reads yield. Each table row pairs an
 * input with the reads to make in order, and check() makes them all on one reader, so each read
 * starts where the one before it stopped. A read that should fail is listed with the number its
 * RunError carries. After the last read the row also states whether the reader is at its end. A
 * separate test covers a number too large for a float.
 */
#include "text/field_reader.h"

#include <gtest/gtest.h>

#include <variant>

#include "text/run_error.h"

namespace cadencer {
namespace {

// One read and what it gives: a text, a number, or an error number.
struct Read {
    // Selects the method to call, readText() or readNumber(); whether that call should succeed is
    // told by the alternative held in expected.
    char kind;  // 'T' text, 'N' number
    // An int here means an error number, never a whole-number result, so an expected number has to
    // be stored as a float.
    std::variant<std::string, float, int> expected;
};

Read text(std::string value) { return {'T', std::move(value)}; }
Read number(float value) { return {'N', value}; }
// Kind 'T' with an int: readText() is called and has to throw. A failing readNumber() would need
// 'N' with an int.
Read failsText(int error) { return {'T', error}; }

// A read with the wrong kind of outcome ends the function through ASSERT_TRUE, since the reader's
// position then says nothing useful about later reads. A wrong value only fails EXPECT_EQ, and the
// remaining reads still run.
void check(const std::string& input, const std::vector<Read>& reads, bool endAfter) {
    FieldReader reader(input);
    for (std::size_t i = 0; i < reads.size(); ++i) {
        SCOPED_TRACE("read " + std::to_string(i + 1));
        const Read& read = reads[i];
        try {
            if (read.kind == 'T') {
                // The result is kept before the check so that a read that should have failed can
                // show what it gave instead.
                const std::string got = reader.readText();
                ASSERT_TRUE(std::holds_alternative<std::string>(read.expected)) << "read gave " << got;
                EXPECT_EQ(got, std::get<std::string>(read.expected));
            } else {
                const float got = reader.readNumber();
                ASSERT_TRUE(std::holds_alternative<float>(read.expected)) << "read gave " << got;
                EXPECT_EQ(got, std::get<float>(read.expected));
            }
        } catch (const RunError& error) {
            // Reached when a read throws: if the row expected a value, the message shows the error
            // number that came in its place.
            ASSERT_TRUE(std::holds_alternative<int>(read.expected)) << "error " << error.number();
            EXPECT_EQ(error.number(), std::get<int>(read.expected));
        }
    }
    // Also checked after a failed read. With "a\r\n\r\n" one read leaves a blank line, which still
    // counts as a field, so the end is not reached; blanks alone, as in "a\r\n   ", fail with 62
    // and leave the reader at its end.
    EXPECT_EQ(reader.atEnd(), endAfter);
}

TEST(FieldReader, FieldsByTheReadingRules) {
    const struct {
        const char* name;
        // A std::string rather than a char pointer, because one row holds NUL bytes and passes its
        // length, 6, explicitly; otherwise the text would stop at the first NUL.
        std::string input;
        std::vector<Read> reads;
        bool endAfter;
    } cases[] = {
        {"a written date line", "03-15-1994\r\n", {text("03-15-1994")}, true},
        {"a quoted line keeps its blanks", "\"  a b  \"\r\n", {text("  a b  ")}, true},
        {"a quoted line keeps commas", "\"a, b, c\"\r\nnext\r\n", {text("a, b, c"), text("next")}, true},
        {"unquoted text is trimmed and split at commas", "  Disk check , weekly  \r\n",
         {text("Disk check"), text("weekly")}, true},
        {"text after a closing quote is the next field", "\"abc\" x\r\n", {text("abc"), text("x")}, true},
        {"a comma after a closing quote is consumed", "\"abc\" , x\r\n", {text("abc"), text("x")}, true},
        {"a blank line is one empty field", "\r\nx\r\n", {text(""), text("x")}, true},
        {"a blank line reads as the number 0", "\r\n", {number(0)}, true},
        {"a line of blanks is an empty field", "     \r\n", {text("")}, true},
        {"the number line ends at its trailing blank", " 7 \r\nnext\r\n", {number(7), text("next")}, true},
        {"text after a number is the next field", "7 days\r\n", {number(7), text("days")}, true},
        {"a number ends at a comma", "7,8\r\n", {number(7), number(8)}, true},
        {"a quote in an unquoted field is ordinary", "ab\"c\r\n", {text("ab\"c")}, true},
        {"LF-only lines are one field", "one\ntwo\nthree\n", {text("onetwothree")}, true},
        {"LF-only lines split at commas", "a,b\nc\n", {text("a"), text("bc")}, true},
        {"a CR after LFs is dropped in text", "ab\n\n\rcd\r\n", {text("abcd")}, true},
        {"an LF in a number stays and joins the digits", "1\n2\r\n", {number(12)}, true},
        {"leading TABs of unquoted text are dropped", "\t\tx\r\n", {text("x")}, true},
        {"a last line without CR LF", "a\r\nb", {text("a"), text("b")}, true},
        {"Ctrl-Z ends the input", "a\r\n\x1a" "b\r\n", {text("a")}, true},
        {"Ctrl-Z inside a field ends it", "ab\x1a" "cd", {text("ab"), failsText(62)}, true},
        {"NUL bytes are dropped", std::string("a\0b\r\n\0", 6), {text("ab")}, true},
        {"a blank line behind the last is not the end", "a\r\n\r\n", {text("a")}, false},
        {"reading an empty input fails with 62", "", {failsText(62)}, true},
        {"only blanks left fails with 62", "a\r\n   ", {text("a"), failsText(62)}, true},
        {"an unclosed quote takes the rest", "\"abc\r\ndef", {text("abc\r\ndef")}, true},
        {"CR without LF ends the field", "a\rb\r\n", {text("a"), text("b")}, true},
        {"a byte-order mark at the start is no part of the first field", "\xEF\xBB\xBF" "03-15-1994\r\n 7 \r\n",
         {text("03-15-1994"), number(7)}, true},
        {"a byte-order mark before a number", "\xEF\xBB\xBF" " 7 \r\n", {number(7)}, true},
        {"a byte-order mark alone is an empty input", "\xEF\xBB\xBF", {failsText(62)}, true},
        {"a byte-order mark further on is text", "a\r\n\xEF\xBB\xBF" "b\r\n", {text("a"), text("\xEF\xBB\xBF" "b")}, true},
        {"two byte-order marks: the second is text", "\xEF\xBB\xBF\xEF\xBB\xBF" "b\r\n", {text("\xEF\xBB\xBF" "b")}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        check(c.input, c.reads, c.endAfter);
    }
}

// 1E40 is well formed but above the largest float, about 3.4E38, so the read has to throw rather
// than return infinity.
TEST(FieldReader, NumbersOutOfRangeStopTheReadWithError6) {
    FieldReader reader("1E40\r\n");
    try {
        reader.readNumber();
        // Reached only when nothing was thrown; without it a silent return would pass the test.
        FAIL() << "no error";
    } catch (const RunError& error) {
        EXPECT_EQ(error.number(), 6);
    }
}

}  // namespace
}  // namespace cadencer
