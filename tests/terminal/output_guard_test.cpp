// The guard before libvterm: reads in, the bytes it passes out, the same
// however the reads were cut.
#include "terminal/output_guard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cadencer {
namespace {

using namespace std::string_literals;

struct Case {
    // Also becomes the name of the test in googletest, so it has to be unique in the table and
    // made of letters, digits or underscores.
    const char* name;
    // Where one string ends and the next begins is part of the case: a character or sequence cut
    // there has to wait for the next read.
    std::vector<std::string> reads;
    std::string passed;
};

// U+FFFD in UTF-8. It has to stand before the table, whose entries are built from it, as the
// objects of one file are initialised in the order of their definitions.
const std::string replacement = "\xef\xbf\xbd";

// A sequence passes with at most sixteen parameters. Fourteen attributes and 38;5;200 make 17, so
// the cut falls before the 38 and not inside the colour; twenty semicolons are 21 empty
// parameters, passed as 16 and 5. A character past ASCII directly followed by an ASCII one gets a
// NUL in between, and such strings carry the s suffix, as a plain literal would end at the NUL.
// Some literals are split, as in "\x1b" "c", because the hex escape would take the c for another
// digit.
const Case cases[] = {
    {"ValidUtf8Passes", {"caf\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80"}, "caf\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80"},
    {"ACharacterCutByAReadWaitsForTheNext", {"a\xc3", "\xa9"}, "a\xc3\xa9"},
    {"ACharacterCutTwiceWaits", {"\xf0\x9f", "\x98", "\x80"}, "\xf0\x9f\x98\x80"},
    {"ACutCharacterThatDoesNotGoOn", {"\xe4\xb8", "x"}, replacement + "\0x"s},
    {"LeadBytesThatStartNoCharacter", {"Z\xf6\xf6\r\xf5"}, "Z" + replacement + replacement + "\r" + replacement},
    {"AnOverlongForm", {"\xc0\x80"}, replacement + replacement},
    {"ASurrogate", {"\xed\xa0\x80"}, replacement + replacement + replacement},
    {"PastTheLastCharacter", {"\xf4\x90\x80\x80"}, replacement + replacement + replacement + replacement},
    {"C1ControlsAsCharactersAreDropped", {"\xc2\x9bx\r\n\xc2\x85" "AB"}, "x\r\nAB"},
    {"WideMarksAreDropped", {"a\xe3\x80\xaa\xe3\x82\x99"}, "a"},
    {"ColoursWithSeventeenParametersBecomeTwoSequences",
     {"\x1b[38;2;255;0;0;48;2;0;0;255;1;4;5;7;9;53;3m"},
     "\x1b[38;2;255;0;0;48;2;0;0;255;1;4;5;7;9;53m\x1b[3m"},
    {"AnExtendedColourIsNotSplit",
     {"\x1b[1;2;3;4;5;6;7;8;9;1;2;3;4;5;38;5;200m"},
     "\x1b[1;2;3;4;5;6;7;8;9;1;2;3;4;5m\x1b[38;5;200m"},
    {"TwentyEmptyParameters", {"\x1b[" + std::string(20, ';') + "m"}, "\x1b[" + std::string(15, ';') + "m\x1b[;;;;m"},
    {"ModesWithManyParameters",
     {"\x1b[?1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;25h\x1b[4;20l"},
     "\x1b[?1h\x1b[?2h\x1b[?3h\x1b[?4h\x1b[?5h\x1b[?6h\x1b[?7h\x1b[?8h\x1b[?9h\x1b[?10h\x1b[?11h\x1b[?12h\x1b[?13h"
     "\x1b[?14h\x1b[?15h\x1b[?16h\x1b[?25h\x1b[4l\x1b[20l"},
    {"AnotherSequenceKeepsItsFirstSixteen",
     {"\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18H"},
     "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16H"},
    {"ValuesAreBounded", {"\x1b[123456789012345678901234C\x1b[0007;12345H"}, "\x1b[9999C\x1b[7;9999H"},
    {"ASequenceSplitBetweenReads", {"\x1b", "[3", "1;4", "4m"}, "\x1b[31;44m"},
    {"AControlInsideASequenceActsAtOnce", {"\x1b[3\n1m"}, "\n\x1b[31m"},
    {"ASequenceCutShortIsDropped", {"\x1b[31\xc3\xa9x\x1b[1;2\x1b[m\x1b[1\x18y"}, "\xc3\xa9\0x\x1b[m\x18y"s},
    {"TooManyIntermediatesAreDropped", {"\x1b[1 !\"qz"}, "z"},
    {"TextAndControlsPassAsTheyAre", {"ab\r\n\tc\x7f\b\x07", "d\x18" "e\x1a\x01"}, "ab\r\n\tc\x7f\b\x07" "d\x18" "e\x1a\x01"},
    {"ARepeatAfterAControlRepeatsTheLastCharacter", {"a\r\n\x1b[2b"}, "a\r\n\x1b[2b"},
    {"AControlBetweenAWideCharacterAndAsciiNeedsNoNul", {"\xe4\xb8\xad\nx\xe4\xb8\xady"}, "\xe4\xb8\xad\nx\xe4\xb8\xad\0y"s},
    {"ARepeatOfNothingIsDropped", {"\x1b[b\x1b[5b"}, ""},
    {"ARepeatOfAPrintedCharacterPasses", {"a\x1b[31m\x1b[3b"}, "a\x1b[31m\x1b[3b"},
    {"ARepeatOfACharacterPastAsciiIsDropped", {"\xc3\xa9\x1b[2b", "a\xcc\x81\x1b[2b"}, "\xc3\xa9\0a\xcc\x81"s},
    {"ARepeatAfterAFullResetIsDropped", {"a\x1b" "c\x1b[2b"}, "a\x1b" "c"},
    {"AsciiAfterACharacterPastAsciiGetsANul", {"\x1b(0\xc2\xa0", "a\xc2\xa0q"}, "\x1b(0\xc2\xa0\0a\xc2\xa0\0q"s},
    {"ControlStringsPassEndedByST", {"\x1b]0;ti\ntle\x07x\x1bP1$r\x1b\\y\x1bP0;\x07" "A\x1b]z\x18"},
     "\x1b]0;title\x1b\\x\x1bP1$r\x1b\\y\x1bP0;\x1b\\" "A\x1b]z\x1b\\"},
    {"ApplicationStringsAreDropped", {"\x1b(0\x1b_\xfa", "VWXYZ`\x1b\\a\x1b^pm\x07" "b\x1bXsos\x1b[m"}, "\x1b(0a" "b\x1b[m"},
    {"AnEscapeSequenceEndsAControlString", {"\x1b]0;t\x1b[31mx"}, "\x1b]0;t\x1b\\\x1b[31mx"},
    {"ANulStillFollowsADroppedSequence", {"\x1b(0\xc3\xa9\x1bN", ";m\x1b[m"}, "\x1b(0\xc3\xa9\0;m\x1b[m"s},
    {"ProtectionIsDropped", {"AB\x1b[1\"qCD\x1b[?K"}, "AB" "CD\x1b[?K"},
    {"AnIntermediateBeforeAStringsStartIsDropped", {"x\x1b-\rPQ\x1b[1bA\x1b ["}, "x\rQ\x1b[1bA"},
    {"SingleShiftsAreDropped", {"\x1bN\xf0\x90\x8d\x88\xd2\x83\x1bOx"}, "\xf0\x90\x8d\x88\xd2\x83\0x"s},
    {"EscapeSequencesPass", {"\x1b(0q\x1b(B\x1b" "7\x1b#8"}, "\x1b(0q\x1b(B\x1b" "7\x1b#8"},
    // What cuts a sequence short is read as if the sequence were not there.
    {"AnEscapeSequenceCutShortIsDropped",
     {"-\x1b!\xb2\x12\xe2\x80\x8b\x1b(\x1b[1b\x1b (!0x"},
     "-" + replacement + "\x12\xe2\x80\x8b\0" "0x"s},
};

class GuardCase : public ::testing::TestWithParam<Case> {};

TEST_P(GuardCase, PassesWhatLibvtermReadsSafely) {
    const Case& test = GetParam();
    // One guard for all reads of the case, since it has to remember an unfinished character or
    // sequence from one call to the next.
    OutputGuard guard;
    std::string passed;
    std::string whole;
    for (const std::string& read : test.reads) {
        // The output is added to what passed already holds, so after the loop it is the result of
        // all reads together.
        guard.filter(read, passed);
        whole += read;
    }
    EXPECT_EQ(passed, test.passed);
    // The same in one read, and one byte at a time.
    OutputGuard once;
    std::string inOne;
    once.filter(whole, inOne);
    EXPECT_EQ(inOne, test.passed);
    // A new guard again, so that nothing remembered from the runs before can affect this one.
    // Single bytes put a cut at each possible place, inside characters and sequences too, which
    // the reads of the table do only at chosen points.
    OutputGuard byBytes;
    std::string inBytes;
    for (const char byte : whole) byBytes.filter(std::string(1, byte), inBytes);
    EXPECT_EQ(inBytes, test.passed);
}

// Makes one test of each table entry, named after it, so that a failure names its case and a
// single case can be run alone.
INSTANTIATE_TEST_SUITE_P(Cases, GuardCase, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace cadencer
