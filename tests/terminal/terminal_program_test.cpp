// The built program on a real pseudo-terminal.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "support/pty_program.h"
#include "support/screen_text.h"
#include "support/temp_directory.h"

namespace cadencer {
namespace {

using namespace testing;
using namespace std::chrono_literals;

struct Output {
    int status;
    std::string out;
    std::string err;
};

// Runs the program with no terminal: standard input from /dev/null, output to files.
Output runPlain(const std::string& arguments) {
    TempDirectory directory;
    const std::string command = "'" + cadencerBinary() + "' " + arguments + " </dev/null >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    return Output{WEXITSTATUS(status), readFile("out.txt"), readFile("err.txt")};
}

TEST(CommandLine, HelpAndVersionPrintAndExitZero) {
    const Output help = runPlain("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: cadencer"), std::string::npos);
    const Output version = runPlain("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "cadencer 2.0.0\n");
}

TEST(CommandLine, AnyOtherArgumentIsAOneLineUsageErrorWithStatus2) {
    for (const char* argument : {"-x", "cadencer.cfg", "--help extra"}) {
        SCOPED_TRACE(argument);
        const Output output = runPlain(argument);
        EXPECT_EQ(output.status, 2);
        EXPECT_EQ(output.out, "");
        EXPECT_EQ(std::count(output.err.begin(), output.err.end(), '\n'), 1);
        EXPECT_NE(output.err.find("usage: cadencer"), std::string::npos);
    }
}

TEST(CommandLine, WithoutATerminalItSaysSoAndDoesNothing) {
    TempDirectory directory;
    writeFile("cadencer.cfg", "x");
    const int status = std::system(("'" + cadencerBinary() + "' </dev/null >out.txt 2>err.txt").c_str());
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(readFile("err.txt").find("needs a terminal"), std::string::npos);
    EXPECT_EQ(directoryEntries("."), (std::vector<std::string>{"cadencer.cfg", "err.txt", "out.txt"}));
}

// The program with libfaketime's clock, ten times as fast from a fixed date.
PtyProgram::Options fastRun(const std::string& directory, int rows = 25, int columns = 80) {
    PtyProgram::Options options;
    options.arguments = {cadencerBinary()};
    options.directory = directory;
    options.environment = fasterClock("@1994-03-15 08:00:00 x10");
    options.rows = rows;
    options.columns = columns;
    return options;
}

TEST(TerminalRun, ShowsTheWelcomeScreenAndGivesTheTerminalBack) {
    TempDirectory directory;
    PtyProgram program(fastRun(directory.path()));
    ASSERT_TRUE(program.waitForText("Pausing", 5s)) << program.terminal().screenText();
    EXPECT_EQ(program.terminal().rowText(1).substr(29, 14), "Cadencer v.2.0");
    EXPECT_EQ(program.terminal().colorsAt(1, 1), (std::pair{0, 7}));
    EXPECT_EQ(program.terminal().colorsAt(24, 30), (std::pair{2, 0}));
    EXPECT_FALSE(program.terminal().cursorVisible());
    ASSERT_TRUE(program.waitForText("Pausing...........", 5s)) << program.terminal().screenText();

    // With no checklist here the run ends on the missing-configuration screen.
    EXPECT_EQ(program.waitForExit(10s), 0) << program.terminal().screenText();
    EXPECT_EQ(program.terminal().rowText(10), at(9, "   Unable to locate the configuration file: cadencer.cfg.    "));
    EXPECT_TRUE(program.terminal().cursorVisible());
    EXPECT_EQ(program.terminal().cursorRow(), 15);
    EXPECT_EQ(program.terminal().cursorColumn(), 1);
    EXPECT_EQ(program.modesNow(), program.modesBefore());
}

TEST(TerminalRun, SmallerAndLargerTerminalsShowWhatFits) {
    for (auto [rows, columns] : {std::pair{24, 80}, std::pair{20, 60}, std::pair{50, 132}}) {
        SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(columns));
        TempDirectory directory;
        PtyProgram program(fastRun(directory.path(), rows, columns));
        ASSERT_TRUE(program.waitForText("Cadencer v.2.0", 5s)) << program.terminal().screenText();
        EXPECT_EQ(program.waitForExit(15s), 0);
        EXPECT_EQ(program.modesNow(), program.modesBefore());
    }
}

TEST(TerminalRun, TerminationSignalsEndTheRunWithTheTerminalRestored) {
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        TempDirectory directory;
        PtyProgram program(fastRun(directory.path()));
        ASSERT_TRUE(program.waitForText("Pausing", 5s));
        program.signal(signal);
        EXPECT_EQ(program.waitForExit(5s), 0);
        EXPECT_EQ(program.modesNow(), program.modesBefore());
        EXPECT_TRUE(program.terminal().cursorVisible());
    }
}

TEST(TerminalRun, CtrlCIsBreak) {
    TempDirectory directory;
    PtyProgram program(fastRun(directory.path()));
    ASSERT_TRUE(program.waitForText("Pausing", 5s));
    program.type("\x03");
    ASSERT_TRUE(program.waitForText("Hit any key to return to system", 5s)) << program.terminal().screenText();
    EXPECT_NE(program.terminal().rowText(23).find(".*Break*"), std::string::npos)
        << program.terminal().screenText();
    // A key typed during the moment after the message is thrown away.
    program.type("x");
    EXPECT_EQ(program.waitForExit(300ms), -1);
    program.type("y");
    EXPECT_EQ(program.waitForExit(5s), 0);
    EXPECT_EQ(program.modesNow(), program.modesBefore());
}

}  // namespace
}  // namespace cadencer
