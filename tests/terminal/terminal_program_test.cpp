// The built program on a real pseudo-terminal.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "support/checklist_text.h"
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
    // The redirections and readFile use bare file names, so both rely on the new directory being
    // the current one.
    TempDirectory directory;
    const std::string command = "'" + cadencerBinary() + "' " + arguments + " </dev/null >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    // system() returns a wait status, not the exit code: a program that exits with 2 gives 512
    // here, and WEXITSTATUS turns that back into 2.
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

TEST(TerminalRun, ShowsTheWelcomeScreenAndGivesTheTerminalBack) {
    TempDirectory directory;
    PtyProgram program(fastRun(directory.path()));
    ASSERT_TRUE(program.waitForText("Pausing", 5s)) << program.terminal().screenText();
    // Screen rows and columns count from 1 but the string counts from 0, so offset 29 is column
    // 30.
    EXPECT_EQ(program.terminal().rowText(1).substr(29, 14), "Cadencer v.2.0");
    EXPECT_EQ(program.terminal().colorsAt(1, 1), (std::pair{0, 7}));
    EXPECT_EQ(program.terminal().colorsAt(24, 30), (std::pair{2, 0}));
    EXPECT_FALSE(program.terminal().cursorVisible());
    // The first wait ended as soon as the word appeared, so the colours and the hidden cursor were
    // checked during the pause. This one waits for the full row of dots.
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
    // The sizes are one row short, short both ways, and larger both ways than the usual 25 by 80.
    // The banner in row 1, columns 30 to 43, fits even the smallest, so it can be waited for in
    // each case.
    for (auto [rows, columns] : {std::pair{24, 80}, std::pair{20, 60}, std::pair{50, 132}}) {
        SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(columns));
        TempDirectory directory;
        PtyProgram program(fastRun(directory.path(), rows, columns));
        ASSERT_TRUE(program.waitForText("Cadencer v.2.0", 5s)) << program.terminal().screenText();
        EXPECT_EQ(program.waitForExit(15s), 0);
        EXPECT_EQ(program.modesNow(), program.modesBefore());
    }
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
    // find() takes the text literally, so ".*" is no pattern: it is the first dot of the pause
    // with the message directly after it. That is why the wait above includes the dot.
    EXPECT_NE(program.terminal().rowText(23).find(".*Break*"), std::string::npos)
        << program.terminal().screenText();
    // Keys typed in the moment after the message are thrown away; wait it out.
    program.waitUntil([](const VirtualTerminal&) { return false; }, 500ms);
    // A result of -1 means that the program was still running when the time was up.
    EXPECT_EQ(program.waitForExit(100ms), -1) << "it waits for a key";
    program.type("y");
    EXPECT_EQ(program.waitForExit(5s), 0);
    EXPECT_EQ(program.modesNow(), program.modesBefore());
}

TEST(TerminalRun, TheTypicalRunOfTwoEntries) {
    TempDirectory directory;
    // On 03-15-1994 the weekly entry is exactly 7 days old and so due, which makes the limit
    // itself count. The monthly one is 14 days into its 30 and must be left alone.
    const std::string weekly = entryLines("03-08-1994", " 7 ", "Weekly check", "echo weekly job ran");
    const std::string monthly = entryLines("03-01-1994", " 30 ", "Monthly check", "echo monthly job ran");
    writeFile("cadencer.cfg", weekly + monthly);
    PtyProgram program(fastRun(directory.path()));

    ASSERT_TRUE(program.waitForText("<Countdown to initiation, Press Esc to exit>", 10s))
        << program.terminal().screenText();
    // This refers to the live screen, not to a snapshot, so the checks after each wait see what
    // has been drawn by then.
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
    // Only the entry that ran gets the new date; the other must come back byte for byte.
    EXPECT_EQ(readFile("cadencer.cfg"), entryLines("03-15-1994", " 7 ", "Weekly check", "echo weekly job ran") + monthly);
    // The working files of the cycle, such as temp.dat, must be gone when the program ends.
    EXPECT_EQ(directoryEntries("."), std::vector<std::string>{"cadencer.cfg"});
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(terminal.rowText(row), row80("")) << row;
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
    // A lone Esc byte could also be the start of a longer key sequence, so the program has to
    // settle on the key when nothing follows.
    program.type("\x1b");
    ASSERT_TRUE(program.waitForText("Termination of this Cadencer cycle.", 2s)) << program.terminal().screenText();
    EXPECT_EQ(program.terminal().rowText(23), at(21, "Termination of this Cadencer cycle."));
    EXPECT_EQ(program.waitForExit(5s), 0);
    // The old date stays, so the entry is still due on the next run.
    EXPECT_EQ(readFile("cadencer.cfg"), file);
    EXPECT_FALSE(fileExists("ran.txt"));
    EXPECT_EQ(program.modesNow(), program.modesBefore());
}

