/*
 * Pins the text formatNumber() gives for floats, from zero and fractions to the largest values.
 */
#include "text/number_text.h"

#include <gtest/gtest.h>

namespace cadencer {
namespace {

TEST(FormatNumber, TextOfEveryKindOfValue) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {7, " 7"},
        {30, " 30"},
        {1.5f, " 1.5"},
        {0.5f, " .5"},
        {0, " 0"},
        {-0.0f, " 0"},
        {-2, "-2"},
        {-0.25f, "-.25"},
        {1.0f / 3.0f, " .3333333"},
        {2.0f / 3.0f, " .6666667"},
        {1000000, " 1000000"},
        {9999999, " 9999999"},
        {10000000, " 1E+07"},
        {12345678, " 1.234568E+07"},
        {0.0000001f, " .0000001"},
        {0.00000015f, " 1.5E-07"},
        {0.01234567f, " 1.234567E-02"},
        {1000, " 1000"},
        {728383, " 728383"},
        {-1e20f, "-1E+20"},
        {3.4028235e38f, " 3.402823E+38"},
        {1e-30f, " 1E-30"},
        {123.456f, " 123.456"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatNumber(c.value), c.text);
    }
}

}  // namespace
}  // namespace cadencer
