// cadencer.exe under Wine on a pseudo-terminal, whose console Wine draws
// there: whole runs with cmd.exe, drive letters and the checklist file.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "support/checklist_text.h"
#include "support/pty_program.h"
#include "support/screen_text.h"
#include "support/temp_directory.h"

namespace cadencer {
namespace {

using namespace testing;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A std::string cannot be built from a null pointer, so a missing variable is turned into an
// exception that names it, and the running test fails with that message.
std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) throw std::runtime_error(std::string(name) + " is not set");
    return value;
}

// The Wine prefix of this test run, with its drives a: and c: as folders.
fs::path winePrefix() { return environmentValue("WINEPREFIX"); }

// The run on the real clock: libfaketime reaches the program's own clock
// under Wine but not Wine's server, and the two then disagree.
PtyProgram::Options windowsRun(const std::string& directory) {
    PtyProgram::Options options;
    // The order matters: Wine comes first and the Windows program second. The listedit test
    // replaces element 1 to start another program with the same options.
    options.arguments = {environmentValue("CADENCER_WINE"), environmentValue("CADENCER_WINDOWS_BINARY")};
    options.directory = directory;
    // Silences Wine's debug messages, which would otherwise land on the terminal among the text
    // the tests look for.
    options.environment = {"WINEDEBUG=-all"};
    return options;
}

// Today as the checklist holds a date.
std::string today() {
    // Uses the local time zone. Two digits each for month and day, four for the year and two
    // dashes make ten characters, which fit the buffer with their terminator.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%m-%d-%Y", &local);
    return text;
}