TEST(TerminalRun, AMissingInterpreterIsError5AndTheFileIsKept) {
    TempDirectory directory;
    const std::string file = entryLines("03-01-1994", " 7 ", "Due", "echo x");
    writeFile("cadencer.cfg", file);
    PtyProgram::Options options = fastRun(directory.path());
    // The variable is added to the environment from fastRun, so the fast clock stays in force.
    options.environment.push_back("COMSPEC=/nonexistent/command.com");
    PtyProgram program(options);
    // The error is reported on the screen only; the exit status is still 0.
    EXPECT_EQ(program.waitForExit(15s), 0);
    EXPECT_NE(program.terminal().screenText().find("Unrecoverable error:  5 "), std::string::npos)
        << program.terminal().screenText();
    EXPECT_EQ(readFile("cadencer.cfg"), file);
}

TEST(TerminalRun, AnEmptyChecklistShowsError62) {
    TempDirectory directory;
    // A file that exists but holds no entry is a different case from a missing one: it gives error
    // 62, printed straight after the dots, and not the screen about the configuration file.
    writeFile("cadencer.cfg", "");
    PtyProgram program(fastRun(directory.path()));
    EXPECT_EQ(program.waitForExit(10s), 0);
    EXPECT_NE(program.terminal().rowText(23).find("Pausing...........Unrecoverable error:  62 "), std::string::npos)
        << program.terminal().screenText();
    EXPECT_EQ(readFile("cadencer.cfg"), "");
    EXPECT_EQ(program.modesNow(), program.modesBefore());
}

// Keys typed while a command runs are its own: Esc fires no trap, and
// Ctrl+Z stops nothing (no job control could resume it).
TEST(TerminalRun, KeysTypedWhileACommandRunsReachItAsTheyAre) {
    // The command prints each byte it read in hex after a blank, so "\x1az" gives " 1a 7a". In
    // that literal the hex escape stops before "z", which is no hex digit. Enter only ends the
    // line and is not part of the value. A Ctrl+Z taken as the suspend key would never reach the
    // command as a byte.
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
        // The keys must not be sent before the command's own output shows that it runs. During the
        // countdown the same Esc would end the cycle.
        ASSERT_TRUE(
            program.waitUntil([](const VirtualTerminal& t) { return t.rowText(23).starts_with("ready "); }, 10s))
            << "the command has started\n" << program.terminal().screenText();
        program.type(c.keys);
        EXPECT_EQ(program.waitForExit(10s), 0) << program.terminal().screenText();
        EXPECT_EQ(readFile("key.txt"), c.read);
        EXPECT_EQ(program.terminal().screenText().find("Termination"), std::string::npos);
        EXPECT_EQ(readFile("cadencer.cfg").substr(0, 10), "03-15-1994") << "the cycle went on to its end";
    }
}

TEST(TerminalRun, TwoRunsInOneDirectory) {
    TempDirectory directory;
    // The first run's job holds it in the cycle until the test lets it go.
    const std::string file = entryLines("03-01-1994", " 7 ", "Due", "while [ ! -e go ]; do sleep 0.05; done");
    writeFile("cadencer.cfg", file);
    PtyProgram first(fastRun(directory.path()));
    // The second run may start only when the first is inside its cycle; otherwise it could be the
    // one that gets the lock.
    ASSERT_TRUE(first.waitForText("<Countdown", 10s)) << first.terminal().screenText();
    PtyProgram second(fastRun(directory.path()));
    EXPECT_EQ(second.waitForExit(15s), 0);
    EXPECT_NE(second.terminal().screenText().find("Unrecoverable error:  70 "), std::string::npos)
        << second.terminal().screenText();
    EXPECT_EQ(readFile("cadencer.cfg"), file) << "the second run wrote nothing";
    // The file ends the loop of the first run's job. It is made only after the checks on the
    // second run, so the lock was held during all of them.
    writeFile("go", "");
    EXPECT_EQ(first.waitForExit(10s), 0) << first.terminal().screenText();
    EXPECT_EQ(first.terminal().screenText().find("Unrecoverable error"), std::string::npos);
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
    } cases[] = {{SIGTERM, "HUP"}, {SIGHUP, "HUP TERM"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        TempDirectory directory;
        const std::string file = entryLines("03-01-1994", " 7 ", "Stubborn",
                                            std::string("trap '' ") + c.ignored + "; echo $$ > job.pid; while :; do sleep 1; done");
        writeFile("cadencer.cfg", file);
        PtyProgram program(fastRun(directory.path()));
        // The line break shows that the number was written completely; without that check a file
        // that was just created and still empty would be passed to stoi.
        ASSERT_TRUE(program.waitUntil([](const VirtualTerminal&) { return readFile("job.pid").ends_with("\n"); }, 15s))
            << program.terminal().screenText();
        const pid_t job = std::stoi(readFile("job.pid"));
        program.signal(c.signal);
        EXPECT_EQ(program.waitForExit(10s), 0) << program.terminal().screenText();
        // This is checked directly after the program's exit, so the job has to be gone by then and
        // not some time later.
        EXPECT_FALSE(isRunning(job));
        EXPECT_EQ(program.modesNow(), program.modesBefore());
        EXPECT_TRUE(program.terminal().cursorVisible());
        // An interrupted entry does not count as carried out, so its old date stays.
        EXPECT_EQ(readFile("cadencer.cfg"), file);
    }
}

