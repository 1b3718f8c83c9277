/*
 * Checks how numberValue() turns text into a float: one table of texts with their values, and one
 * list of texts whose size has to raise error 6.
 */
#include "text/number_value.h"

#include <gtest/gtest.h>

#include "text/run_error.h"

namespace cadencer {
namespace {

// Reading stops at the first character that cannot continue the number, so "&H1G" gives 1 and
// "abc" gives 0. Blanks, tabs and line feeds between digits are skipped: "1 2" is 12. Both "&O17"
// and "&17" are octal, 8 + 7 = 15.
TEST(NumberValue, TextToSinglePrecision) {
    const struct {
        const char* text;
        float value;
    } cases[] = {
        {"7", 7},         {" 7 ", 7},        {"7.0", 7},         {"+7", 7},        {"007", 7},
        {"abc", 0},       {"", 0},           {"\"7\"", 0},       {"1.5", 1.5f},    {"1e3", 1000},
        {"1E3", 1000},    {"1d3", 1000},     {"1D+3", 1000},     {"25E-1", 2.5f},  {"-2", -2},
        {"-.25", -0.25f}, {".5", 0.5f},      {"7days", 7},       {"1 2", 12},      {"1\t2", 12},
        {"1\n2", 12},     {"3-", 3},         {"-1", -1},         {"  ", 0},        {"94  ", 94},
        {"&H1F", 31},     {"&hff", 255},     {"&O17", 15},       {"&17", 15},      {"&", 0},
        {"&H", 0},        {"&H1G", 1},       {"1e", 1},          {"1e+", 1},       {"-", 0},
        {".", 0},         {"1.2.3", 1.2f},   {"0.1", 0.1f},      {"1E-50", 0},     {"3.4E38", 3.4e38f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(numberValue(c.text), c.value);
    }
}

TEST(NumberValue, BeyondSinglePrecisionIsError6) {
    // The last text has an exponent that would not fit a 32-bit integer either.
    for (const char* text : {"1E40", "9E99", "-1E39", "&HFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", "1E999999999999"}) {
        SCOPED_TRACE(text);
        try {
            numberValue(text);
            FAIL() << "no error";
        } catch (const RunError& error) {
            EXPECT_EQ(error.number(), 6);
        }
    }
}

}  // namespace
}  // namespace cadencer
