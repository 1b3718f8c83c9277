// The real interpreter on the program's own pseudo-terminal.
#include "terminal/child_terminal.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "console/console.h"
#include "support/encodings.h"
#include "support/error_of.h"
#include "support/failing_system_calls.h"
#include "support/pty_program.h"
#include "support/screen_text.h"
#include "support/sim_host.h"
#include "support/temp_directory.h"

namespace cadencer {
namespace {

using namespace testing;

// Sends the console's commands to the real interpreter through the simulated host. The order of
// the members matters: the temporary directory is current before the host and the console are
// built, and it is removed only after both are gone. The console takes the host, so the host has
// to come before it.
struct RealCommand : ::testing::Test {
    TempDirectory directory;
    SimHost host;
    Console console{host, systemFileCalls()};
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
    // The text is 18 characters long and starts in column 1, so the cursor rests in column 19.
    EXPECT_EQ(console.screen().cursorColumn(), 19);
    EXPECT_FALSE(console.screen().cursorVisible());
}

TEST_F(RealCommand, StartsWhereASignalCutsThePseudoTerminalsOpenAndItsPipesShort) {
    std::vector<std::string> failed;
    {
        FailingSystemCalls signals({"openpty", "pipe2"});
        console.locate(22, 1, 0);
        console.runCommand("printf 'started all the same'");
        // The list is copied out while the guard still exists; the block then ends it, so that the
        // expectations run without injected failures.
        failed = signals.failed;
    }
    EXPECT_EQ(console.screen().rowText(22), row80("started all the same"));
    // Without this check the test would also pass if neither call had been interrupted at all.
    for (const char* call : {"openpty", "pipe2"})
        EXPECT_NE(std::find(failed.begin(), failed.end(), call), failed.end()) << call << " was cut short";
}

TEST_F(RealCommand, ACommandThatLeavesTheCursorOnRow25Scrolls) {
    console.locate(1, 1);
    console.printText("top row", LineBreak::No);
    console.locate(22, 1, 0);
    console.runCommand("printf 'a\\nb\\nc\\nd'");
    // The four lines first land on rows 22 to 25, which leaves the cursor on row 25. Rows 1 to 24
    // then move up by one: a goes to row 21 and c to row 23, row 24 becomes blank and takes the
    // cursor in column 1, and d stays where it was written.
    const Screen& screen = console.screen();
    EXPECT_EQ(screen.rowText(1), row80("")) << "the top row scrolled away";
    EXPECT_EQ(screen.rowText(21), row80("a"));
    EXPECT_EQ(screen.rowText(23), row80("c"));
    EXPECT_EQ(screen.rowText(24), row80(""));
    EXPECT_EQ(screen.rowText(25), row80("d")) << "row 25 never moves";
    EXPECT_EQ(screen.cursorRow(), 24);
    EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST_F(RealCommand, TheTypeAheadIsReadByTheCommandWithoutAnEcho) {
    const struct {
        const char* name;
        std::string keys;
        std::string command;
        std::string shown;
    } cases[] = {
        {"read", "y\r", "read answer; printf 'got %s' \"$answer\"", "got y"},
        {"not read", "xyz", "printf hello", "hello"},
        {"read in part", "ab\rcd", "read answer; printf 'got %s' \"$answer\"", "got ab"},
        {"control keys kept as input", "\x1a\x1c\x11\r", "read -r answer; printf %s \"$answer\" | od -An -tx1",
         " 1a 1c 11"},
    };
    // In the last case the bytes 1a, 1c and 11 are the usual suspend, quit and resume-output keys
    // of a terminal. They reach the command only if its terminal passes them on as data, and od
    // then prints them in hexadecimal.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a console of its own, so rows 22 and 23 show nothing from the case before.
        Console fresh{host, systemFileCalls()};
        for (char key : c.keys) host.keyAt(host.now(), character(key));
        fresh.locate(22, 1, 0);
        fresh.runCommand(c.command);
        EXPECT_EQ(fresh.screen().rowText(22), row80(c.shown));
        // An echo would put the keys on row 22, and the echoed line end would push the command's
        // own text down to this row.
        EXPECT_EQ(fresh.screen().rowText(23), row80(""));
    }
}

TEST_F(RealCommand, ColoursAreTakenBackAsPcColourNumbers) {
    console.locate(22, 1, 0);
    console.runCommand("printf '\\033[31mred\\033[44mon blue\\033[0m\\033[7mrev'");
    const Screen& screen = console.screen();
    // ANSI gives red the value 1 and blue the value 4, the PC the other way round, so the two
    // swap. The three pieces of text fill columns 1 to 3, 4 to 10 and 11 to 13, so column 12 lies
    // in the reversed one, where 7 on 0 becomes 0 on 7.
    EXPECT_EQ(screen.cell(22, 1).foreground, 4) << "ANSI red is PC colour 4";
    EXPECT_EQ(screen.cell(22, 4).background, 1) << "ANSI blue is PC colour 1";
    EXPECT_EQ(screen.cell(22, 12).foreground, 0) << "reverse video";
    EXPECT_EQ(screen.cell(22, 12).background, 7);
}

// What ls --color and grep --color write: bold is the bright colour, as the
// PC showed it; underline is kept for a terminal that shows it.
TEST_F(RealCommand, BoldIsTheBrightColourAndUnderlineIsKept) {
    console.locate(22, 1, 0);
    console.runCommand("printf '\\033[0m\\033[01;34mdir\\033[0m \\033[1mbold\\033[0m "
                       "\\033[01;31m\\033[Kmatch\\033[m\\033[K \\033[4mline\\033[24m plain'");
    const Screen& screen = console.screen();
    ASSERT_EQ(screen.rowText(22), row80("dir bold match line plain"));
    struct Expected {
        int column;
        int foreground;
        bool underline;
    };
    // Each column is the first letter of one word. Bold adds 8 to the PC colour: blue 1 becomes 9,
    // the default 7 becomes 15 and red 4 becomes 12. The last word shows that both bold and
    // underline were switched off again.
    for (const Expected& e : {Expected{1, 9, false}, Expected{5, 15, false}, Expected{10, 12, false},
                              Expected{16, 7, true}, Expected{21, 7, false}}) {
        SCOPED_TRACE(e.column);
        EXPECT_EQ(screen.cell(22, e.column).foreground, e.foreground);
        EXPECT_EQ(screen.cell(22, e.column).background, 0);
        EXPECT_EQ(screen.cell(22, e.column).underline, e.underline);
    }
}

TEST_F(RealCommand, KeysTypedWhileItRunsReachItAndCursorKeysFollowItsMode) {
    int keyboard[2];
    // A pipe serves as the keyboard, so the callback below can type by writing into its other end.
    ASSERT_EQ(::pipe(keyboard), 0);
    ChildSession session;
    session.keyboardFd = keyboard[0];
    bool typed = false;
    // The keys are typed once the command shows that it set its mode.
    session.show = [&](const Screen& shown) {
        // Keys sent before the mode is set would reach the command in their normal form, so
        // nothing is typed until the word shows. The flag keeps later calls from typing a second
        // time.
        if (typed || shown.rowText(1).find("ready") == std::string::npos) return;
        const char keys[] = "\x1b[Ax\r";
        // The size less one leaves out the closing null: ESC, [, A, x and Enter are five bytes, as
        // many as the command's head waits for. A short write leaves the flag false and fails the
        // test.
        typed = ::write(keyboard[1], keys, sizeof keys - 1) == sizeof keys - 1;
    };
    Screen screen;
    // The command asks for application cursor keys, then reads what comes.
    runOnChildTerminal("/bin/sh", "printf '\\033[?1hready'; head -c 5 | od -An -tx1 > keys.txt", screen, {}, session);
    ::close(keyboard[0]);
    ::close(keyboard[1]);
    EXPECT_TRUE(typed);
    // Five bytes go in and five come out: the [ of the cursor key has become O, x is unchanged,
    // and Enter's 0d arrives as 0a.
    EXPECT_EQ(readFile("keys.txt"), " 1b 4f 41 78 0a\n") << "ESC O A, x, and the line end";
}

TEST_F(RealCommand, TheProgramDoesNotWaitForWhatTheCommandLeftBehind) {
    const auto start = std::chrono::steady_clock::now();
    // The sleep inherits the command's output streams and holds them open for 30 seconds. A
    // program that waited for the end of the output would take that long, while one that waits for
    // the interpreter alone is done well within the limit.
    console.runCommand("sleep 30 & echo started");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(RealCommand, WhatItDetachedOutlivesIt) {
    // Each marks the file once the job has long ended.
    for (const char* detach : {"nohup", "setsid"}) {
        SCOPED_TRACE(detach);
        const std::string mark = std::string(detach) + ".txt";
        // The two survive a closing terminal in different ways: nohup ignores the hangup signal,
        // and setsid runs the job in a session of its own. The output goes elsewhere, so the job
        // holds neither output stream of the terminal.
        console.runCommand(std::string(detach) + " sh -c 'sleep 0.3; echo outlived > " + mark + "' >/dev/null 2>&1 &");
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The mark comes about 0.3 seconds after the job starts, so the file is polled, and until
        // it exists it reads as empty. The 10 seconds only bound a failing run.
        while (readFile(mark) != "outlived\n" && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(readFile(mark), "outlived\n");
    }
}

TEST_F(RealCommand, ACommandThatClosesItsStreamsIsWaitedForWithoutSpinning) {
    // RUSAGE_SELF leaves out child processes, so the figures show what the program itself spends
    // while it waits.
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    // With its streams closed, the command runs on for a second with no end of the terminal open
    // in them. A poll of a pseudo-terminal whose other side is closed returns at once with a
    // hangup, so a loop that relied on it for its pause would spin.
    console.runCommand("exec 0<&- 1>&- 2>&-; sleep 1");
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    const double busy = seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) -
                        seconds(before.ru_stime);
    EXPECT_GE(elapsed, 1.0) << "it waited for the command";
    // For a wait of one second the limit is 0.25 seconds of processor time, user and system
    // together; a spinning loop would come close to the full second.
    EXPECT_LT(busy, elapsed / 4) << "a spinning wait takes a whole processor";
}

TEST_F(RealCommand, AProgramOnTheAlternateScreenGivesBackTheScreenItFound) {
    console.locate(3, 1);
    console.printText("the notice", LineBreak::No);
    console.locate(22, 1, 0);
    // Mode 1049 saves the cursor and switches to the alternate screen, so the erase and the text
    // at the top touch only that one. Switching back restores the cursor to row 22, which is where
    // the last word must land.
    console.runCommand("printf '\\033[?1049h\\033[2J\\033[Hfull screen\\033[?1049l'; printf after");
    EXPECT_EQ(console.screen().rowText(3), row80("the notice"));
    EXPECT_EQ(console.screen().rowText(1), row80(""));
    EXPECT_EQ(console.screen().rowText(22), row80("after"));
}

TEST_F(RealCommand, SignalsThatCutCallsShortChangeNoOutcome) {
    // A signal without SA_RESTART every half millisecond, as a profiler or
    // a timer of a library might send.
    struct sigaction action {};
    // An empty handler is needed: an ignored signal interrupts no call, and the default action of
    // SIGALRM would end the process.
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGALRM, &action, &previous), 0);
    // Both times are 500 microseconds: the first is the gap between signals, the second the delay
    // before the first one.
    itimerval timer{{0, 500}, {0, 500}};
    ::setitimer(ITIMER_REAL, &timer, nullptr);
    ::setenv("COMSPEC", "/nonexistent/shell", 1);
    std::vector<int> errors;
    // Twenty failed starts give the signal many chances to hit a call on the way. Each must still
    // report error 5, neither success nor another number.
    for (int run = 0; run < 20; ++run) errors.push_back(errorOf([&] { console.runCommand("echo hi"); }));
    ::unsetenv("COMSPEC");
    console.locate(22, 1, 0);
    console.runCommand("printf 'ran whole'");
    // The timer stops before the old handler comes back, since a signal that arrived under the
    // default action would kill the test program.
    itimerval stop{};
    ::setitimer(ITIMER_REAL, &stop, nullptr);
    ::sigaction(SIGALRM, &previous, nullptr);
    EXPECT_EQ(errors, std::vector<int>(20, 5));
    EXPECT_EQ(console.screen().rowText(22), row80("ran whole"));
    // With WNOHANG, waitpid gives -1 when there are no children; a child still running would give
    // 0 and one that ended unreaped its process number.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "no child is left unreaped";
}

// COMSPEC chooses the interpreter, so a path that doesn't exist makes the start fail. It is unset
// before the check because the environment is shared by the whole process, and later commands
// would fail too.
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
    // A wide character takes two columns, so the first one covers columns 1 and 2, and the second
    // of these holds no character of its own.
    EXPECT_TRUE(screen.cell(22, 2).isRightHalf());
    EXPECT_EQ(screen.cell(22, 27).marks[0], U'\u0301');
    // The wide characters fill columns 1 to 6, and the last word 24 to 27. The accent joins the e
    // in column 27 and takes no column, so the cursor stands in 28.
    EXPECT_EQ(screen.cursorColumn(), 28);
}

