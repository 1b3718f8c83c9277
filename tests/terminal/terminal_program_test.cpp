// The built program on a real pseudo-terminal.
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "runlog/run_record.h"
#include "support/plain_run.h"
#include "support/checklist_text.h"
#include "support/faked_clock.h"
#include "support/ordinary_user.h"
#include "support/pty_program.h"
#include "support/screen_text.h"
#include "support/temp_directory.h"

namespace cadencer {
namespace {

using namespace testing;
using namespace std::chrono_literals;

using Output = PlainRun;

// Runs the program with no terminal: standard input from /dev/null, output to files.
Output runPlain(const std::string& arguments) {
    TempDirectory directory;
    return runWithoutTerminal("'" + cadencerBinary() + "' " + arguments, ".");
}

TEST(CommandLine, HelpAndVersionPrintAndExitZero) {
    const Output help = runPlain("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: cadencer"), std::string::npos);
    const Output version = runPlain("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "cadencer " CADENCER_VERSION "\n");
}

TEST(CommandLine, AnyOtherArgumentIsAOneLineUsageErrorWithStatus2) {
    // The shell splits the unquoted "--help extra" into two arguments, so this case shows that
    // even a valid option is refused when something follows it.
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
    // The shell made the two output files and the test made the checklist, so any further name
    // would be something the program left behind.
    EXPECT_EQ(directoryEntries("."), (std::vector<std::string>{"cadencer.cfg", "err.txt", "out.txt"}));
}

// The program with libfaketime's clock, ten times as fast from a fixed date.
PtyProgram::Options fastRun(const std::string& directory, int rows = 25, int columns = 80) {
    // The environment with the fast clock goes to the program alone, while the timeouts in the
    // tests count real time. A wait of 15s therefore covers 150 of the program's seconds, from
    // 08:00:00 to 08:02:30, and the date stays 03-15-1994 for the whole run. That is the date the
    // tests expect in an entry that was carried out.
    PtyProgram::Options options;
    options.arguments = {cadencerBinary()};
    options.directory = directory;
    options.environment = fasterClock("@1994-03-15 08:00:00 x10");
    options.rows = rows;
    options.columns = columns;
    return options;
}

// Every row of the terminal run together, so that a line that wrapped
// reads whole.
template <typename Screen> std::string allRows(const Screen& screen) {
    std::string rows;
    for (int row = 1; row <= 25; ++row) rows += screen.rowText(row);
    return rows;
}

// The run as an ordinary user: nobody when the tests run as root, who may
// write in any directory. The clock is set for the run alone: what root
// set up for it, nobody could not use.
PtyProgram::Options asOrdinaryUser(PtyProgram::Options options) {
    if (::geteuid() != 0) return options;
    std::vector<std::string> arguments{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "env"};
    arguments.insert(arguments.end(), options.environment.begin(), options.environment.end());
    arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
    options.arguments = arguments;
    options.environment.clear();
    return options;
}

// Whether that user may start the built program at all: not where it was
// built in a folder only root may enter (a build under /root, say).
bool anOrdinaryUserCanStartTheProgram() {
    const std::string binary = cadencerBinary();
    return testing::asOrdinaryUser([&] { return ::access(binary.c_str(), X_OK) == 0 ? 0 : 1; }) == 0;
}

// A fast run with one more variable in its environment.
PtyProgram::Options fastRunWith(const std::string& directory, const std::string& variable) {
    PtyProgram::Options options = fastRun(directory);
    options.environment.push_back(variable);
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
    EXPECT_EQ(program.terminal().pasteBytes("x"), "x") << "a paste reaches the run's commands as typed keys";
    ASSERT_TRUE(program.waitForText("Pausing...........", 5s)) << program.terminal().screenText();

    // With no checklist here the run ends on the missing-configuration screen.
    EXPECT_EQ(program.waitForExit(10s), 0) << program.terminal().screenText();
    EXPECT_EQ(program.terminal().beforeLastClear().rowText(10), at(9, "   Unable to locate the configuration file: cadencer.cfg.    "));
    EXPECT_TRUE(program.terminal().cursorVisible());
    // Leaving the alternate screen puts the cursor back where it stood before
    // the run, and the screen's words stay in view on standard error.
    const std::vector<std::string> words = {"Cadencer Initialization Failure",
                                            "Unable to locate the configuration file: cadencer.cfg.",
                                            "The configuration file must be in the same directory as",
                                            "cadencer.exe. If cadencer.cfg does not exist, run the",
                                            "configuration utility: listedit.exe."};
    for (std::size_t k = 0; k < words.size(); ++k)
        EXPECT_EQ(program.terminal().rowText(static_cast<int>(k) + 1), row80("cadencer: " + words[k]));
    EXPECT_EQ(program.terminal().rowText(6), row80(""));
    EXPECT_EQ(program.terminal().cursorRow(), 6);
    EXPECT_EQ(program.terminal().cursorColumn(), 1);
    EXPECT_EQ(program.modesNow(), program.modesBefore());
}

TEST(TerminalRun, SmallerAndLargerTerminalsShowWhatFits) {
    for (auto [rows, columns] : {std::pair{24, 80}, std::pair{50, 132}}) {
        SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(columns));
        TempDirectory directory;
        PtyProgram program(fastRun(directory.path(), rows, columns));
        ASSERT_TRUE(program.waitForText("Cadencer v.2.0", 5s)) << program.terminal().screenText();
        EXPECT_EQ(program.waitForExit(15s), 0);
        EXPECT_EQ(program.modesNow(), program.modesBefore());
    }
}

// The row the message's text stands on, or 0.
int rowWith(const VirtualTerminal& terminal, int rows, const std::string& text) {
    for (int row = 1; row <= rows; ++row)
        if (terminal.rowText(row).find(text) != std::string::npos) return row;
    return 0;
}

// A window too small for the screen is told so, in the terminal's own
// colours; the run waits, and once the window has room it draws the whole
// screen and goes on, the welcome's ten seconds counted from then.
TEST(TerminalRun, ATooSmallTerminalIsToldSoAndTheRunWaitsForRoom) {
    for (auto [rows, columns] : {std::pair{20, 60}, std::pair{23, 80}}) {
        SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(columns));
        TempDirectory directory;
        PtyProgram program(fastRun(directory.path(), rows, columns));
        const std::string size = std::to_string(columns) + "x" + std::to_string(rows);
        ASSERT_TRUE(program.waitForText("enlarge the window or press Esc", 5s)) << program.terminal().screenText();
        const VirtualTerminal& terminal = program.terminal();
        const int row = rowWith(terminal, rows, "needs a terminal of 80x24");
        ASSERT_GT(row, 0) << terminal.screenText();
        EXPECT_NE(terminal.screenText().find("this one is " + size), std::string::npos) << terminal.screenText();
        EXPECT_NEAR(row, rows / 2, 2) << terminal.screenText();
        const std::string line = terminal.rowText(row);
        const std::size_t left = line.find_first_not_of(' ');
        const std::size_t right = line.size() - 1 - line.find_last_not_of(' ');
        EXPECT_LE(std::max(left, right) - std::min(left, right), 1u) << "centred: " << line;
        EXPECT_EQ(terminal.colorsAt(row, static_cast<int>(left) + 1), (std::pair{7, 0}));
        EXPECT_EQ(rowWith(terminal, rows, "Cadencer v.2.0"), 0);

        // Longer than the whole pause (the clock runs ten times as fast): a
        // pause counted from the start would be over at its first dot.
        std::this_thread::sleep_for(1200ms);
        // Another size that is still too small says the new size.
        program.resize(rows, 79);
        ASSERT_TRUE(program.waitForText("this one is 79x" + std::to_string(rows), 5s)) << program.terminal().screenText();
        program.resize(25, 80);
        ASSERT_TRUE(program.waitForText("Pausing", 5s)) << program.terminal().screenText();
        EXPECT_EQ(program.terminal().rowText(1).substr(29, 14), "Cadencer v.2.0");
        EXPECT_EQ(rowWith(program.terminal(), 25, "enlarge"), 0);
        EXPECT_TRUE(program.waitUntil([](const VirtualTerminal& t) { return t.rowText(24).substr(29, 8) == "Pausing."; }, 5s))
            << "the pause starts with the whole screen\n" << program.terminal().screenText();

        // Made small again during the pause, the run waits again.
        program.resize(rows, columns);
        ASSERT_TRUE(program.waitForText("enlarge the window or press Esc", 5s)) << program.terminal().screenText();
        program.resize(24, 80);
        ASSERT_TRUE(program.waitForText("Cadencer v.2.0", 5s)) << program.terminal().screenText();
        EXPECT_EQ(program.waitForExit(15s), 0);
    }
}

