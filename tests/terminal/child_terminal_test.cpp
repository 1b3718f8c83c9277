// The real interpreter on the program's own pseudo-terminal.
#include "terminal/child_terminal.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "console/console.h"
#include "support/encodings.h"
#include "support/error_of.h"
#include "support/pty_program.h"
#include "support/screen_text.h"
#include "support/sim_host.h"
#include "support/temp_directory.h"

namespace cadencer {
namespace {

using namespace testing;

struct RealCommand : ::testing::Test {
    TempDirectory directory;
    SimHost host;
    Console console{host};
    RealCommand() { host.realInterpreter = true; }
};

TEST_F(RealCommand, OutputLandsAtTheCursorInTheModel) {
    console.locate(3, 1);
    console.printText("kept above", LineBreak::No);
    console.locate(22, 1, 0);
    console.runCommand("printf 'hello from the job'");
    EXPECT_EQ(console.screen().rowText(22), row80("hello from the job"));
    EXPECT_EQ(console.screen().rowText(3), row80("kept above")) << "nothing around it is cleared";
    EXPECT_EQ(console.screen().cursorRow(), 22);
    EXPECT_EQ(console.screen().cursorColumn(), 19);
    EXPECT_FALSE(console.screen().cursorVisible());
}

TEST_F(RealCommand, ACommandThatLeavesTheCursorOnRow25Scrolls) {
    console.locate(1, 1);
    console.printText("top row", LineBreak::No);
    console.locate(22, 1, 0);
    console.runCommand("printf 'a\\nb\\nc\\nd'");
    const Screen& screen = console.screen();
    EXPECT_EQ(screen.rowText(1), row80("")) << "the top row scrolled away";
    EXPECT_EQ(screen.rowText(21), row80("a"));
    EXPECT_EQ(screen.rowText(23), row80("c"));
    EXPECT_EQ(screen.rowText(24), row80(""));
    EXPECT_EQ(screen.rowText(25), row80("d")) << "row 25 never moves";
    EXPECT_EQ(screen.cursorRow(), 24);
    EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST_F(RealCommand, TheTypeAheadIsReadByTheCommand) {
    host.keyAt(std::chrono::seconds(0), character('y'));
    host.keyAt(std::chrono::seconds(0), character('\r'));
    console.locate(22, 1, 0);
    console.runCommand("read answer; printf 'got %s' \"$answer\"");
    EXPECT_NE(console.screen().rowText(23).find("got y"), std::string::npos) << console.screen().rowText(22);
}

TEST_F(RealCommand, ColoursAreTakenBackAsPcColourNumbers) {
    console.locate(22, 1, 0);
    console.runCommand("printf '\\033[31mred\\033[44mon blue\\033[0m\\033[7mrev'");
    const Screen& screen = console.screen();
    EXPECT_EQ(screen.cell(22, 1).foreground, 4) << "ANSI red is PC colour 4";
    EXPECT_EQ(screen.cell(22, 4).background, 1) << "ANSI blue is PC colour 1";
    EXPECT_EQ(screen.cell(22, 12).foreground, 0) << "reverse video";
    EXPECT_EQ(screen.cell(22, 12).background, 7);
}

TEST_F(RealCommand, KeysTypedWhileItRunsReachItAndCursorKeysFollowItsMode) {
    int keyboard[2];
    ASSERT_EQ(::pipe(keyboard), 0);
    std::thread typist([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        const char keys[] = "\x1b[Ax\r";
        [[maybe_unused]] ssize_t ignored = ::write(keyboard[1], keys, sizeof keys - 1);
    });
    ChildSession session;
    session.keyboardFd = keyboard[0];
    Screen screen;
    // The command asks for application cursor keys, then reads what comes.
    runOnChildTerminal("/bin/sh", "printf '\\033[?1h'; head -c 5 | od -An -tx1 > keys.txt", screen, {}, session);
    typist.join();
    ::close(keyboard[0]);
    ::close(keyboard[1]);
    EXPECT_EQ(readFile("keys.txt"), " 1b 4f 41 78 0a\n") << "ESC O A, x, and the line end";
}

TEST_F(RealCommand, TheProgramDoesNotWaitForWhatTheCommandLeftBehind) {
    const auto start = std::chrono::steady_clock::now();
    console.runCommand("sleep 30 & echo started");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(RealCommand, AMissingInterpreterIsError5) {
    ::setenv("COMSPEC", "/nonexistent/shell", 1);
    const int error = errorOf([&] { console.runCommand("echo hi"); });
    ::unsetenv("COMSPEC");
    EXPECT_EQ(error, 5);
}

TEST_F(RealCommand, WideCharactersAndMarksComeBackWhole) {
    console.locate(22, 1, 0);
    console.runCommand("printf '\\346\\227\\245\\346\\234\\254\\350\\252\\236 backup | marker cafe\\314\\201'");
    const Screen& screen = console.screen();
    EXPECT_EQ(screen.rowText(22), row80("日本語 backup | marker cafe\xcc\x81"));
    EXPECT_TRUE(screen.cell(22, 2).isRightHalf());
    EXPECT_EQ(screen.cell(22, 27).marks[0], U'\u0301');
    EXPECT_EQ(screen.cursorColumn(), 28);
}

TEST_F(RealCommand, WhatTheModelHeldBeforeStaysInPlaceAroundTheOutput) {
    console.locate(22, 1, 0);
    console.printText("日本語 e\xcc\x81 ", LineBreak::No);
    console.runCommand("printf 'after'");
    const Screen& screen = console.screen();
    EXPECT_EQ(screen.rowText(22), row80("日本語 e\xcc\x81 after"));
    EXPECT_EQ(screen.cursorColumn(), 15);
}

// The command's output in an 8-bit character set: every byte is its
// character, and a byte of 128 to 159 is the control it stands for there.
TEST(ChildTerminal, OutputInAn8BitLocaleIsDecodedByteByByte) {
    TempDirectory directory;
    ChildSession session;
    session.encoding = latin1Encoding();
    Screen screen;
    screen.moveCursor(5, 1);
    runOnChildTerminal("/bin/sh", "printf 'caf\\351 a\\2337mb'", screen, {}, session);
    EXPECT_EQ(screen.rowText(5), row80("café ab"));
    EXPECT_EQ(screen.cell(5, 7).foreground, 0) << "CSI 7 m as one byte: reverse video";
    EXPECT_EQ(screen.cell(5, 7).background, 7);
}

// A command's bulk output lands in the model exactly as a terminal shows
// it, however the program reads and parses it: compared cell by cell with
// the test's terminal fed the same bytes.
TEST(ChildTerminal, BulkOutputEndsAsATerminalShowsIt) {
    auto lines = [](int count, const std::function<std::string(int)>& line) {
        std::string text;
        for (int k = 0; k < count; ++k) text += line(k) + "\n";
        return text;
    };
    const struct {
        const char* name;
        std::string output;
    } cases[] = {
        {"plain lines", lines(6000, [](int k) { return "line " + std::to_string(k) + "\tend"; })},
        {"coloured lines", lines(6000, [](int k) {
             return "\x1b[3" + std::to_string(k % 8) + "mline " + std::to_string(k) + (k % 3 ? "\x1b[0m" : "\x1b[44m");
         })},
        {"colours set once at the start", "\x1b[32;44m" + lines(6000, [](int k) { return "line " + std::to_string(k); })},
        {"long lines that wrap", lines(800, [](int k) { return std::string(170 + k % 50, static_cast<char>('a' + k % 26)); })},
        {"a cursor move part-way", lines(6000, [](int k) {
             return k == 3000 ? std::string("\x1b[5;10Hmoved") : "line " + std::to_string(k);
         }) + "\x1b[2;3Hback" + lines(10, [](int k) { return "tail " + std::to_string(k); })},
        {"an unfinished line at the end", lines(6000, [](int k) { return "line " + std::to_string(k); }) + "partial"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory directory;
        writeFile("out.txt", c.output);
        // Every row full, and the command starting part-way down the screen.
        Screen screen;
        VirtualTerminal expected(screenRows, screenColumns);
        for (int row = 1; row <= screenRows; ++row) {
            screen.moveCursor(row, 1);
            screen.print(std::u32string(80, U'X'), false);
            expected.feed("\x1b[" + std::to_string(row) + "H" + std::string(80, 'X'));
        }
        screen.moveCursor(5, 1);
        expected.feed("\x1b[5H");
        ChildSession session;
        runOnChildTerminal("/bin/sh", "cat out.txt", screen, {}, session);
        for (char byte : c.output) expected.feed(byte == '\n' ? std::string_view("\r\n") : std::string_view(&byte, 1));
        for (int row = 1; row <= screenRows; ++row) {
            ASSERT_EQ(screen.rowText(row), expected.rowText(row)) << "row " << row << "\n" << expected.screenText();
            for (int column = 1; column <= screenColumns; ++column) {
                const Cell& cell = screen.cell(row, column);
                ASSERT_EQ(expected.colorsAt(row, column), (std::pair{cell.foreground, cell.background}))
                    << "row " << row << " column " << column;
            }
        }
        EXPECT_EQ(screen.cursorRow(), expected.cursorRow());
        EXPECT_EQ(screen.cursorColumn(), expected.cursorColumn());
    }
}

}  // namespace
}  // namespace cadencer