TEST(TerminalRun, SignalsThatEndTheProgramGiveTheTerminalBack) {
    for (int signal : {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGTRAP, SIGSYS}) {
        SCOPED_TRACE(signal);
        TempDirectory directory;
        PtyProgram program(fastRun(directory.path()));
        ASSERT_TRUE(program.waitForText("Pausing", 5s));
        program.signal(signal);
        // This is the number a shell reports for a process ended by a signal: SIGQUIT, which is 3,
        // gives 131.
        EXPECT_EQ(program.waitForExit(5s), 128 + signal);
        EXPECT_EQ(program.modesNow(), program.modesBefore());
        EXPECT_TRUE(program.terminal().cursorVisible());
    }
}

TEST(TerminalRun, APastedRunOfEscIsOnlyKeys) {
    TempDirectory directory;
    PtyProgram program(fastRun(directory.path()));
    ASSERT_TRUE(program.waitForText("Pausing", 5s));
    // These are 40960 Esc bytes in one go, ten times the 4096 bytes that a Linux terminal's line
    // buffer holds. Esc also begins the sequences for special keys, yet the run has to reach its
    // usual end.
    program.type(std::string(40 * 1024, '\x1b'));
    EXPECT_EQ(program.waitForExit(15s), 0) << program.terminal().screenText();
    EXPECT_EQ(program.terminal().rowText(10), at(9, "   Unable to locate the configuration file: cadencer.cfg.    "));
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
    // The C++ literal stands for jobs\true with one backslash. The program takes this as the
    // command "true" in the directory jobs, which is how it comes to leave the start directory.
    writeFile(start + "/cadencer.cfg", entryLines("03-01-1994", " 7 ", "Due", "jobs\\true"));
    PtyProgram program(fastRun(start));
    EXPECT_EQ(program.waitForExit(15s), 0) << program.terminal().screenText();
    // Both directories hold a checklist, so a save under the bare name after the failed "cd" would
    // overwrite the job's file. The new date in one and the unchanged text of the other show which
    // was written.
    EXPECT_EQ(readFile(start + "/cadencer.cfg"), entryLines("03-15-1994", " 7 ", "Due", "jobs\\true"));
    EXPECT_EQ(readFile(start + "/jobs/cadencer.cfg"), other);
    EXPECT_EQ(directoryEntries(start), (std::vector<std::string>{"cadencer.cfg", "jobs"}));
    EXPECT_EQ(directoryEntries(start + "/jobs"), std::vector<std::string>{"cadencer.cfg"});
}

TEST(TerminalRun, AChecklistThatIsNoRegularFileIsRefusedAtOnce) {
    const struct {
        const char* name;
        std::function<void()> make;
    } cases[] = {
        {"a named pipe", [] { ASSERT_EQ(::mkfifo("cadencer.cfg", 0644), 0); }},
        {"a link to an endless device", [] { std::filesystem::create_symlink("/dev/zero", "cadencer.cfg"); }},
        {"a directory", [] { std::filesystem::create_directory("cadencer.cfg"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory directory;
        // The file is made under a bare name, so this has to come after the temporary directory
        // and before the program starts.
        c.make();
        PtyProgram program(fastRun(directory.path()));
        EXPECT_EQ(program.waitForExit(10s), 0) << program.terminal().screenText();
        EXPECT_EQ(program.terminal().rowText(10), at(9, "   Unable to locate the configuration file: cadencer.cfg.    "))
            << program.terminal().screenText();
        EXPECT_EQ(program.modesNow(), program.modesBefore());
    }
}

TEST(TerminalRun, TwoRunsStartedTogetherNeverLoseTheirTempDat) {
    // How the two starts interleave differs from run to run, so the test is repeated to meet more
    // than one order.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        TempDirectory directory;
        writeFile("cadencer.cfg", entryLines("03-01-1994", " 7 ", "Due", "echo x"));
        PtyProgram first(fastRun(directory.path()));
        PtyProgram second(fastRun(directory.path()));
        EXPECT_EQ(first.waitForExit(15s), 0);
        EXPECT_EQ(second.waitForExit(15s), 0);
        // Either run may get the lock first, so the runs that met it are counted rather than
        // named. The other run carries out the entry, which gives the checklist its new date.
        int locked = 0;
        for (const PtyProgram* program : {&first, &second}) {
            const std::string screen = program->terminal().screenText();
            EXPECT_EQ(screen.find("Unable to locate"), std::string::npos) << screen;
            if (screen.find("Unrecoverable error:  70 ") != std::string::npos) ++locked;
        }
        EXPECT_EQ(locked, 1) << "exactly one of them meets the lock";
        EXPECT_EQ(readFile("cadencer.cfg").substr(0, 10), "03-15-1994");
        EXPECT_EQ(directoryEntries("."), std::vector<std::string>{"cadencer.cfg"});
    }
}

}  // namespace
}  // namespace cadencer