TEST(TerminalRun, EscWhileTheTerminalIsTooSmallEndsTheRunAndWritesNothing) {
    TempDirectory directory;
    const std::string file = entryLines("03-01-1994", " 7 ", "Due", "echo should not run > ran.txt");
    writeFile("cadencer.cfg", file);
    PtyProgram program(fastRun(directory.path(), 25, 80));
    ASSERT_TRUE(program.waitForText("<Countdown", 10s));
    program.resize(23, 80);
    ASSERT_TRUE(program.waitForText("enlarge the window or press Esc", 5s)) << program.terminal().screenText();
    program.type("\x1b");
    EXPECT_EQ(program.waitForExit(5s), 0) << program.terminal().screenText();
    EXPECT_EQ(readFile("cadencer.cfg"), file);
    EXPECT_FALSE(fileExists("ran.txt"));
}

// A terminal that cannot place the cursor is no terminal for a run: one
// line names TERM, and nothing else is written or done.
TEST(TerminalRun, ATerminalThatCannotPlaceTheCursorIsRefused) {
    TempDirectory directory;
    writeFile("cadencer.cfg", entryLines("03-01-1994", " 7 ", "Due", "echo should not run > ran.txt"));
    PtyProgram program(fastRunWith(directory.path(), "TERM=dumb"));
    EXPECT_EQ(program.waitForExit(5s), 1);
    const VirtualTerminal& terminal = program.terminal();
    EXPECT_EQ(terminal.rowText(1) + terminal.rowText(2),
              row80("cadencer: needs a terminal on standard input and output; TERM=dumb cannot place ") +
                  row80("the cursor"));
    for (int row = 3; row <= 25; ++row) EXPECT_EQ(terminal.rowText(row), row80("")) << terminal.screenText();
    EXPECT_EQ(directoryEntries("."), (std::vector<std::string>{"cadencer.cfg"}));
}

// Without a terminfo entry the run draws as on every current terminal; with
// no alternate screen to leave, its last screen stays as drawn, and the
// words follow under it in the terminal's own colours.
TEST(TerminalRun, ATerminalTypeWithoutAnEntryGetsPlainSequencesAndACleanEnd) {
    TempDirectory directory;
    PtyProgram program(fastRunWith(directory.path(), "TERM=no-such-terminal-type"));
    ASSERT_TRUE(program.waitForText("Pausing", 5s)) << program.terminal().screenText();
    EXPECT_EQ(program.terminal().colorsAt(1, 1), (std::pair{0, 7}));
    EXPECT_EQ(program.waitForExit(15s), 0);
    const VirtualTerminal& terminal = program.terminal();
    EXPECT_EQ(terminal.rowText(8), at(9, std::string(15, ' ') + "Cadencer Initialization Failure" + std::string(15, ' ')));
    EXPECT_EQ(terminal.colorsAt(8, 9), (std::pair{0, 7})) << "the box as drawn";
    EXPECT_EQ(terminal.rowText(13), at(9, "   configuration utility: listedit.exe." + std::string(22, ' ')));
    EXPECT_EQ(terminal.rowText(15), row80("cadencer: Cadencer Initialization Failure"));
    EXPECT_EQ(terminal.colorsAt(15, 1), (std::pair{7, 0})) << "the words in the terminal's own colours";
    EXPECT_EQ(terminal.rowText(19), row80("cadencer: configuration utility: listedit.exe."));
    EXPECT_EQ(terminal.cursorRow(), 20);
    EXPECT_TRUE(terminal.cursorVisible());
}

