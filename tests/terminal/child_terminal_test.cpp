// The real interpreter on the program's own pseudo-terminal.
#include "terminal/child_terminal.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

#include "console/console.h"
#include "support/error_of.h"
#include "support/screen_text.h"
#include "support/sim_host.h"
#include "support/temp_directory.h"

namespace cadencer {
namespace {

using namespace testing;

// The order of the members matters: SimHost takes the process's current directory as its own when
// constructed, so `directory` must come before it. Destruction runs backwards, and the directory
// goes last.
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
    // The text has 18 characters, so the cursor stands in column 19.
    EXPECT_EQ(console.screen().cursorColumn(), 19);
    EXPECT_FALSE(console.screen().cursorVisible());
}

TEST_F(RealCommand, ACommandThatLeavesTheCursorOnRow25Scrolls) {
    console.locate(1, 1);
    console.printText("top row", LineBreak::No);
    console.locate(22, 1, 0);
    // The letters are printed on rows 22 to 25. The cursor then stands on row 25, so rows 1 to 24
    // move up by one: a goes to row 21 and c to row 23, row 24 is blank for the cursor, and d
    // stays.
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Console fresh{host};
        // All keys are due at the present virtual time, so they are waiting before the command
        // starts.
        for (char key : c.keys) host.keyAt(host.now(), character(key));
        fresh.locate(22, 1, 0);
        fresh.runCommand(c.command);
        EXPECT_EQ(fresh.screen().rowText(22), row80(c.shown));
        // An echo of the keys or of their line end would show up here or shift the row above.
        EXPECT_EQ(fresh.screen().rowText(23), row80(""));
    }
}

TEST_F(RealCommand, ColoursAreTakenBackAsPcColourNumbers) {
    console.locate(22, 1, 0);
    // "red" fills columns 1 to 3, "on blue" 4 to 10 and "rev" 11 to 13, so column 12 below lies in
    // the reversed text. The reset before it brings back 7 on 0, which reversing turns into 0 on
    // 7.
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
    ChildSession session;
    session.keyboardFd = keyboard[0];
    bool typed = false;
    // The keys are typed once the command shows that it set its mode.
    session.show = [&](const Screen& shown) {
        // The screen is shown repeatedly; `typed` keeps the keys from being sent twice.
        if (typed || shown.rowText(1).find("ready") == std::string::npos) return;
        const char keys[] = "\x1b[Ax\r";
        typed = ::write(keyboard[1], keys, sizeof keys - 1) == sizeof keys - 1;
    };
    Screen screen;
    // The command asks for application cursor keys, then reads what comes.
    runOnChildTerminal("/bin/sh", "printf '\\033[?1hready'; head -c 5 | od -An -tx1 > keys.txt", screen, {}, session);
    ::close(keyboard[0]);
    ::close(keyboard[1]);
    EXPECT_TRUE(typed);
    // Application mode turns the ESC [ A that was typed into ESC O A, and the terminal's input
    // mode turns the carriage return into 0a. That makes the five bytes `head` waits for.
    EXPECT_EQ(readFile("keys.txt"), " 1b 4f 41 78 0a\n") << "ESC O A, x, and the line end";
}

TEST_F(RealCommand, TheProgramDoesNotWaitForWhatTheCommandLeftBehind) {
    const auto start = std::chrono::steady_clock::now();
    // The sleeping job inherits the pseudo-terminal and holds it open for 30 seconds. A wait for
    // the end of output, not of the shell, would overrun the limit.
    console.runCommand("sleep 30 & echo started");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(RealCommand, WhatItDetachedOutlivesIt) {
    // Each marks the file once the job has long ended.
    for (const char* detach : {"nohup", "setsid"}) {
        SCOPED_TRACE(detach);
        const std::string mark = std::string(detach) + ".txt";
        // nohup ignores the hangup signal and setsid leaves the session, two ways to survive the
        // closing of the terminal. The shell itself ends at once because of the last &.
        console.runCommand(std::string(detach) + " sh -c 'sleep 0.3; echo outlived > " + mark + "' >/dev/null 2>&1 &");
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The file is missing at first and reads as empty, so the loop goes on until the job has
        // written it or ten seconds are over.
        while (readFile(mark) != "outlived\n" && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(readFile(mark), "outlived\n");
    }
}

TEST_F(RealCommand, ACommandThatClosesItsStreamsIsWaitedForWithoutSpinning) {
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    // With its streams closed the command no longer holds the terminal, yet it runs for another
    // second.
    console.runCommand("exec 0<&- 1>&- 2>&-; sleep 1");
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    // User and system time of this process alone; the command's own time is not in RUSAGE_SELF. A
    // one-second wait may use up to a quarter of a second.
    const double busy = seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) -
                        seconds(before.ru_stime);
    EXPECT_GE(elapsed, 1.0) << "it waited for the command";
    EXPECT_LT(busy, elapsed / 4) << "a spinning wait takes a whole processor";
}

TEST_F(RealCommand, AProgramOnTheAlternateScreenGivesBackTheScreenItFound) {
    console.locate(3, 1);
    console.printText("the notice", LineBreak::No);
    console.locate(22, 1, 0);
    // Mode 1049 saves the cursor and switches screens, and leaving it restores both. So "after"
    // lands on row 22, where the command began, and "full screen" leaves nothing on row 1.
    console.runCommand("printf '\\033[?1049h\\033[2J\\033[Hfull screen\\033[?1049l'; printf after");
    EXPECT_EQ(console.screen().rowText(3), row80("the notice"));
    EXPECT_EQ(console.screen().rowText(1), row80(""));
    EXPECT_EQ(console.screen().rowText(22), row80("after"));
}

TEST_F(RealCommand, SignalsThatCutCallsShortChangeNoOutcome) {
    // A signal without SA_RESTART every half millisecond, as a profiler or
    // a timer of a library might send.
    struct sigaction action {};
    // The handler does nothing but must be there, as the default action of SIGALRM ends the
    // process. The zeroed flags leave SA_RESTART out, so blocking calls fail with EINTR.
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGALRM, &action, &previous), 0);
    itimerval timer{{0, 500}, {0, 500}};
    ::setitimer(ITIMER_REAL, &timer, nullptr);
    ::setenv("COMSPEC", "/nonexistent/shell", 1);
    std::vector<int> errors;
    // Twenty runs let the signal strike at different points of the failing start; each must still
    // report error 5.
    for (int run = 0; run < 20; ++run) errors.push_back(errorOf([&] { console.runCommand("echo hi"); }));
    ::unsetenv("COMSPEC");
    console.locate(22, 1, 0);
    console.runCommand("printf 'ran whole'");
    // The timer stops before the old action returns, or a late tick could meet the default action.
    itimerval stop{};
    ::setitimer(ITIMER_REAL, &stop, nullptr);
    ::sigaction(SIGALRM, &previous, nullptr);
    EXPECT_EQ(errors, std::vector<int>(20, 5));
    EXPECT_EQ(console.screen().rowText(22), row80("ran whole"));
    // -1 means there are no children at all; 0 would mean one still running, and a process number
    // one that nobody had waited for.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "no child is left unreaped";
}

TEST_F(RealCommand, AMissingInterpreterIsError5) {
    ::setenv("COMSPEC", "/nonexistent/shell", 1);
    // The error is caught and kept, so COMSPEC is cleared before the check and later tests find
    // the usual interpreter.
    const int error = errorOf([&] { console.runCommand("echo hi"); });
    ::unsetenv("COMSPEC");
    EXPECT_EQ(error, 5);
}

}  // namespace
}  // namespace cadencer
