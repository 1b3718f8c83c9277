#include "console/command_output.h"

#include <gtest/gtest.h>

#include "support/encodings.h"

namespace cadencer {
namespace {

using namespace testing;

// A notice screen: text on rows 1 to 21, the command's output from row 22.
Screen notice() {
    Screen screen;
    for (int row = 1; row <= 21; ++row) {
        screen.moveCursor(row, 1);
        screen.print(decodeText("notice row " + std::to_string(row)), LineBreak::No);
    }
    screen.moveCursor(22, 1);
    return screen;
}

std::vector<std::string> outputOf(int lines, const std::string& text = "line ") {
    const Screen before = notice();
    Screen after = before;
    for (int k = 1; k <= lines; ++k) after.print(decodeText(text + std::to_string(k) + "   "), LineBreak::Yes);
    return commandOutputRows(before, after, before.cursorRow(), 20, TextEncoding{});
}

TEST(CommandOutput, TheRowsTheOutputTookWhetherOrNotItScrolled) {
    EXPECT_EQ(outputOf(0), std::vector<std::string>{});
    EXPECT_EQ(outputOf(2), (std::vector<std::string>{"line 1", "line 2"}));
    // Ten lines scroll the notice up by seven rows; its rows above stay out.
    std::vector<std::string> ten;
    for (int k = 1; k <= 10; ++k) ten.push_back("line " + std::to_string(k));
    EXPECT_EQ(outputOf(10), ten);
    // Sixty lines: the last twenty.
    std::vector<std::string> last;
    for (int k = 41; k <= 60; ++k) last.push_back("line " + std::to_string(k));
    EXPECT_EQ(outputOf(60), last);
}

TEST(CommandOutput, AClearedScreenIsAllOutput) {
    const Screen before = notice();
    Screen after = before;
    after.clear();
    after.print(decodeText("top"), LineBreak::Yes);
    EXPECT_EQ(commandOutputRows(before, after, 22, 20, TextEncoding{}), std::vector<std::string>{"top"});
}

// In an 8-bit locale the rows are that set's bytes; a character it lacks is "?".
TEST(CommandOutput, RowsAreTextInTheScreensCharacterSet) {
    EXPECT_EQ(textInSet(U"café 日本", TextEncoding{}), "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac");
    EXPECT_EQ(textInSet(U"café 日本", latin1Encoding()), "caf\xe9 ??");
}

}  // namespace
}  // namespace cadencer