// ESCDELAY gives the rest of an arrow key's sequence longer to come, as on
// a slow link: ESC, then "[A" a moment later, is one key, not Esc.
TEST(TerminalRun, EscDelayIsHowLongAnEscWaitsForTheRestOfItsSequence) {
    TempDirectory directory;
    const std::string file = entryLines("03-01-1994", " 7 ", "Due", "echo ran > ran.txt");
    writeFile("cadencer.cfg", file);
    PtyProgram program(fastRunWith(directory.path(), "ESCDELAY=3000"));
    ASSERT_TRUE(program.waitForText("<Countdown", 10s));
    program.type("\x1b");
    std::this_thread::sleep_for(200ms);  // longer than the usual wait of 50 ms
    program.type("[A");
    EXPECT_EQ(program.waitForExit(15s), 0) << program.terminal().screenText();
    EXPECT_TRUE(fileExists("ran.txt")) << "the cycle went on";
    EXPECT_NE(readFile("cadencer.cfg"), file);
}

// Ctrl+P where there is no printer says so on the bottom row for a
// second, once, and the row comes back.
TEST(TerminalRun, CtrlPWithoutAPrinterSaysSoForAMoment) {
    for (const bool failingPrinter : {false, true}) {
        SCOPED_TRACE(failingPrinter ? "lp fails" : "no lp");
        TempDirectory directory;
        ::mkdir("bin", 0755);
        if (failingPrinter) {
            writeFile("bin/lp", "#!/bin/sh\nexit 1\n");
            ::chmod("bin/lp", 0755);
        }
        PtyProgram program(fastRunWith(directory.path(), "PATH=" + directory.path() + "/bin"));
        ASSERT_TRUE(program.waitForText("Pausing", 5s)) << program.terminal().screenText();
        program.type("\x10");
        if (failingPrinter) program.type("\x10");  // echo off again: the spooler's failure is known
        ASSERT_TRUE(program.waitUntil([](const VirtualTerminal& t) { return t.rowText(25).starts_with("No printer"); }, 5s))
            << program.terminal().screenText();
        EXPECT_EQ(program.terminal().colorsAt(25, 1), (std::pair{7, 0}));
        ASSERT_TRUE(program.waitUntil([](const VirtualTerminal& t) { return t.rowText(25) == row80(""); }, 5s))
            << program.terminal().screenText();
        EXPECT_EQ(program.terminal().rowText(24).substr(29, 7), "Pausing");
        EXPECT_EQ(program.waitForExit(15s), 0);
    }
}

// The spooler starts as any program would: no signal ignored or blocked
// that the run set for itself.
TEST(TerminalRun, ThePrinterStartsWithEverySignalsDefaultAction) {
    TempDirectory directory;
    ::mkdir("bin", 0755);
    // Read by the shell itself: a shell blocks every signal for a moment
    // while it forks a command, so a grep started here could see its mask then.
    writeFile("bin/lp", "#!/bin/sh\n"
                        "while IFS= read -r line; do case $line in SigIgn*|SigBlk*) echo \"$line\";; esac; done "
                        "< /proc/$$/status > signals.txt\n"
                        "cat > printed.txt\n");
    ::chmod("bin/lp", 0755);
    PtyProgram program(fastRunWith(directory.path(), "PATH=" + directory.path() + "/bin:/usr/bin:/bin"));
    ASSERT_TRUE(program.waitForText("Pausing", 5s)) << program.terminal().screenText();
    program.type("\x10");
    ASSERT_TRUE(program.waitUntil([](const VirtualTerminal&) { return readFile("signals.txt").ends_with("\n"); }, 10s))
        << program.terminal().screenText();
    const std::string signals = readFile("signals.txt");
    const auto maskOf = [&](const std::string& name) {
        const auto at = signals.find(name + ":\t");
        return at == std::string::npos ? ~0ULL : std::stoull(signals.substr(at + name.size() + 2, 16), nullptr, 16);
    };
    EXPECT_EQ(maskOf("SigBlk"), 0u) << signals;
    // Signals 1 to 31; 32 and 33 are the C library's own.
    EXPECT_EQ(maskOf("SigIgn") & 0x7fffffffULL, 0u) << signals;
    EXPECT_EQ(program.waitForExit(15s), 0);
}

TEST(TerminalRun, AResizedTerminalIsDrawnAgain) {
    TempDirectory directory;
    PtyProgram program(fastRun(directory.path()));
    ASSERT_TRUE(program.waitForText("Pausing", 5s));
    // This homes the cursor and clears the test's copy of the screen. Without it the banner from
    // the first drawing would still be there, and the wait below would succeed even if nothing
    // were sent after the resize.
    program.drawOver("\x1b[H\x1b[2J");
    program.resize(30, 100);
    EXPECT_TRUE(program.waitUntil(
        [](const VirtualTerminal& t) { return t.rowText(1).substr(29, 14) == "Cadencer v.2.0"; }, 5s))
        << "the banner is sent again\n" << program.terminal().screenText();
    EXPECT_EQ(program.waitForExit(10s), 0);
}

