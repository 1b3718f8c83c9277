// Scripts for the command's terminal, as libvterm tests its own: output
// pushed in reads (some with the screen copied out after them), then the
// cells and the cursor the model must show. The path is the one a
// command's output takes: the guard, the hold and the emulator.
#include "terminal/child_emulator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/glyphs.h"
#include "console/screen.h"
#include "support/screen_text.h"

namespace cadencer {
namespace {

using testing::row80;
using testing::screenText;

// A read that is followed by a copy of the screen into the model, as a frame does.
const std::string refresh = "<refresh>";

struct Colours {
    int row;
    int column;
    int foreground;
    int background;
};

struct Script {
    const char* name;
    std::vector<std::string> reads;
    std::vector<std::pair<int, std::string>> rows;  // a row's text, up to the end of the row
    int cursorRow;
    int cursorColumn;
    std::vector<Colours> colours = {};
};

std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int k = 0; k < times; ++k) out += text;
    return out;
}

// The screen starts with a line of text at the top and the cursor in row 2.
Screen run(const Script& script) {
    Screen model;
    ChildEmulator emulator(-1, TextEncoding{});
    emulator.load(model);
    for (const std::string& read : script.reads) {
        if (read == refresh)
            emulator.copyInto(model);
        else
            emulator.feed(read);
    }
    emulator.copyInto(model);
    return model;
}

const std::string lineOf79 = repeated("x", 79);
const std::string cr50 = repeated("\r\n", 50);
const std::string sgr17 = "\x1b[38;2;255;0;0;48;2;0;0;255;1;4;5;7;9;53;3m";