// A folder of drive c: or a: of the prefix, emptied when the test ends.
class DriveFolder {
public:
    // Keeps two names for one folder: path_ for the test's own file access and name_ for what
    // Windows programs print. For drive c and "jobs-home" these are drive_c/jobs-home inside the
    // prefix and C:\jobs-home.
    DriveFolder(char drive, const std::string& name)
        : path_(winePrefix() / (std::string("drive_") + drive) / name), name_(std::string(1, static_cast<char>(std::toupper(drive))) + ":\\" + name) {
        // A folder left by an interrupted run is removed first, so its old files cannot satisfy a
        // test.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~DriveFolder() {
        // The overload with an error code is used because an exception leaving a destructor would
        // end the whole test program.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }
    // The folder's name as cmd.exe writes it.
    const std::string& windowsName() const { return name_; }

private:
    fs::path path_;
    std::string name_;
};

// Finds the text anywhere in the row, so a countdown can be recognised by a few of its numbers
// whatever stands before them.
bool rowHolds(const VirtualTerminal& terminal, int row, const std::string& text) {
    return terminal.rowText(row).find(text) != std::string::npos;
}

struct Output {
    // The program's own exit code, already taken out of the wait status.
    int status;
    std::string out;
    std::string err;
};

// Runs cadencer.exe with no console: standard input from /dev/null, output to files.
Output runPlain(const std::string& arguments) {
    // The quotes let both paths contain blanks, while the arguments stay unquoted for the shell to
    // split. The two output files go to the current directory, so the caller needs its temporary
    // directory in place first.
    const std::string command = "WINEDEBUG=-all '" + environmentValue("CADENCER_WINE") + "' '" +
                                environmentValue("CADENCER_WINDOWS_BINARY") + "' " + arguments +
                                " </dev/null >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    return Output{WEXITSTATUS(status), readFile("out.txt"), readFile("err.txt")};
}

TEST(WindowsCommandLine, OptionsAndAMissingConsole) {
    struct Case {
        const char* arguments;
        int status;
        const char* out;  // the start of standard output
        const char* err;  // the start of standard error
    };
    const Case cases[] = {
        {"--version", 0, "cadencer 2.0.0\r\n", ""},
        {"--help", 0, "usage: cadencer [--help | --version]\r\n", ""},
        {"-x", 2, "", "cadencer: unexpected argument '-x'; usage: cadencer [--help | --version]"},
        {"", 1, "", "cadencer: needs a console on standard input and output"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        TempDirectory directory;
        // The entry is long overdue, so a run that went as far as the checklist would leave
        // ran.txt behind. The exact directory listing at the end of the loop rules that out, along
        // with any other stray file.
        writeFile("cadencer.cfg", entryLines("01-01-1994", " 1 ", "Daily: never run here", "echo ran > ran.txt"));
        const Output output = runPlain(c.arguments);
        EXPECT_EQ(output.status, c.status);
        EXPECT_TRUE(output.out.starts_with(c.out)) << output.out;
        EXPECT_TRUE(output.err.starts_with(c.err)) << output.err;
        EXPECT_EQ(directoryEntries("."), (std::vector<std::string>{"cadencer.cfg", "err.txt", "out.txt"}));
    }
}

TEST(WindowsRun, WelcomeNoticeCountdownAndACommandFromItsOwnDirectory) {
    // The folders are declared before the program and so are destroyed after it, when it no longer
    // uses them.
    TempDirectory home;
    DriveFolder jobs('c', "jobs-welcome");
    // A bare cd prints the current directory, and the output file has a relative name. Where
    // where.txt appears and what it says therefore both tell in which directory the command was
    // started.
    writeFile((jobs.path() / "where.cmd").string(), "@cd > where.txt\r\n@echo job done\r\n");
    const std::string command = jobs.windowsName() + "\\where.cmd";
    // The first entry is years past its seven days and must run. The second is dated today with
    // thirty days to go and must be passed over.
    writeFile("cadencer.cfg", entryLines("03-01-1994", " 7 ", "Weekly: where am I", command) +
                                  entryLines(today(), " 30 ", "Monthly: not due", "echo never"));

    PtyProgram program(windowsRun(home.path()));
    // The notice is on the screen for a limited time, so its title, colours and hidden cursor are
    // checked before waiting for anything that comes later.
    ASSERT_TRUE(program.waitForText("Pausing", 20s)) << program.terminal().screenText();
    // Offset 29 is the thirtieth column, and the title is 14 characters long.
    EXPECT_EQ(program.terminal().rowText(1).substr(29, 14), "Cadencer v.2.0");
    EXPECT_EQ(program.terminal().colorsAt(1, 1), (std::pair{0, 7}));
    EXPECT_EQ(program.terminal().colorsAt(24, 30), (std::pair{2, 0}));
    EXPECT_FALSE(program.terminal().cursorVisible());

    ASSERT_TRUE(program.waitForText("Weekly: where am I", 20s)) << program.terminal().screenText();
    EXPECT_EQ(program.terminal().rowText(15), row80("Weekly: where am I"));
    // The countdown is drawn after the entry's description, so this waits for the row to fill
    // instead of reading it once.
    ASSERT_TRUE(program.waitUntil(
        [](const VirtualTerminal& t) { return rowHolds(t, 19, "<Countdown to initiation, Press Esc to exit>"); }, 5s))
        << program.terminal().screenText();
    // Three numbers together show that the countdown writes along the row and leaves the earlier
    // numbers standing.
    ASSERT_TRUE(program.waitUntil([](const VirtualTerminal& t) { return rowHolds(t, 21, " 9 8 7"); }, 10s))
        << program.terminal().screenText();

    // This text comes from the command itself, so it shows that cmd.exe writes to the same
    // console.
    ASSERT_TRUE(program.waitForText("job done", 20s)) << program.terminal().screenText();
    EXPECT_EQ(program.waitForExit(20s), 0) << program.terminal().screenText();
    EXPECT_TRUE(program.terminal().cursorVisible()) << "the cursor is given back";
    EXPECT_EQ(readFile((jobs.path() / "where.txt").string()), jobs.windowsName() + "\r\n");
    // The entry that ran gets today's date and keeps its interval, description and command; the
    // other is written back as it was.
    EXPECT_EQ(readFile("cadencer.cfg"), entryLines(today(), " 7 ", "Weekly: where am I", command) +
                                            entryLines(today(), " 30 ", "Monthly: not due", "echo never"));
    // Neither a lock file nor a temporary copy of the checklist may stay behind.
    EXPECT_EQ(directoryEntries("."), std::vector<std::string>{"cadencer.cfg"});
}

TEST(WindowsRun, ACommandOnDriveAWaitsForTheDiskAndRunsFromThere) {
    TempDirectory home;
    DriveFolder floppy('a', "backup");
    // The relative name puts saved.txt in the directory the command runs from, here the folder on
    // drive a:.
    writeFile((floppy.path() / "save.cmd").string(), "@cd > saved.txt\r\n");
    // The disk prompt is for the drive written as a: or b:.
    const std::string command = "a:\\backup\\save.cmd";
    writeFile("cadencer.cfg", entryLines("01-01-1994", " 1 ", "Daily: to the floppy", command));

    PtyProgram program(windowsRun(home.path()));
    ASSERT_TRUE(program.waitForText("Insert disk into drive a:", 30s)) << program.terminal().screenText();
    // The prompt waits for a key, however long.
    program.waitUntil([](const VirtualTerminal&) { return false; }, 1500ms);
    // The condition waited for above is never true, so that call lasts its full 1500 ms. The file
    // still being absent then shows that the prompt holds the command back.
    EXPECT_FALSE(fs::exists(floppy.path() / "saved.txt"));
    program.type(" ");
    EXPECT_EQ(program.waitForExit(20s), 0) << program.terminal().screenText();
    // The checklist has the drive in lower case, but cmd.exe reports it as A:, which is how
    // windowsName() spells it.
    EXPECT_EQ(readFile((floppy.path() / "saved.txt").string()), floppy.windowsName() + "\r\n");
    EXPECT_EQ(readFile("cadencer.cfg"), entryLines(today(), " 1 ", "Daily: to the floppy", command));
}

TEST(WindowsRun, TheStartingDirectoryIsRecordedAndReturnedTo) {
    TempDirectory home;
    DriveFolder jobs('c', "jobs-home");
    // Both entries are overdue, so one run handles them in order. The full path in the first moves
    // the run to the jobs folder, and the relative back.txt in the second shows where it was then.
    writeFile("cadencer.cfg", entryLines("01-01-1994", " 1 ", "Daily: elsewhere", jobs.windowsName() + "\\x.cmd") +
                                  entryLines("01-01-1994", " 1 ", "Daily: here", "cd > back.txt"));
    writeFile((jobs.path() / "x.cmd").string(), "@echo elsewhere\r\n");

    PtyProgram program(windowsRun(home.path()));
    EXPECT_EQ(program.waitForExit(60s), 0) << program.terminal().screenText();
    // The second command has no directory: it runs where the first one left
    // the run, and the end of the run comes back home to save.
    EXPECT_EQ(readFile((jobs.path() / "back.txt").string()), jobs.windowsName() + "\r\n");
    EXPECT_EQ(readFile("cadencer.cfg"),
              entryLines(today(), " 1 ", "Daily: elsewhere", jobs.windowsName() + "\\x.cmd") +
                  entryLines(today(), " 1 ", "Daily: here", "cd > back.txt"));
    EXPECT_EQ(directoryEntries("."), std::vector<std::string>{"cadencer.cfg"});
}

// Keys typed while the countdown runs stay in the console's input buffer:
// the first ends the countdown, and the command reads them all.
TEST(WindowsRun, KeysTypedAheadReachTheCommand) {
    TempDirectory home;
    DriveFolder jobs('c', "jobs-keys");
    // The brackets mark where the answer begins and ends: if the key that stopped the countdown
    // were swallowed, the file would read [es] and not [yes].
    writeFile((jobs.path() / "ask.cmd").string(), "@set /p answer=\r\n@echo got [%answer%]> answer.txt\r\n");
    const std::string command = jobs.windowsName() + "\\ask.cmd";
    writeFile("cadencer.cfg", entryLines("01-01-1994", " 1 ", "Daily: a question", command));

    PtyProgram program(windowsRun(home.path()));
    // Typing has to wait until the countdown is visibly running, or the keys would not test what
    // happens to input that arrives during it.
    ASSERT_TRUE(program.waitUntil([](const VirtualTerminal& t) { return rowHolds(t, 21, " 9 8"); }, 30s))
        << program.terminal().screenText();
    // The carriage return goes along with the word, because set /p reads up to the end of a line.
    program.type("yes\r");
    EXPECT_EQ(program.waitForExit(20s), 0) << program.terminal().screenText();
    EXPECT_EQ(readFile((jobs.path() / "answer.txt").string()), "got [yes]\r\n");
    EXPECT_EQ(readFile("cadencer.cfg"), entryLines(today(), " 1 ", "Daily: a question", command));
}

TEST(WindowsRun, ASecondRunInTheSameDirectoryIsRefusedWithError70) {
    TempDirectory home;
    // A command on drive a: makes the first run stop at the disk prompt. It stays there holding
    // the directory for as long as the second run needs to start and be refused.
    const std::string checklist = entryLines("01-01-1994", " 1 ", "Daily: on a floppy", "a:\\nothing.cmd");
    writeFile("cadencer.cfg", checklist);
    PtyProgram first(windowsRun(home.path()));
    ASSERT_TRUE(first.waitForText("Insert disk into drive a:", 30s)) << first.terminal().screenText();

    PtyProgram second(windowsRun(home.path()));
    ASSERT_TRUE(second.waitForText("Unrecoverable error:  70", 30s)) << second.terminal().screenText();
    // The refused run still ends with exit status 0, so the message on the screen is what tells
    // the refusal apart.
    EXPECT_EQ(second.waitForExit(10s), 0);

    // Esc at the disk prompt ends the cycle before the command runs. The checklist must therefore
    // keep its old date, untouched by either run.
    first.type("\x1b");
    ASSERT_TRUE(first.waitForText("Termination of this Cadencer cycle.", 10s)) << first.terminal().screenText();
    EXPECT_EQ(first.waitForExit(10s), 0);
    EXPECT_EQ(readFile("cadencer.cfg"), checklist);
    EXPECT_EQ(directoryEntries("."), std::vector<std::string>{"cadencer.cfg"});
}

// listedit.exe edits with the keys as the console reports them, and the
// checklist it saves is one that cadencer.exe runs.
TEST(WindowsRun, ListeditMakesAChecklistThatCadencerRuns) {
    TempDirectory home;
    {
        PtyProgram::Options options = windowsRun(home.path());
        // Element 1 is the program Wine starts; the directory and environment stay the same as for
        // cadencer.exe.
        options.arguments[1] = environmentValue("CADENCER_WINDOWS_LISTEDIT");
        PtyProgram listedit(options);
        ASSERT_TRUE(listedit.waitForText("Create one? (y/n)", 20s)) << listedit.terminal().screenText();
        EXPECT_EQ(listedit.terminal().colorsAt(1, 1), (std::pair{0, 7}));
        listedit.type("y");
        ASSERT_TRUE(listedit.waitForText("Next due:", 10s)) << listedit.terminal().screenText();
        // The literal is split after \x7f because a hex escape takes in the hex digits that
        // follow, so the 0 would become part of it. The first Tab leaves the offered date alone,
        // the erase key clears the interval for the 0, one more Tab leads to the description and
        // three more to the command.
        listedit.type("\t\x7f" "0\t" "Made by listedit" "\t\t\t" "echo ran> ran.txt" "\r");
        ASSERT_TRUE(listedit.waitForText("  1  " + today() + "         0  due now     Made by listedit", 10s))
            << listedit.terminal().screenText();
        // This sequence is F2, which saves. Waiting for the confirmation keeps it apart from the
        // single Esc that leaves the editor.
        listedit.type("\x1bOQ");
        ASSERT_TRUE(listedit.waitForText("Saved 1 entry to cadencer.cfg.", 10s)) << listedit.terminal().screenText();
        listedit.type("\x1b");
        EXPECT_EQ(listedit.waitForExit(10s), 0) << listedit.terminal().screenText();
    }
    // listedit has exited and its terminal is gone by the end of the block above, so the file is
    // read, and the next program started, with nobody else in the directory.
    EXPECT_EQ(readFile("cadencer.cfg"), entryLines(today(), " 0 ", "Made by listedit", "echo ran> ran.txt"));

    PtyProgram cadencer(windowsRun(home.path()));
    ASSERT_TRUE(cadencer.waitForText("Made by listedit", 30s)) << cadencer.terminal().screenText();
    EXPECT_EQ(cadencer.waitForExit(30s), 0) << cadencer.terminal().screenText();
    // cmd.exe takes the redirection out of the 80-character line; echo keeps
    // the blanks that pad it.
    EXPECT_EQ(readFile("ran.txt"), "ran" + std::string(80 - 17, ' ') + "\r\n");
    // The entry already had today's date, so the run leaves the checklist the same as listedit
    // saved it.
    EXPECT_EQ(readFile("cadencer.cfg"), entryLines(today(), " 0 ", "Made by listedit", "echo ran> ran.txt"));
}

struct EarlyEnd {
    const char* name;
    const char* keys;
    const char* message;
    // True when the program shows its message and then waits for a key before it exits, as it does
    // after a break.
    bool keyToLeave;
};

TEST(WindowsRun, EscAndBreakDuringTheCountdownLeaveTheChecklistAsItWas) {
    const EarlyEnd cases[] = {
        {"Esc", "\x1b", "Termination of this Cadencer cycle.", false},
        {"Ctrl+C", "\x03", "*Break*", true},
    };
    for (const EarlyEnd& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory home;
        const std::string checklist = entryLines("01-01-1994", " 1 ", "Daily: never run", "echo ran > ran.txt");
        writeFile("cadencer.cfg", checklist);
        PtyProgram program(windowsRun(home.path()));
        // The key is sent once two numbers are up, so it falls inside the countdown and not in the
        // notice before it.
        ASSERT_TRUE(program.waitUntil([](const VirtualTerminal& t) { return rowHolds(t, 21, " 9 8"); }, 30s))
            << program.terminal().screenText();
        program.type(c.keys);
        ASSERT_TRUE(program.waitForText(c.message, 10s)) << program.terminal().screenText();
        if (c.keyToLeave) {
            ASSERT_TRUE(program.waitForText("Hit any key to return to system", 10s));
            program.waitUntil([](const VirtualTerminal&) { return false; }, 500ms);
            program.type("x");
        }
        // Both ways of stopping end with status 0, the break included.
        EXPECT_EQ(program.waitForExit(20s), 0) << program.terminal().screenText();
        // The old date has to survive, so that the entry is still due at the next run.
        EXPECT_EQ(readFile("cadencer.cfg"), checklist);
        EXPECT_FALSE(fileExists("ran.txt"));
    }
}

}  // namespace
}  // namespace cadencer