TEST(TerminalRun, TerminationSignalsEndTheRunWithTheTerminalRestored) {
    // Both signals count as an orderly end with status 0, unlike the signals further down that end
    // the program with 128 plus their number.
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
    ASSERT_TRUE(program.waitForText("Pausing.", 5s)) << "the first dot, which the message follows";
    program.type("\x03");
    ASSERT_TRUE(program.waitForText("Hit any key to return to system", 5s)) << program.terminal().screenText();
    EXPECT_NE(program.terminal().rowText(23).find(".*Break*"), std::string::npos)
        << program.terminal().screenText();
    EXPECT_EQ(program.waitForExit(100ms), -1) << "it waits for a key";
    // Keys typed in the moment after the message are thrown away; one
    // typed after it ends the wait.
    EXPECT_EQ(program.typeUntilExit("y", 10s), 0);
    EXPECT_EQ(program.modesNow(), program.modesBefore());
}

TEST(TerminalRun, TheTypicalRunOfTwoEntries) {
    TempDirectory directory;
    const std::string weekly = entryLines("03-08-1994", " 7 ", "Weekly check", "echo weekly job ran");
    const std::string monthly = entryLines("03-01-1994", " 30 ", "Monthly check", "echo monthly job ran");
    writeFile("cadencer.cfg", weekly + monthly);
    PtyProgram program(fastRun(directory.path()));

    ASSERT_TRUE(program.waitForText("<Countdown to initiation, Press Esc to exit>", 10s))
        << program.terminal().screenText();
    const VirtualTerminal& terminal = program.terminal();
    EXPECT_EQ(terminal.rowText(7).substr(28, 14), "Cadencer v.2.0");
    EXPECT_EQ(terminal.rowText(15), row80("Weekly check"));
    EXPECT_EQ(terminal.rowText(19), at(16, "<Countdown to initiation, Press Esc to exit>"));
    // "cd " alone shows the current directory on row 22, then the command runs.
    ASSERT_TRUE(program.waitUntil([](const VirtualTerminal& t) { return t.rowText(23).starts_with("weekly job ran"); },
                                  10s))
        << terminal.screenText();
    EXPECT_EQ(terminal.rowText(22), row80(directory.path()));
    EXPECT_EQ(terminal.rowText(21), at(26, " 9 8 7 6 5 4 3 2 1 0 "));
    EXPECT_EQ(program.waitForExit(10s), 0);
    EXPECT_EQ(readFile("cadencer.cfg"), entryLines("03-15-1994", " 7 ", "Weekly check", "echo weekly job ran") + monthly);
    EXPECT_EQ(directoryEntries("."), (std::vector<std::string>{".cadencer.lock", "cadencer.cfg", "cadencer.log"}));
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(terminal.rowText(row), row80("")) << row;
    EXPECT_EQ(program.modesNow(), program.modesBefore());
}

// Output that libvterm alone would crash on (a colour sequence of 17
// parameters), hang on (a repeat with nothing before it) or write outside
// the screen for (C1 controls as characters, then text).
TEST(TerminalRun, AJobsOutputCannotCrashOrFreezeTheRun) {
    TempDirectory directory;
    const std::vector<std::pair<std::string, std::string>> jobs = {
        {"Colours", "printf '\\033[38;2;255;0;0;48;2;0;0;255;1;4;5;7;9;53;3mrich\\033[m\\n'"},
        {"Repeat", "printf '\\033[b\\302\\233x\\302\\205AB\\n'"},
        {"Last", "echo after ran"}};
    auto checklist = [&](const std::string& lastRun) {
        std::string lines;
        for (const auto& [title, command] : jobs) lines += entryLines(lastRun, " 7 ", title, command);
        return lines;
    };
    writeFile("cadencer.cfg", checklist("03-08-1994"));
    PtyProgram program(fastRun(directory.path()));
    // Each job's output shows, and the run goes on to the next.
    for (const char* shown : {"rich", "xAB", "after ran"})
        ASSERT_TRUE(program.waitUntil([&](const VirtualTerminal& t) { return allRows(t).find(shown) != std::string::npos; },
                                      20s))
            << shown << "\n" << program.terminal().screenText();
    EXPECT_EQ(program.waitForExit(10s), 0);
    EXPECT_EQ(readFile("cadencer.cfg"), checklist("03-15-1994"));
    EXPECT_EQ(program.modesNow(), program.modesBefore());
}

TEST(TerminalRun, KeysTypedDuringTheCountdownAreReadByTheCommand) {
    TempDirectory directory;
    writeFile("cadencer.cfg", entryLines("03-01-1994", " 7 ", "Asks", "read answer; echo got $answer > answer.txt"));
    PtyProgram program(fastRun(directory.path()));
    ASSERT_TRUE(program.waitForText("<Countdown", 10s));
    // The keys arrive before the command has started, so the program has to keep them and hand
    // them on. The carriage return is the Enter key, which completes the line that "read" waits
    // for.
    program.type("z\r");
    EXPECT_EQ(program.waitForExit(10s), 0) << program.terminal().screenText();
    EXPECT_EQ(readFile("answer.txt"), "got z\n");
    EXPECT_EQ(readFile("cadencer.cfg").substr(0, 10), "03-15-1994");
}

TEST(TerminalRun, EscOnTheNoticeEndsTheCycleAndWritesNothing) {
    TempDirectory directory;
    const std::string file = entryLines("03-01-1994", " 7 ", "Due", "echo should not run > ran.txt");
    writeFile("cadencer.cfg", file);
    PtyProgram program(fastRun(directory.path()));
    ASSERT_TRUE(program.waitForText("<Countdown", 10s));
    program.type("\x1b");
    ASSERT_TRUE(program.waitForText("Termination of this Cadencer cycle.", 10s)) << program.terminal().screenText();
    EXPECT_EQ(program.terminal().rowText(23), at(21, "Termination of this Cadencer cycle."));
    EXPECT_EQ(program.waitForExit(5s), 0);
    EXPECT_EQ(readFile("cadencer.cfg"), file);
    EXPECT_FALSE(fileExists("ran.txt"));
    EXPECT_EQ(program.modesNow(), program.modesBefore());
}