TEST_F(RealCommand, WhatTheModelHeldBeforeStaysInPlaceAroundTheOutput) {
    console.locate(22, 1, 0);
    console.printText("日本語 e\xcc\x81 ", LineBreak::No);
    console.runCommand("printf 'after'");
    const Screen& screen = console.screen();
    EXPECT_EQ(screen.rowText(22), row80("日本語 e\xcc\x81 after"));
    // The three wide characters take columns 1 to 6, a space 7, the accented e 8 and another space
    // 9. The command's five letters then fill 10 to 14.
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
    // Octal 233 is the byte 9b, which a terminal in an 8-bit set reads as ESC [ in one. It and the
    // 7m after it take no cell, so the b follows the a of column 6 directly.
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
    // A full-screen program's frames, as top draws them: each row addressed,
    // coloured fields, the rest of the row erased, a few fields in place.
    auto frames = [](int count, const std::function<std::string(int, int)>& row) {
        std::string text;
        for (int frame = 0; frame < count; ++frame) {
            text += "\x1b[H\x1b[37;44m frame " + std::to_string(frame) + "\x1b[K\x1b[0m";
            for (int k = 2; k <= 24; ++k)
                text += "\x1b[" + std::to_string(k) + ";1H" + (k == 2 ? "\x1b[7m" : "") + row(frame, k) + "\x1b[0m\x1b[K";
            // The fields overwrite column 40 of rows 3, 6, 9, 12, 15 and 18 in the ANSI colours 1
            // to 6. In frame 299 the last one is 2098 modulo 1000, shown as 98%.
            for (int field = 0; field < 6; ++field)
                text += "\x1b[" + std::to_string(3 + field * 3) + ";40H\x1b[3" + std::to_string(1 + field) + "m" +
                        std::to_string((frame * 7 + field) % 1000) + "%\x1b[0m";
        }
        // The cursor is left on row 25, below the rows drawn, so whatever a case appends starts
        // there unless it moves first.
        return text + "\x1b[25;1H";
    };
    // The first number depends on the row alone, and the others change with the frame as well.
    // Frame 1, row 2 gives 1014, then 65, then 3.0 and job-2.
    auto process = [](int frame, int row) {
        return std::to_string(1000 + row * 7) + " user   20   0  " + std::to_string((frame * 31 + row * 17) % 99999) +
               "  S  " + std::to_string((frame + row) % 100) + ".0 job-" + std::to_string(row);
    };
    const struct {
        const char* name;
        std::string output;
    } cases[] = {
        {"a whole-screen redraw many times over", frames(300, process)},
        {"rows of every length, to the last column and past it", frames(40, [](int frame, int row) {
             // The lengths run from 0 to 119. In frame 0, row 2 has 58 characters, while row 3 has
             // 87, so 7 of them wrap onto row 4 before that row is drawn over.
             return std::string(static_cast<std::size_t>((frame * 13 + row * 29) % 120), static_cast<char>('a' + row));
         })},
        {"a scroll region, cursor moves and erases", frames(20, process) + "\x1b[5;20r\x1b[20;1H" +
             lines(40, [](int k) { return "scrolled " + std::to_string(k) + "\x1b[3;30Hup\x1b[20;1H"; }) +
             "\x1b[r\x1b[10;5H\x1b[1Kleft\x1b[12;1Hwhole row\x1b[2K\x1b[14;3H\x1b[5Xcut\x1b[15;1H\x1b[3Pdel" +
             "\x1b[16;1H\x1b[4@ins\x1bM\x1bMabove\x1b[22;1H\x1b[Jrest"},
        {"insertion switched on part-way", frames(10, process) + "\x1b[5;1H\x1b[4hinserted before the row\x1b[4l" +
             "\x1b[6;10Hwritten over" + frames(3, process).substr(0, 150) + "\x1b[4h\x1b[8;2Hpushed on\x1b[4l"},
        {"line drawing switched on part-way", frames(10, process) + "\x1b(0\x1b[4;10Hlqqqqqqqqk\x1b[5;10Hx        x" +
             "\x1b[6;10Hmqqqqqqqqj\x1b(B\x1b[5;12Hboxed in\x1b)0\x0e\x1b[7;10Hqqqqqqqqqq\x0f ascii again" +
             frames(2, process).substr(0, 150)},
        {"a soft reset after insertion and another character set", frames(3, process) + "\x1b[4h\x1b(A\x1b[!p" +
             "\x1b[3;1Hafter the reset ### pushed on\x1b[4;10Hand ### more"},
        {"repeats, marks, a saved cursor and erases after moves", frames(5, process) + "\x1b[3;10Habc\x1b[5b\x1b[4;10Hcafe" +
             "\xcc\x81\x1b[5;1H\x1b[32;45mgreen\x1b" "7\x1b[m\x1b[6;1Hplain\x1b" "8 saved\x1b[7;20H\x1b[1K\x1b[8;20H\x1b[2K" +
             "\x1b[9;75Hwrapped at the end\x1b[10;1H\x1b[31;44;3;9mstyled\x1b[K\x1b[m"},
        // libvterm 0.3 reads every parameter of a DEC mode sequence, 0.1 the first.
        {"origin mode and margins set by a later parameter", frames(3, process) + "\x1b[5;20r\x1b[?7;6h\x1b[2;3Hin the region" +
             "\x1b[?6l\x1b[?1;69h\x1b[5;30s\x1b[8;1Hwithin the margins or not, long enough to wrap at thirty" +
             "\x1b[?69l\x1b[r\x1b[12;1Hafter" + frames(1, process)},
        {"wide characters and marks in a redraw", frames(30, [](int frame, int row) {
             return (row % 3 ? "\xe4\xb8\xad\xe6\x96\x87 " : "cafe\xcc\x81 ") + std::to_string(frame * row) +
                    (row % 4 ? " e\xcc\x81t\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac" : " plain text here");
         }) + "\x1b[3;2Hover the right half\x1b[4;5H\xe4\xb8\xad\x1b[4;5Hab"},
        {"just over two screens of lines", lines(60, [](int k) { return "line " + std::to_string(k); })},
        {"a screen and a few lines", lines(32, [](int k) { return "line " + std::to_string(k); })},
        {"plain lines", lines(6000, [](int k) { return "line " + std::to_string(k) + "\tend"; })},
        {"coloured lines", lines(6000, [](int k) {
             return "\x1b[3" + std::to_string(k % 8) + "mline " + std::to_string(k) + (k % 3 ? "\x1b[0m" : "\x1b[44m");
         })},
        {"colours set once at the start", "\x1b[32;44m" + lines(6000, [](int k) { return "line " + std::to_string(k); })},
        {"long lines that wrap", lines(800, [](int k) { return std::string(170 + k % 50, static_cast<char>('a' + k % 26)); })},
        {"lines of exactly one and two rows", lines(30, [](int k) { return std::string(k % 2 ? 80 : 160, static_cast<char>('a' + k)); })},
        {"a cursor move part-way", lines(6000, [](int k) {
             return k == 3000 ? std::string("\x1b[5;10Hmoved") : "line " + std::to_string(k);
         }) + "\x1b[2;3Hback" + lines(10, [](int k) { return "tail " + std::to_string(k); })},
        {"an unfinished line at the end", lines(6000, [](int k) { return "line " + std::to_string(k); }) + "partial"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory directory;
        // The output goes through a file, as some cases are too long for a single command-line
        // argument on Linux and their escape bytes would need quoting.
        writeFile("out.txt", c.output);
        // Every row full, and the command starting part-way down the screen.
        Screen screen;
        VirtualTerminal expected(screenRows, screenColumns);
        for (int row = 1; row <= screenRows; ++row) {
            screen.moveCursor(row, 1);
            screen.print(std::u32string(80, U'X'), LineBreak::No);
            // Eighty characters fill a row exactly, and a cursor move follows before more text, so
            // even row 25 doesn't scroll. With no blank cell at the start, an erase that is missed
            // or goes too far shows up in the comparison.
            expected.feed("\x1b[" + std::to_string(row) + "H" + std::string(80, 'X'));
        }
        screen.moveCursor(5, 1);
        expected.feed("\x1b[5H");
        ChildSession session;
        runOnChildTerminal("/bin/sh", "cat out.txt", screen, {}, session);
        // The pseudo-terminal turns each newline the command writes into a carriage return and a
        // line feed, so the test's terminal is given that pair. It takes the rest byte by byte,
        // which makes its result independent of how the program's reads are cut.
        for (char byte : c.output) expected.feed(byte == '\n' ? std::string_view("\r\n") : std::string_view(&byte, 1));
        for (int row = 1; row <= screenRows; ++row) {
            // ASSERT ends the whole test at the first difference, later cases included; one
            // shifted row could otherwise report hundreds of cells.
            ASSERT_EQ(screen.rowText(row), expected.rowText(row)) << "row " << row << "\n" << expected.screenText();
            for (int column = 1; column <= screenColumns; ++column) {
                const Cell& cell = screen.cell(row, column);
                // The right half of a wide character shows in the colours of
                // its left (libvterm's screen keeps none of its own there).
                const int shown = cell.isRightHalf() ? column - 1 : column;
                ASSERT_EQ(expected.colorsAt(row, shown), (std::pair{cell.foreground, cell.background}))
                    << "row " << row << " column " << column;
            }
        }
        EXPECT_EQ(screen.cursorRow(), expected.cursorRow());
        EXPECT_EQ(screen.cursorColumn(), expected.cursorColumn());
    }
}

}  // namespace
}  // namespace cadencer