const Script scripts[] = {
    // Colours, split anywhere.
    {"SgrSplitAcrossReads", {"\x1b[3", "1;4", "4mred\x1b[", "m plain"}, {{1, "red plain"}}, 1, 10, {{1, 1, 4, 1}, {1, 5, 7, 0}}},
    {"EmptyParametersResetColours", {"\x1b[31m\x1b[;mx"}, {{1, "x"}}, 1, 2, {{1, 1, 7, 0}}},
    {"SeventeenParametersKeepTheirMeaning", {sgr17 + "x\x1b[m"}, {{1, "x"}}, 1, 2, {{1, 1, 1 + 16, 12}}},
    {"TwentyEmptyParametersReset", {"\x1b[31m\x1b[" + repeated(";", 20) + "mx"}, {{1, "x"}}, 1, 2, {{1, 1, 7, 0}}},
    {"ManyModesAtOnce", {"\x1b[?1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;25;7lab" + lineOf79}, {{1, "ab" + repeated("x", 78)}}, 1, 80},
    {"AHugeCountStaysOnTheScreen", {"\x1b[99999999999999999999C!"}, {{1, repeated(" ", 79) + "!"}}, 1, 80},
    // Tabs at the line's end, wide characters and marks at the edge.
    {"TabsStopAtTheLastColumn", {"a\t\t\t\t\t\t\t\t\t\t\tb"}, {{1, "a" + repeated(" ", 78) + "b"}}, 1, 80},
    {"AWideCharacterThatDoesNotFitWraps", {lineOf79 + "\xe4\xb8\xad"}, {{1, lineOf79}, {2, "\xe4\xb8\xad"}}, 2, 3},
    {"AMarkInTheSameRead", {"cafe\xcc\x81"}, {{1, "cafe\xcc\x81"}}, 1, 5},
    {"AMarkInTheNextRead", {"cafe", "\xcc\x81"}, {{1, "cafe\xcc\x81"}}, 1, 5},
    {"AMarkAtColumn80InTheNextRead", {lineOf79 + "e", "\xcc\x81"}, {{1, lineOf79 + "e\xcc\x81"}, {2, ""}}, 1, 80},
    {"AMarkAtColumn80AfterARefresh", {lineOf79 + "e", refresh, "\xcc\x81"}, {{1, lineOf79 + "e\xcc\x81"}, {2, ""}}, 1, 80},
    {"AMarkAtColumn80AfterASingleShift", {lineOf79 + "\x1bN\xf0\x90\x8d\x88", refresh, "\xd2\x83\xd2\x83"}, {{1, lineOf79 + "\xf0\x90\x8d\x88\xd2\x83\xd2\x83"}, {2, ""}}, 1, 80},
    {"AMarkAtColumn80AfterADroppedEscape", {"\x1b[;5320H-\x1b", refresh, "\xef\xb8\x8f"}, {{1, repeated(" ", 79) + "-\xef\xb8\x8f"}, {2, ""}}, 1, 80},
    // libvterm reads a character of the line-drawing set apart from its marks, at the last column too.
    {"AMarkAtColumn80AfterLineDrawing", {"\x1b(0\x1b[;80Hi", refresh, "\xd2\x83"}, {{1, repeated(" ", 79) + "\xe2\x90\x8b"}}, 2, 1},
    {"AMarkAtColumn80AfterANewerMark", {"\x1b[;80H\xf0\x9d\xa9\x94", refresh, "\xd2\x83"}, {{2, ""}}, 1, 80},
    {"AnOlderMarkAtColumn80AfterACutCharacter", {"\x1b[25;80H\x9e\xdb", refresh, "\x9e"}, {{24, ""}, {25, repeated(" ", 79) + "\xef\xbf\xbd\xdb\x9e"}}, 25, 80},
    {"AMarkAtColumn80AfterADroppedRepeat", {lineOf79 + "\xc3\xa9\x1b[2b", refresh, "\xcc\x81"}, {{1, lineOf79 + "\xc3\xa9\xcc\x81"}, {2, ""}}, 1, 80},
    // Scroll regions, lines inserted and deleted, scrolling.
    {"ScrollRegion", {"1\r\n2\r\n3\r\n4\x1b[2;3r\x1b[3;1H\n\nx"}, {{1, "1"}, {2, ""}, {3, "x"}, {4, "4"}}, 3, 2},
    {"InsertAndDeleteLines", {"1\r\n2\r\n3\x1b[2;1H\x1b[L\x1b[3;1H\x1b[2M"}, {{1, "1"}, {2, ""}, {3, ""}, {4, ""}}, 3, 1},
    {"ScrollUpAndDown", {"1\r\n2\r\n3\x1b[S\x1b[2T"}, {{1, ""}, {2, ""}, {3, "2"}, {4, "3"}}, 3, 2},
    // The repeat, and the cut of held text.
    {"RepeatOfAPrintedCharacter", {"ab\x1b[3b"}, {{1, "abbbb"}}, 1, 6},
    {"RepeatAsTheFirstOutput", {"\x1b[b", "ok"}, {{1, "ok"}}, 1, 3},
    {"RepeatAfterALoneMark", {"Z\b\xcc\x81\x1b[8b", "ok"}, {{1, "ok"}}, 1, 3},
    {"RepeatAfterTheCutInOneRead", {"Z" + cr50 + "\x1b[b" + "ok"}, {{25, "Zok"}}, 25, 4},
    {"RepeatAfterTheCutRepeatsTheLastCharacter", {"X" + cr50 + "Y" + cr50 + "\x1b[5b"}, {{24, ""}, {25, "YYYYY"}}, 25, 6},
    {"TheCutKeepsColours", {"\x1b[32m" + cr50 + "z"}, {{25, "z"}}, 25, 2, {{25, 1, 2, 0}}},
    {"RepeatAfterAnIntermediateBeforeAString", {"x\x1b-\rPQ\x1b[1bA"}, {{1, "QQA"}}, 1, 4},
    // C1 controls and bytes that are no UTF-8.
    {"AC1ControlAsACharacterTakesNoCell", {"\xc2\x9bx"}, {{1, "x"}}, 1, 2},
    {"NextLineAsACharacter", {"\r\n\xc2\x85" "AB"}, {{1, ""}, {2, "AB"}}, 2, 3},
    {"InvalidLeadBytes", {"Z\xf6\xf6\rY\xf6\xf6!"}, {{1, "Y\xef\xbf\xbd\xef\xbf\xbd!"}}, 1, 5},
    {"ACharacterSplitBetweenReads", {"Z", "\xc2", "\xa0"}, {{1, "Z\xc2\xa0"}}, 1, 3},
    {"ACharacterSplitByTheEmulatorsChunk", {repeated("a", 4095) + "\xc3\xa9"}, {{25, repeated("a", 15) + "\xc3\xa9"}}, 25, 17},
    {"ACutCharacterThenText", {"\xe4\xb8", "x"}, {{1, "\xef\xbf\xbdx"}}, 1, 3},
    // The DEC line-drawing set, wherever the reads are cut.
    {"LineDrawingAfterAWideCharacterInOneRead", {"\x1b(0\xc2\xa0" "a\x1b(B"}, {{1, "\xc2\xa0\xe2\x96\x92"}}, 1, 3},
    {"LineDrawingAfterAWideCharacterInTwoReads", {"\x1b(0\xc2\xa0", "a\x1b(B"}, {{1, "\xc2\xa0\xe2\x96\x92"}}, 1, 3},
    {"LineDrawingAfterAnApplicationString", {"\x1b(0\x1b_\xfa", "VWXYZ`\x1b\\`\x1b(B"}, {{1, "\xe2\x97\x86"}}, 1, 2},
    {"SelectiveEraseErasesAll", {"AB\x1b[1\"qCD\x1b[?2J"}, {{1, ""}}, 1, 5},
    // libvterm's text runs past a right margin; in origin mode a move stops at it.
    {"ACharacterPastTheRightMarginInOriginModeThenMore", {"\x1b[5;60s\x1b[?69h\x1b[?6h" + repeated("x", 75) + "e", "\xc3\xa9"}, {{1, "    " + repeated("x", 75) + "e"}, {2, "\xc3\xa9"}}, 2, 2},
    {"AMarkAtColumn80InOriginModeWithMarginsOn", {"\x1b[?6h\x1b[?69h\x1b[;9999H\xc3\xa9", "\xe0\xb8\xb1"}, {{1, repeated(" ", 79) + "\xc3\xa9\xe0\xb8\xb1"}}, 1, 80},
    {"AMarkAfterAWideCharacterAtTheEndInTheNextRead", {repeated("x", 78) + "\xe4\xb8\xad", "\xcc\x81"}, {{1, repeated("x", 78) + "\xe4\xb8\xad\xcc\x81"}, {2, ""}}, 1, 79},
    // What libvterm computes oddly and the model mends.
    {"DoubleWidthLineErasesItsRightHalf", {repeated("y", 60) + "\x1b#6"}, {{1, repeated("y", 40)}}, 1, 61},
    {"EraseWithReverseOnKeepsTheBackground", {"\x1b[34;43;7m\x1b[K"}, {{1, ""}}, 1, 1, {{1, 1, 1, 6}, {1, 80, 1, 6}}},
    {"WritingOverTheRightHalfOfAWideCharacter", {"\xe4\xb8\xad\bA"}, {{1, " A"}}, 1, 3},
    // Runs of text, which the emulator puts into its cells itself where
    // they show as their own characters: each state that changes that.
    {"ARunTakesThePensColours", {"\x1b[31;44mabcdefgh\x1b[m"}, {{1, "abcdefgh"}}, 1, 9, {{1, 1, 4, 1}, {1, 8, 4, 1}, {1, 9, 7, 0}}},
    {"ARunOverBothHalvesOfWideCharacters", {"\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\x1b[1;2Habcd"}, {{1, " abcd"}}, 1, 6},
    {"ARunWrapsAtTheLastColumn", {"\x1b[1;75Habcdefghij"}, {{1, repeated(" ", 74) + "abcdef"}, {2, "ghij"}}, 2, 5},
    {"ARunInTwoReadsAtTheLastColumn", {"\x1b[1;75Habcdef", "ghij"}, {{1, repeated(" ", 74) + "abcdef"}, {2, "ghij"}}, 2, 5},
    {"ARunWithoutAutowrapStaysInTheLastColumn", {"\x1b[?7l\x1b[1;75Habcdefghij\x1b[?7h"}, {{1, repeated(" ", 74) + "abcdej"}, {2, ""}}, 1, 80},
    {"ARepeatAfterARun", {"abcdefgh\x1b[3b"}, {{1, "abcdefghhhh"}}, 1, 12},
    {"AMarkInTheNextReadAfterARun", {"abcdefgh", "\xcc\x81"}, {{1, "abcdefgh\xcc\x81"}}, 1, 9},
    {"InsertionPushesTheRowOn", {"abcdef\r\x1b[4hUVWXYZ"}, {{1, "UVWXYZabcdef"}}, 1, 7},
    {"LineDrawingInG0", {"\x1b(0qqqqqqxx\x1b(Bqqqq"}, {{1, repeated("\xe2\x94\x80", 6) + "\xe2\x94\x82\xe2\x94\x82qqqq"}}, 1, 13},
    {"LineDrawingInG1ShiftedIn", {"\x1b)0\x0eqqqqq\x0fqqqqq"}, {{1, repeated("\xe2\x94\x80", 5) + "qqqqq"}}, 1, 11},
    {"LineDrawingInG2ByALockingShift", {"\x1b*0\x1bnqqqqq\x0fqqqqq"}, {{1, repeated("\xe2\x94\x80", 5) + "qqqqq"}}, 1, 11},
    {"TheBritishSet", {"\x1b(A######\x1b(B######"}, {{1, repeated("\xc2\xa3", 6) + "######"}}, 1, 13},
    {"ACharacterSetDesignatedInAnEarlierRead", {"\x1b(0", "qqqqq"}, {{1, repeated("\xe2\x94\x80", 5)}}, 1, 6},
    {"ADoubleWidthLineWrapsAtItsHalf", {"\x1b#6" + repeated("abcde", 9)}, {{1, repeated("abcde", 8)}, {2, "abcde"}}, 2, 6},
    {"TextInAControlStringIsNoRun", {"\x1b]0;a title of a window\x07", "\x1b]2;more", " of it\x1b\\ok"}, {{1, "ok"}}, 1, 3},
    // A full-screen program's moves, erases, colours and text, which the
    // emulator takes itself from a move on, and what comes after them.
    {"ARepeatAfterAMovedRun", {"\x1b[2;3Habc\x1b[2b"}, {{2, "  abccc"}}, 2, 8},
    {"AMarkInTheNextReadAfterAMovedRun", {"\x1b[2;3Hcafe", "\xcc\x81"}, {{2, "  cafe\xcc\x81"}}, 2, 7},
    {"ColoursSetAfterAMoveStayForWhatFollows", {"\x1b[2;1H\x1b[31;44mab\r\ncd"}, {{2, "ab"}, {3, "cd"}}, 3, 3, {{2, 1, 4, 1}, {3, 2, 4, 1}}},
    {"ASavedCursorKeepsTheColoursSetAfterAMove", {"\x1b[2;1H\x1b[32mab\x1b" "7\x1b[m\x1b[3;1Hcd\x1b" "8ef"}, {{2, "abef"}, {3, "cd"}}, 2, 5, {{2, 3, 2, 0}, {3, 1, 7, 0}}},
    {"ErasesAfterAMoveTakeTheColours", {"\x1b[1;1Habcdefgh\x1b[2;1Habcdefgh\x1b[3;1Habcdefgh\x1b[4;1Habcd\x1b[44m\x1b[1;4H\x1b[K\x1b[2;4H\x1b[1K\x1b[3;4H\x1b[2K\x1b[4;2H\x1b[3K\x1b[m"}, {{1, "abc"}, {2, "    efgh"}, {3, ""}, {4, "abcd"}}, 4, 2, {{1, 3, 7, 0}, {1, 4, 7, 1}, {1, 80, 7, 1}, {2, 4, 7, 1}, {2, 5, 7, 0}, {3, 1, 7, 1}, {3, 80, 7, 1}}},
    {"EveryColourAttributeAfterAMove", {"\x1b[2;1H\x1b[1;4;5;7;92;103mab\x1b[22;24;25;27mcd\x1b[39;49mef\x1b[2;10H\x1b[91;101;1mgh\x1b[;m"}, {{2, "abcdef   gh"}}, 2, 12, {{2, 1, 30, 10}, {2, 3, 10, 14}, {2, 5, 7, 0}, {2, 10, 12, 12}}},
    {"ExtendedColoursAfterAMove", {"\x1b[2;1H\x1b[38;5;1;48;5;4mab"}, {{2, "ab"}}, 2, 3, {{2, 1, 4, 1}}},
    {"ManyColoursWithoutAReset", {"\x1b[2;1H\x1b[44m" + repeated("\x1b[31m", 300) + "ab\x1b" "7\x1b[m\x1b" "8cd"}, {{2, "abcd"}}, 2, 5, {{2, 1, 4, 1}, {2, 3, 4, 1}}},
    {"TheLastCharacterOfAMovedRunStaysAsItWasLeft", {"\x1b[2;1H\x1b[31mab\x1b[m\r\n\x1b[3;5Hcd\x1b[3;5H\x1b[K\r\n"}, {{2, "ab"}, {3, ""}}, 4, 1, {{2, 2, 4, 0}}},
    {"InsertionBeforeAMove", {"abcdef\x1b[4h\x1b[1;1HUV\x1b[4l"}, {{1, "UVabcdef"}}, 1, 3},
    {"AMoveToADoubleWidthRow", {"\x1b#6\x1b[1;60Hx"}, {{1, repeated(" ", 39) + "x"}}, 1, 40},
    {"AMoveInOriginMode", {"\x1b[5;10r\x1b[?6h\x1b[2;3Hx\x1b[?6l\x1b[2;5Hy\x1b[r"}, {{2, "    y"}, {6, "  x"}}, 1, 1},
    {"MovesKeptOnTheScreen", {"\x1b[0;0Hab\x1b[99;99Hz\x1b[;3Hc"}, {{1, "abc"}, {25, repeated(" ", 79) + "z"}}, 1, 4},
    {"AMoveAcrossARefresh", {"\x1b[3;4Hab", refresh, "cd"}, {{3, "   abcd"}}, 3, 8},
};

class ChildScreenScript : public ::testing::TestWithParam<Script> {};

TEST_P(ChildScreenScript, ShowsWhatATerminalShows) {
    const Script& script = GetParam();
    const Screen model = run(script);
    for (const auto& [row, text] : script.rows) EXPECT_EQ(model.rowText(row), row80(text)) << "row " << row << "\n" << screenText(model);
    EXPECT_EQ(model.cursorRow(), script.cursorRow);
    EXPECT_EQ(model.cursorColumn(), script.cursorColumn);
    for (const Colours& colours : script.colours) {
        const Cell& cell = model.cell(colours.row, colours.column);
        EXPECT_EQ(cell.foreground, colours.foreground) << "row " << colours.row << " column " << colours.column;
        EXPECT_EQ(cell.background, colours.background) << "row " << colours.row << " column " << colours.column;
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, ChildScreenScript, ::testing::ValuesIn(scripts),
                         [](const ::testing::TestParamInfo<Script>& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace cadencer