TEST(TerminalRun, AMissingInterpreterIsError5AndTheFileIsKept) {
    TempDirectory directory;
    const std::string file = entryLines("03-01-1994", " 7 ", "Due", "echo x");
    writeFile("cadencer.cfg", file);
    PtyProgram program(fastRunWith(directory.path(), "COMSPEC=/nonexistent/command.com"));
    EXPECT_EQ(program.waitForExit(15s), 0);
    EXPECT_NE(program.terminal().beforeLastClear().screenText().find("Unrecoverable error:  5 "), std::string::npos)
        << program.terminal().beforeLastClear().screenText();
    EXPECT_EQ(readFile("cadencer.cfg"), file);
}

TEST(TerminalRun, AnEmptyChecklistShowsError62) {
    TempDirectory directory;
    writeFile("cadencer.cfg", "");
    PtyProgram program(fastRun(directory.path()));
    EXPECT_EQ(program.waitForExit(10s), 0);
    EXPECT_NE(program.terminal().beforeLastClear().rowText(23).find("Pausing...........Unrecoverable error:  62 "), std::string::npos)
        << program.terminal().beforeLastClear().screenText();
    EXPECT_EQ(readFile("cadencer.cfg"), "");
    EXPECT_EQ(program.modesNow(), program.modesBefore());
}

// Keys typed while a command runs are its own: Esc fires no trap, and
// Ctrl+Z stops nothing (no job control could resume it).
TEST(TerminalRun, KeysTypedWhileACommandRunsReachItAsTheyAre) {
    const struct {
        const char* name;
        std::string keys;
        std::string read;
    } cases[] = {
        {"Esc", "\x1b\r", " 1b\n"},
        {"Ctrl+Z", "\x1az\r", " 1a 7a\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory directory;
        writeFile("cadencer.cfg", entryLines("03-01-1994", " 7 ", "Reads",
                                             "echo ready; read -r key; printf %s $key | od -An -tx1 > key.txt"));
        PtyProgram program(fastRun(directory.path()));
        ASSERT_TRUE(program.waitForText("<Countdown", 10s));
        ASSERT_TRUE(
            program.waitUntil([](const VirtualTerminal& t) { return t.rowText(23).starts_with("ready "); }, 10s))
            << "the command has started\n" << program.terminal().screenText();
        program.type(c.keys);
        EXPECT_EQ(program.waitForExit(10s), 0) << program.terminal().screenText();
        EXPECT_EQ(readFile("key.txt"), c.read);
        EXPECT_EQ(program.terminal().beforeLastClear().screenText().find("Termination"), std::string::npos);
        EXPECT_EQ(readFile("cadencer.cfg").substr(0, 10), "03-15-1994") << "the cycle went on to its end";
    }
}

TEST(TerminalRun, TwoRunsInOneDirectory) {
    TempDirectory directory;
    // The first run's job holds it in the cycle until the test lets it go.
    const std::string file = entryLines("03-01-1994", " 7 ", "Due", "while [ ! -e go ]; do sleep 0.05; done");
    writeFile("cadencer.cfg", file);
    PtyProgram first(fastRun(directory.path()));
    ASSERT_TRUE(first.waitForText("<Countdown", 10s)) << first.terminal().screenText();
    PtyProgram second(fastRun(directory.path()));
    EXPECT_EQ(second.waitForExit(15s), 0);
    EXPECT_NE(second.terminal().beforeLastClear().screenText().find("Unrecoverable error:  70 "), std::string::npos)
        << second.terminal().beforeLastClear().screenText();
    EXPECT_EQ(readFile("cadencer.cfg"), file) << "the second run wrote nothing";
    writeFile("go", "");
    EXPECT_EQ(first.waitForExit(10s), 0) << first.terminal().screenText();
    EXPECT_EQ(first.terminal().beforeLastClear().screenText().find("Unrecoverable error"), std::string::npos);
    EXPECT_EQ(readFile("cadencer.cfg").substr(0, 10), "03-15-1994");
}

TEST(TerminalRun, TheCursorShowsWhileACommandWaitsForInputAndHidesAfter) {
    TempDirectory directory;
    writeFile("cadencer.cfg", entryLines("03-01-1994", " 7 ", "Asks", "read -r line; echo $line > line.txt"));
    PtyProgram program(fastRun(directory.path()));
    ASSERT_TRUE(program.waitForText("<Countdown", 10s));
    // The cursor is hidden before the command, shown while it reads, and hidden again after it.
    // All three states are checked in this order, so a cursor that simply stayed visible would
    // fail here.
    EXPECT_FALSE(program.terminal().cursorVisible());
    // Under the directory that the "cd " line showed on row 22.
    ASSERT_TRUE(program.waitUntil(
        [](const VirtualTerminal& t) { return t.cursorVisible() && t.cursorRow() == 23 && t.cursorColumn() == 1; }, 10s))
        << "the command waits for its line with the cursor shown";
    program.type("abc\r");
    // The hidden cursor has to be caught before the program ends, because the end of the run shows
    // it again.
    EXPECT_TRUE(program.waitUntil([](const VirtualTerminal& t) { return !t.cursorVisible(); }, 10s))
        << "hidden in the wait after the command";
    EXPECT_EQ(program.waitForExit(10s), 0);
    EXPECT_EQ(readFile("line.txt"), "abc\n");
}

// Whether the process runs: it exists and is no zombie.
bool isRunning(pid_t pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    // The state letter follows the command name, which stands in parentheses and may contain some
    // itself, so the last ")" is the one to look for. In "4711 (sh) S 1" it is at index 8 and the
    // state at index 10. A text without ")", such as an empty one, counts as not running. Z is a
    // zombie and X a dead process.
    const auto state = stat.rfind(')');
    return state != std::string::npos && state + 2 < stat.size() && stat[state + 2] != 'Z' && stat[state + 2] != 'X';
}

TEST(TerminalRun, ATerminationWhileACommandIgnoresItEndsTheCommandToo) {
    const struct {
        int signal;
        const char* ignored;
        const char* result;
    } cases[] = {{SIGTERM, "HUP", "ended by SIGTERM"}, {SIGHUP, "HUP TERM", "ended by SIGHUP"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        TempDirectory directory;
        const std::string file = entryLines("03-01-1994", " 7 ", "Stubborn",
                                            std::string("trap '' ") + c.ignored + "; echo $$ > job.pid; while :; do sleep 1; done");
        writeFile("cadencer.cfg", file);
        PtyProgram program(fastRun(directory.path()));
        ASSERT_TRUE(program.waitUntil([](const VirtualTerminal&) { return readFile("job.pid").ends_with("\n"); }, 15s))
            << program.terminal().screenText();
        const pid_t job = std::stoi(readFile("job.pid"));
        program.signal(c.signal);
        EXPECT_EQ(program.waitForExit(10s), 0) << program.terminal().screenText();
        EXPECT_FALSE(isRunning(job));
        EXPECT_EQ(program.modesNow(), program.modesBefore());
        EXPECT_TRUE(program.terminal().cursorVisible());
        EXPECT_EQ(readFile("cadencer.cfg"), file);
        // The job's record says the run ended it, and the run's that it stopped.
        const std::vector<LogRecord> records = readRecords(readFile("cadencer.log"));
        ASSERT_EQ(records.size(), 2u) << readFile("cadencer.log");
        EXPECT_EQ(records[0].result, c.result);
        EXPECT_TRUE(records[1].stopsRun);
    }
}

// Every signal from 1 to SIGRTMAX whose default action ends the process.
// Not among them: SIGKILL, which no program can catch; 32 and 33, which the
// C library keeps for itself and lets no program handle (so they end it with
// the terminal left raw); SIGINT, which is Break; SIGPIPE and SIGXFSZ, which
// the program ignores (the write fails instead); and those that stop,
// continue or are ignored by default.
TEST(TerminalRun, EverySignalThatEndsTheProgramGivesTheTerminalBack) {
    const std::vector<int> notEnding{SIGKILL, SIGINT,  SIGPIPE, SIGXFSZ, SIGCHLD,  SIGCONT, SIGSTOP,
                                     SIGTSTP, SIGTTIN, SIGTTOU, SIGURG,  SIGWINCH, 32,      33};
    for (int signal = 1; signal <= SIGRTMAX; ++signal) {
        if (std::find(notEnding.begin(), notEnding.end(), signal) != notEnding.end()) continue;
        SCOPED_TRACE(signal);
        TempDirectory directory;
        PtyProgram program(fastRun(directory.path()));
        ASSERT_TRUE(program.waitForText("Pausing", 5s));
        program.signal(signal);
        // A termination or a hang-up ends the run in order; any other signal takes its own course.
        EXPECT_EQ(program.waitForExit(5s), signal == SIGTERM || signal == SIGHUP ? 0 : 128 + signal);
        EXPECT_EQ(program.modesNow(), program.modesBefore());
        EXPECT_TRUE(program.terminal().cursorVisible());
    }
}

TEST(TerminalRun, APastedRunOfEscIsOnlyKeys) {
    TempDirectory directory;
    PtyProgram program(fastRun(directory.path()));
    ASSERT_TRUE(program.waitForText("Pausing", 5s));
    program.type(std::string(40 * 1024, '\x1b'));
    EXPECT_EQ(program.waitForExit(15s), 0) << program.terminal().screenText();
    EXPECT_EQ(program.terminal().beforeLastClear().rowText(10), at(9, "   Unable to locate the configuration file: cadencer.cfg.    "));
    EXPECT_EQ(program.modesNow(), program.modesBefore());
}

TEST(TerminalRun, TheChecklistIsSavedInTheStartDirectoryWhateverItsName) {
    // The name does not come back whole through temp.dat, so the restoring
    // "cd" fails and the program stays in the job's directory, which holds a
    // checklist of its own.
    TempDirectory directory;
    const std::string start = directory.path() + "/a comma, and a \"quote\"";
    std::filesystem::create_directories(start + "/jobs");
    const std::string other = entryLines("01-01-1990", " 1 ", "Other", "echo other");
    writeFile(start + "/jobs/cadencer.cfg", other);
    writeFile(start + "/cadencer.cfg", entryLines("03-01-1994", " 7 ", "Due", "jobs\\true"));
    PtyProgram program(fastRun(start));
    EXPECT_EQ(program.waitForExit(15s), 0) << program.terminal().screenText();
    EXPECT_EQ(readFile(start + "/cadencer.cfg"), entryLines("03-15-1994", " 7 ", "Due", "jobs\\true"));
    EXPECT_EQ(readFile(start + "/jobs/cadencer.cfg"), other);
    EXPECT_EQ(directoryEntries(start), (std::vector<std::string>{".cadencer.lock", "cadencer.cfg", "cadencer.log", "jobs"}));
    EXPECT_EQ(directoryEntries(start + "/jobs"), std::vector<std::string>{"cadencer.cfg"});
}

TEST(TerminalRun, AChecklistThatIsNoRegularFileIsRefusedAtOnce) {
    const struct {
        const char* name;
        std::function<void()> make;
        const char* reason;
    } cases[] = {
        {"a named pipe", [] { ASSERT_EQ(::mkfifo("cadencer.cfg", 0644), 0); }, "a named pipe (FIFO)"},
        {"a link to an endless device", [] { std::filesystem::create_symlink("/dev/zero", "cadencer.cfg"); },
         "a device"},
        {"a directory", [] { std::filesystem::create_directory("cadencer.cfg"); }, "a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory directory;
        c.make();
        PtyProgram program(fastRun(directory.path()));
        EXPECT_EQ(program.waitForExit(10s), 0) << program.terminal().screenText();
        EXPECT_EQ(program.terminal().beforeLastClear().rowText(10), at(9, "   Unable to locate the configuration file: cadencer.cfg.    "))
            << program.terminal().beforeLastClear().screenText();
        EXPECT_NE(allRows(program.terminal())
                      .find("cadencer: could not read cadencer.cfg in " + directory.path() + ": it is " + c.reason +
                            ", not a file"),
                  std::string::npos)
            << "after the screen, standard error says what stands there\n" << program.terminal().screenText();
        EXPECT_EQ(program.modesNow(), program.modesBefore());
    }
}

TEST(TerminalRun, ALeftOverThatCannotBeRemovedEndsTheRunBeforeItsFirstJob) {
    TempDirectory directory;
    const std::string file = entryLines("03-01-1994", " 7 ", "Due", "echo ran > ran.txt");
    writeFile("cadencer.cfg", file);
    std::filesystem::create_directory(".cadencer.cfg.new");
    PtyProgram program(fastRun(directory.path()));
    EXPECT_EQ(program.waitForExit(10s), 0) << program.terminal().screenText();
    EXPECT_NE(allRows(program.terminal().beforeLastClear()).find("Unrecoverable error:  75 "), std::string::npos)
        << program.terminal().beforeLastClear().screenText();
    EXPECT_NE(allRows(program.terminal()).find("cadencer: Unrecoverable error: 75: could not remove the left-over .cadencer.cfg.new in " + directory.path() +
                         ": Is a directory"),
              std::string::npos)
        << program.terminal().screenText();
    EXPECT_FALSE(fileExists("ran.txt")) << "the job never ran, so its date is not lost";
    EXPECT_EQ(readFile("cadencer.cfg"), file);
}

TEST(TerminalRun, ATempDatThatCannotBeWrittenKeepsItsScreenAndStandardErrorSaysWhy) {
    if (!anOrdinaryUserCanStartTheProgram()) GTEST_SKIP() << "nobody may not start " << cadencerBinary() << " where it was built";
    TempDirectory directory;
    ::chmod(directory.path().c_str(), 0711);  // so that an ordinary user can reach it
    std::filesystem::create_directory("jobs");
    writeFile("jobs/cadencer.cfg", entryLines("03-01-1994", " 7 ", "Due", "echo ran > ran.txt"));
    ::chmod("jobs/cadencer.cfg", 0666);
    ::chmod("jobs", 0555);
    PtyProgram program(asOrdinaryUser(fastRun(directory.path() + "/jobs")));
    EXPECT_EQ(program.waitForExit(10s), 0) << program.terminal().screenText();
    EXPECT_EQ(program.terminal().beforeLastClear().rowText(10), at(9, "   Unable to locate the configuration file: cadencer.cfg.    "))
        << program.terminal().beforeLastClear().screenText();
    EXPECT_NE(allRows(program.terminal())
                  .find("cadencer: could not write temp.dat in " + directory.path() + "/jobs: Permission denied"),
              std::string::npos)
        << program.terminal().screenText();
    ::chmod("jobs", 0755);
}

// Runs started together in a directory that may be written but not read
// (0333): the lock keeps all but one out, so the job runs once.
TEST(TerminalRun, RunsStartedTogetherWhereTheDirectoryCannotBeListedRunTheJobOnce) {
    if (!anOrdinaryUserCanStartTheProgram()) GTEST_SKIP() << "nobody may not start " << cadencerBinary() << " where it was built";
    TempDirectory directory;
    ::chmod(directory.path().c_str(), 0711);
    writeFile("count", "");
    ::chmod("count", 0666);
    std::filesystem::create_directory("jobs");
    writeFile("jobs/cadencer.cfg", entryLines("03-01-1994", " 7 ", "Due", "echo ran >> ../count"));
    ::chmod("jobs/cadencer.cfg", 0666);
    ::chmod("jobs", 0333);
    constexpr int runs = 6;
    std::vector<std::unique_ptr<PtyProgram>> programs;
    for (int k = 0; k < runs; ++k)
        programs.push_back(std::make_unique<PtyProgram>(asOrdinaryUser(fastRun(directory.path() + "/jobs"))));
    for (const auto& program : programs) EXPECT_EQ(program->waitForExit(30s), 0) << program->terminal().screenText();
    EXPECT_EQ(readFile("count"), "ran\n") << "the job ran once";
    ::chmod("jobs", 0755);
    EXPECT_EQ(readFile("jobs/cadencer.cfg").substr(0, 10), "03-15-1994");
}

TEST(TerminalRun, TwoRunsStartedTogetherNeverLoseTheirTempDat) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        TempDirectory directory;
        writeFile("cadencer.cfg", entryLines("03-01-1994", " 7 ", "Due", "echo x"));
        PtyProgram first(fastRun(directory.path()));
        PtyProgram second(fastRun(directory.path()));
        EXPECT_EQ(first.waitForExit(15s), 0);
        EXPECT_EQ(second.waitForExit(15s), 0);
        int locked = 0;
        for (const PtyProgram* program : {&first, &second}) {
            const std::string screen = program->terminal().beforeLastClear().screenText();
            EXPECT_EQ(screen.find("Unable to locate"), std::string::npos) << screen;
            if (screen.find("Unrecoverable error:  70 ") != std::string::npos) ++locked;
        }
        EXPECT_EQ(locked, 1) << "exactly one of them meets the lock";
        EXPECT_EQ(readFile("cadencer.cfg").substr(0, 10), "03-15-1994");
        EXPECT_EQ(directoryEntries("."), (std::vector<std::string>{".cadencer.lock", "cadencer.cfg", "cadencer.log"}));
    }
}

// Two entries due on 03-15-1994, whose jobs note in ran.txt above `directory` that they ran.
std::string twoDueJobs() {
    return entryLines("03-01-1994", " 7 ", "One", "echo one >> ../../ran.txt") +
           entryLines("03-01-1994", " 7 ", "Two", "echo two >> ../../ran.txt");
}

// How many dates of 03-15-1994, the run's, the checklist holds.
int stampsIn(const std::string& file) {
    int stamps = 0;
    for (auto at = file.find("03-15-1994"); at != std::string::npos; at = file.find("03-15-1994", at + 1)) ++stamps;
    return stamps;
}

// A tmpfs of 64 KiB on a directory while it lives, where mounting is allowed.
class SmallDisk {
public:
    explicit SmallDisk(const std::string& path) : path_(path) {
        std::filesystem::create_directory(path);
        if (::mount("tmpfs", path.c_str(), "tmpfs", 0, "size=64k") != 0) failure_ = std::strerror(errno);
    }
    ~SmallDisk() {
        if (failure_.empty()) ::umount2(path_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    // Empty once mounted.
    const std::string& failure() const { return failure_; }
    // Fills the disk up to the last `left` bytes.
    void fillBut(std::size_t left) const {
        struct statvfs disk {};
        ::statvfs(path_.c_str(), &disk);
        writeFile(path_ + "/fill", std::string(disk.f_bavail * disk.f_bsize - left, '\0'));
    }

private:
    std::string path_;
    std::string failure_;
};

// The log's append would take the last block; the rewrite's room is taken
// before the first job, so the jobs run and keep their dates, and only the
// log goes unwritten.
TEST(TerminalRun, OnANearlyFullDiskTheJobsThatRunKeepTheirDates) {
    TempDirectory directory;
    const SmallDisk disk(directory.path() + "/disk");
    if (!disk.failure().empty()) GTEST_SKIP() << "no tmpfs can be mounted here: " << disk.failure();
    std::filesystem::create_directory("disk/d");
    writeFile("disk/d/cadencer.cfg", twoDueJobs());
    writeFile("disk/d/cadencer.log", std::string(4095, 'x') + "\n");  // one whole block
    // Two blocks: one for the lock file, which names the run, and the last
    // one, which temp.dat takes for a moment and gives back.
    disk.fillBut(2 * 4096);
    PtyProgram program(fastRun(directory.path() + "/disk/d"));
    EXPECT_EQ(program.waitForExit(30s), 0) << program.terminal().screenText();
    const std::string file = readFile("disk/d/cadencer.cfg");
    EXPECT_EQ(stampsIn(file), 2) << file << program.terminal().screenText();
    EXPECT_EQ(readFile("ran.txt"), "one\ntwo\n");
    EXPECT_NE(program.terminal().screenText().find("cadencer.log was not written"), std::string::npos)
        << program.terminal().screenText();
}

// Past the size of file the run may make, the log's append fails as on a
// full disk: no SIGXFSZ ends the run, and the dates are saved.
TEST(TerminalRun, AFileSizeLimitLeavesTheLogUnwrittenAndTheDatesSaved) {
    TempDirectory directory;
    std::filesystem::create_directories("a/d");
    writeFile("a/d/cadencer.cfg", twoDueJobs());
    const std::string log = std::string(8191, 'x') + "\n";  // as large as the run may make a file
    writeFile("a/d/cadencer.log", log);
    PtyProgram::Options options = fastRun(directory.path() + "/a/d");
    options.arguments.insert(options.arguments.begin(), {"prlimit", "--fsize=8192"});
    PtyProgram program(options);
    EXPECT_EQ(program.waitForExit(30s), 0) << program.terminal().screenText();
    EXPECT_EQ(stampsIn(readFile("a/d/cadencer.cfg")), 2) << program.terminal().screenText();
    EXPECT_EQ(readFile("ran.txt"), "one\ntwo\n");
    EXPECT_TRUE(readFile("a/d/cadencer.log") == log) << "the log as it was";
}

// Nothing the program does at its end runs when it is killed: the job's
// starter learns of it and ends the job, one that ignores SIGHUP and
// SIGTERM included.
TEST(TerminalRun, NoJobOutlivesAKilledRun) {
    TempDirectory directory;
    writeFile("cadencer.cfg", entryLines("03-01-1994", " 7 ", "Stubborn",
                                         "trap '' HUP TERM; echo $$ > job.pid; while :; do sleep 1; done"));
    PtyProgram program(fastRun(directory.path()));
    ASSERT_TRUE(program.waitUntil([](const VirtualTerminal&) { return readFile("job.pid").ends_with("\n"); }, 15s))
        << program.terminal().screenText();
    const pid_t job = std::stoi(readFile("job.pid"));
    program.signal(SIGKILL);
    EXPECT_EQ(program.waitForExit(10s), 128 + SIGKILL);
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (isRunning(job) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(isRunning(job)) << "the job outlived the run";
    if (isRunning(job)) ::kill(job, SIGKILL);
}

// A job whose status never came (its starter was killed) is said to be
// that, not a job that the run ended.
TEST(TerminalRun, AJobWhoseStatusCouldNotBeReadIsSaidToBeThat) {
    TempDirectory directory;
    writeFile("cadencer.cfg", entryLines("03-01-1994", " 7 ", "Orphan", "kill -9 $PPID"));
    PtyProgram program(fastRun(directory.path()));
    EXPECT_EQ(program.waitForExit(30s), 0) << program.terminal().screenText();
    const std::vector<LogRecord> records = readRecords(readFile("cadencer.log"));
    ASSERT_EQ(records.size(), 1u) << readFile("cadencer.log");
    EXPECT_EQ(records[0].result, "status unknown");
    const std::string shown = allRows(program.terminal());
    EXPECT_NE(shown.find("ended, but how could not be learnt (its status could not be read)"), std::string::npos)
        << program.terminal().screenText();
    EXPECT_EQ(shown.find("SIGTERM"), std::string::npos) << program.terminal().screenText();
}

}  // namespace
}  // namespace cadencer
