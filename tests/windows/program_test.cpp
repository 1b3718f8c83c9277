// cadencer.exe under Wine on a pseudo-terminal, whose console Wine draws
// there: whole runs with cmd.exe, drive letters and the checklist file.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "runlog/run_record.h"
#include "support/shell_quoted.h"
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

// Said under the words after the end where the console is the program's own.
constexpr const char* closePrompt = "Press any key to close this window";

// Started straight on the terminal, cadencer.exe has a console of its own
// (no other process uses it), as from a shortcut: an end with words waits
// for a key under them. Its exit status once it has ended, or -1.
int endOfRun(PtyProgram& program, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (const int status = program.waitForExit(200ms); status >= 0) return status;
        if (program.terminal().screenText().find(closePrompt) != std::string::npos)
            return program.typeUntilExit("x", 20s);
    }
    return -1;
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
        {"--version", 0, "cadencer " CADENCER_VERSION "\r\n", ""},
        {"--help", 0, "usage: cadencer [--help | --version]\r\n", ""},
        {"'/?'", 0, "usage: cadencer [--help | --version]\r\n", ""},
        {"-x", 2, "", "cadencer: unexpected argument '-x'; usage: cadencer [--help | --version]"},
        {"", 1, "", "cadencer: needs a console on standard input and output"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        TempDirectory directory;
        writeFile("cadencer.cfg", entryLines("01-01-1994", " 1 ", "Daily: never run here", "echo ran > ran.txt"));
        const Output output = runPlain(c.arguments);
        EXPECT_EQ(output.status, c.status);
        EXPECT_TRUE(output.out.starts_with(c.out)) << output.out;
        EXPECT_TRUE(output.err.starts_with(c.err)) << output.err;
        EXPECT_EQ(directoryEntries("."), (std::vector<std::string>{"cadencer.cfg", "err.txt", "out.txt"}));
    }
}

TEST(WindowsCommandLine, ListeditHelpNamesTheReadmeBesideIt) {
    TempDirectory directory;
    const std::string command = "WINEDEBUG=-all '" + environmentValue("CADENCER_WINE") + "' '" +
                                environmentValue("CADENCER_WINDOWS_LISTEDIT") + "' --help </dev/null >out.txt 2>err.txt";
    ASSERT_EQ(WEXITSTATUS(std::system(command.c_str())), 0);
    const std::string out = readFile("out.txt");
    EXPECT_TRUE(out.starts_with("usage: listedit")) << out;
    EXPECT_NE(out.find("See README.txt beside listedit.exe for the keys."), std::string::npos) << out;
    EXPECT_EQ(out.find("(1)"), std::string::npos) << out;
}

// listedit.exe on a console: what it prints there as the console's cells
// show it, and the same bytes in UTF-8 where the output is a file.
TEST(WindowsConsoleText, PlainLinesShowEveryCharacterOnTheConsoleAndAreUtf8InAFile) {
    TempDirectory home;
    const std::string title = "Caf\xC3\xA9 \xD0\x9A\xD0\xBB\xD1\x8E\xD1\x87";  // Café Ключ
    writeFile("cadencer.cfg", entryLines("01-01-1994", " 7 ", title, "echo ran"));
    const struct {
        const char* arguments;
        std::string shown;
    } cases[] = {
        {"--list", title},
        {"/?", "See README.txt beside listedit.exe for the keys."},
        {"--log", "cadencer.log: there is none here"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        PtyProgram::Options options = windowsRun(home.path());
        options.arguments = {environmentValue("CADENCER_WINE"), environmentValue("CADENCER_WINDOWS_LISTEDIT"),
                             c.arguments};
        PtyProgram listedit(options);
        EXPECT_GE(listedit.waitForExit(30s), 0);
        EXPECT_NE(listedit.terminal().screenText().find(c.shown), std::string::npos) << listedit.terminal().screenText();
    }
    const std::string command = "WINEDEBUG=-all '" + environmentValue("CADENCER_WINE") + "' '" +
                                environmentValue("CADENCER_WINDOWS_LISTEDIT") + "' --list </dev/null >out.txt 2>err.txt";
    ASSERT_EQ(WEXITSTATUS(std::system(command.c_str())), 0);
    const std::string out = readFile("out.txt");
    EXPECT_NE(out.find("  1  01-01-1994         7  due now   " + title + "  "), std::string::npos) << out;
    EXPECT_TRUE(out.ends_with("\r\n")) << out;
}

// The line for a failed job after the end, on a console of the program's
// own and on cmd.exe's: its characters right on both; only on its own does
// the program wait for a key under it, since that window closes with it.
TEST(WindowsRun, TheEndLinesShowEveryCharacterAndAConsoleOfItsOwnWaitsForAKey) {
    TempDirectory home;
    const std::string title = "\xD0\x9A\xD0\xBB\xD1\x8E\xD1\x87 fails!";  // Ключ fails!
    const std::string said = "cadencer: entry 1 \"" + title + "\" exited with status 3 after ";
    const std::string checklist = entryLines("01-01-1994", " 1 ", title, "exit 3");

    writeFile("cadencer.cfg", checklist);
    PtyProgram own(windowsRun(home.path()));
    ASSERT_TRUE(own.waitForText(closePrompt, 90s)) << own.terminal().screenText();
    // The prompt stands at the start of the row under the words, which take two rows of 80.
    int promptRow = 1;
    while (promptRow < 25 && !own.terminal().rowText(promptRow).starts_with(closePrompt)) ++promptRow;
    const auto trimmed = [](std::string row) { return row.substr(0, row.find_last_not_of(' ') + 1); };
    const std::string words = trimmed(own.terminal().rowText(promptRow - 2)) + trimmed(own.terminal().rowText(promptRow - 1));
    EXPECT_TRUE(words.starts_with(said)) << own.terminal().screenText();
    EXPECT_TRUE(words.ends_with(" s; see cadencer.log")) << own.terminal().screenText();
    EXPECT_EQ(own.typeUntilExit("x", 20s), 0) << own.terminal().screenText();

    writeFile("cadencer.cfg", checklist);
    std::string program = "Z:" + fs::absolute(environmentValue("CADENCER_WINDOWS_BINARY")).string();
    std::replace(program.begin(), program.end(), '/', '\\');
    PtyProgram::Options options = windowsRun(home.path());
    options.arguments = {environmentValue("CADENCER_WINE"), "cmd", "/c", program};
    PtyProgram fromCmd(options);
    EXPECT_EQ(fromCmd.waitForExit(90s), 0) << fromCmd.terminal().screenText();
    EXPECT_NE(fromCmd.terminal().screenText().find(said), std::string::npos) << fromCmd.terminal().screenText();
    EXPECT_EQ(fromCmd.terminal().screenText().find(closePrompt), std::string::npos) << fromCmd.terminal().screenText();
}

TEST(WindowsRun, WelcomeNoticeCountdownAndACommandFromItsOwnDirectory) {
    TempDirectory home;
    DriveFolder jobs('c', "jobs-welcome");
    writeFile((jobs.path() / "where.cmd").string(), "@cd > where.txt\r\n@echo job done\r\n");
    const std::string command = jobs.windowsName() + "\\where.cmd";
    writeFile("cadencer.cfg", entryLines("03-01-1994", " 7 ", "Weekly: where am I", command) +
                                  entryLines(today(), " 30 ", "Monthly: not due", "echo never"));

    PtyProgram program(windowsRun(home.path()));
    ASSERT_TRUE(program.waitForText("Pausing", 20s)) << program.terminal().screenText();
    EXPECT_EQ(program.terminal().rowText(1).substr(29, 14), "Cadencer v.2.0");
    EXPECT_EQ(program.terminal().colorsAt(1, 1), (std::pair{0, 7}));
    EXPECT_EQ(program.terminal().colorsAt(24, 30), (std::pair{2, 0}));
    EXPECT_FALSE(program.terminal().cursorVisible());

    ASSERT_TRUE(program.waitForText("Weekly: where am I", 20s)) << program.terminal().screenText();
    EXPECT_EQ(program.terminal().rowText(15), row80("Weekly: where am I"));
    ASSERT_TRUE(program.waitUntil(
        [](const VirtualTerminal& t) { return rowHolds(t, 19, "<Countdown to initiation, Press Esc to exit>"); }, 5s))
        << program.terminal().screenText();
    ASSERT_TRUE(program.waitUntil([](const VirtualTerminal& t) { return rowHolds(t, 21, " 9 8 7"); }, 10s))
        << program.terminal().screenText();

    ASSERT_TRUE(program.waitForText("job done", 20s)) << program.terminal().screenText();
    EXPECT_EQ(program.waitForExit(20s), 0) << program.terminal().screenText();
    EXPECT_TRUE(program.terminal().cursorVisible()) << "the cursor is given back";
    EXPECT_EQ(readFile((jobs.path() / "where.txt").string()), jobs.windowsName() + "\r\n");
    EXPECT_EQ(readFile("cadencer.cfg"), entryLines(today(), " 7 ", "Weekly: where am I", command) +
                                            entryLines(today(), " 30 ", "Monthly: not due", "echo never"));
    EXPECT_EQ(directoryEntries("."), (std::vector<std::string>{"cadencer.cfg", "cadencer.log"}));
    // The job's record: cmd.exe's exit code, and its output read back from the console.
    const std::vector<LogRecord> records = readRecords(readFile("cadencer.log"));
    ASSERT_EQ(records.size(), 1u) << readFile("cadencer.log");
    EXPECT_EQ(records[0].result, "exit 0");
    EXPECT_EQ(records[0].commandLine, command);
    EXPECT_NE(records[0].text.find("\n  | job done\n"), std::string::npos) << records[0].text;
}

// A command's directory written with %VAR%, as cmd.exe expands it, and one
// that is not there: the job runs where the run stands and its record says
// so. The log's lines end in CR LF, as the checklist's.
TEST(WindowsRun, AJobsDirectoryHasItsVariablesExpandedAndOneNotThereIsLogged) {
    // On drive C:, as the directories are: a directory of another drive
    // changes that drive's, not the current one.
    DriveFolder folder('c', "home-variables");
    const std::string home = folder.path().string();
    DriveFolder jobs('c', "jobs-variables");
    writeFile((jobs.path() / "where.cmd").string(), "@cd > where.txt\r\n");
    const std::string expanded = "%CADENCER_JOBS%\\where.cmd";
    const std::string missing = "C:\\not-there\\where.cmd";
    writeFile(home + "/cadencer.cfg", entryLines("01-01-1994", " 1 ", "Daily: through a variable", expanded) +
                                          entryLines("01-01-1994", " 1 ", "Daily: from nowhere", missing));
    PtyProgram::Options options = windowsRun(home);
    options.environment.push_back("CADENCER_JOBS=" + jobs.windowsName());
    PtyProgram program(options);
    EXPECT_EQ(endOfRun(program, 90s), 0) << program.terminal().screenText();
    EXPECT_EQ(readFile((jobs.path() / "where.txt").string()), jobs.windowsName() + "\r\n");
    // The second job has no directory to go to: it runs where the first left the run.
    EXPECT_FALSE(fileExists(home + "/where.txt"));
    const std::string log = readFile(home + "/cadencer.log");
    for (std::size_t at = log.find('\n'); at != std::string::npos; at = log.find('\n', at + 1))
        ASSERT_EQ(log[at - 1], '\r') << "line feed " << at << " of\n" << log;
    const std::vector<LogRecord> records = readRecords(log);
    ASSERT_EQ(records.size(), 2u) << log;
    EXPECT_EQ(records[0].text.find("  ! "), std::string::npos) << records[0].text;
    EXPECT_NE(records[1].text.find("\n  ! Invalid directory C:\\not-there: it cannot be entered"), std::string::npos)
        << records[1].text;
}

TEST(WindowsRun, ACommandOnDriveAWaitsForTheDiskAndRunsFromThere) {
    TempDirectory home;
    DriveFolder floppy('a', "backup");
    writeFile((floppy.path() / "save.cmd").string(), "@cd > saved.txt\r\n");
    // The disk prompt is for the drive written as a: or b:.
    const std::string command = "a:\\backup\\save.cmd";
    writeFile("cadencer.cfg", entryLines("01-01-1994", " 1 ", "Daily: to the floppy", command));

    PtyProgram program(windowsRun(home.path()));
    // The prompt waits for a key from when its last line is drawn, however long.
    ASSERT_TRUE(program.waitForText("<Press Esc to exit>", 30s)) << program.terminal().screenText();
    program.waitUntil([](const VirtualTerminal&) { return false; }, 1500ms);
    EXPECT_FALSE(fs::exists(floppy.path() / "saved.txt"));
    program.type(" ");
    EXPECT_EQ(program.waitForExit(20s), 0) << program.terminal().screenText();
    EXPECT_EQ(readFile((floppy.path() / "saved.txt").string()), floppy.windowsName() + "\r\n");
    EXPECT_EQ(readFile("cadencer.cfg"), entryLines(today(), " 1 ", "Daily: to the floppy", command));
}

TEST(WindowsRun, TheStartingDirectoryIsRecordedAndReturnedTo) {
    TempDirectory home;
    DriveFolder jobs('c', "jobs-home");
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
    EXPECT_EQ(directoryEntries("."), (std::vector<std::string>{"cadencer.cfg", "cadencer.log"}));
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
    const std::string checklist = entryLines("01-01-1994", " 1 ", "Daily: on a floppy", "a:\\nothing.cmd");
    writeFile("cadencer.cfg", checklist);
    PtyProgram first(windowsRun(home.path()));
    ASSERT_TRUE(first.waitForText("Insert disk into drive a:", 30s)) << first.terminal().screenText();

    PtyProgram second(windowsRun(home.path()));
    ASSERT_TRUE(second.waitForText("Unrecoverable error:  70", 30s)) << second.terminal().screenText();
    EXPECT_EQ(endOfRun(second, 10s), 0);

    first.type("\x1b");
    ASSERT_TRUE(first.waitForText("Termination of this Cadencer cycle.", 10s)) << first.terminal().screenText();
    EXPECT_EQ(endOfRun(first, 10s), 0);
    EXPECT_EQ(readFile("cadencer.cfg"), checklist);
    EXPECT_EQ(directoryEntries("."), (std::vector<std::string>{"cadencer.cfg", "cadencer.log"}));
}

// listedit.exe edits with the keys as the console reports them, and the
// checklist it saves is one that cadencer.exe runs.
TEST(WindowsRun, ListeditMakesAChecklistThatCadencerRuns) {
    TempDirectory home;
    {
        PtyProgram::Options options = windowsRun(home.path());
        options.arguments[1] = environmentValue("CADENCER_WINDOWS_LISTEDIT");
        PtyProgram listedit(options);
        ASSERT_TRUE(listedit.waitForText("Create one? (y/n)", 20s)) << listedit.terminal().screenText();
        EXPECT_EQ(listedit.terminal().colorsAt(1, 1), (std::pair{0, 7}));
        listedit.type("y");
        ASSERT_TRUE(listedit.waitForText("Next due:", 10s)) << listedit.terminal().screenText();
        listedit.type("\t\x7f" "0\t" "Made by listedit" "\t\t\t" "echo ran> ran.txt" "\r");
        ASSERT_TRUE(listedit.waitForText("  1  " + today() + "         0  due now     Made by listedit", 10s))
            << listedit.terminal().screenText();
        // The checklist's path with the console's own kind of slash.
        EXPECT_TRUE(rowHolds(listedit.terminal(), 5, "\\cadencer.cfg")) << listedit.terminal().screenText();
        EXPECT_FALSE(rowHolds(listedit.terminal(), 5, "/")) << listedit.terminal().screenText();
        listedit.type("\x1bOQ");
        ASSERT_TRUE(listedit.waitForText("Saved 1 entry to cadencer.cfg.", 10s)) << listedit.terminal().screenText();
        listedit.type("\x1b");
        EXPECT_EQ(listedit.waitForExit(10s), 0) << listedit.terminal().screenText();
    }
    EXPECT_EQ(readFile("cadencer.cfg"), entryLines(today(), " 0 ", "Made by listedit", "echo ran> ran.txt"));

    PtyProgram cadencer(windowsRun(home.path()));
    ASSERT_TRUE(cadencer.waitForText("Made by listedit", 30s)) << cadencer.terminal().screenText();
    EXPECT_EQ(cadencer.waitForExit(30s), 0) << cadencer.terminal().screenText();
    // cmd.exe takes the redirection out of the 80-character line; echo keeps
    // the blanks that pad it.
    EXPECT_EQ(readFile("ran.txt"), "ran" + std::string(80 - 17, ' ') + "\r\n");
    EXPECT_EQ(readFile("cadencer.cfg"), entryLines(today(), " 0 ", "Made by listedit", "echo ran> ran.txt"));
}

// The zip as a user unpacks it: cpack in the Windows build, then the
// folder it holds, in a fresh directory.
fs::path unpackedZip(const fs::path& into) {
    const fs::path build = fs::path(environmentValue("CADENCER_WINDOWS_BINARY")).parent_path();
    const std::string command = "cd '" + build.string() + "' && cpack -G ZIP -B '" + (into / "packed").string() +
                                "' >/dev/null && cd '" + into.string() + "' && cmake -E tar xf packed/cadencer-*.zip";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot pack and unpack the zip");
    if (!fs::is_directory(into / "Cadencer")) throw std::runtime_error("the zip holds no folder Cadencer");
    return into / "Cadencer";
}

// Started in the unpacked folder as it stands, cadencer.exe runs both jobs
// of the example checklist and stamps them.
TEST(WindowsZip, TheExampleChecklistRunsAsItStands) {
    TempDirectory work;
    const fs::path folder = unpackedZip(work.path());
    const std::string example = readFile((folder / "cadencer.cfg").string());
    PtyProgram::Options options = windowsRun(folder.string());
    options.arguments[1] = (folder / "cadencer.exe").string();
    PtyProgram program(options);
    ASSERT_TRUE(program.waitForText("Weekly: free space on drive C:", 30s)) << program.terminal().screenText();
    // Each job's own output, below its notice, and no complaint of the
    // directory change before it.
    ASSERT_TRUE(program.waitForText("bytes free", 30s)) << program.terminal().screenText();
    EXPECT_FALSE(program.terminal().screenText().find("Invalid directory") != std::string::npos)
        << program.terminal().screenText();
    ASSERT_TRUE(program.waitForText("Monthly: the temporary files folder", 30s)) << program.terminal().screenText();
    ASSERT_TRUE(program.waitUntil(
        [](const VirtualTerminal& t) {
            return t.screenText().find("Directory of") != std::string::npos &&
                   t.screenText().find("Temp") != std::string::npos;
        },
        30s))
        << program.terminal().screenText();
    EXPECT_FALSE(program.terminal().screenText().find("Invalid directory") != std::string::npos)
        << program.terminal().screenText();
    EXPECT_EQ(program.waitForExit(30s), 0) << program.terminal().screenText();
    // Both jobs stamped with today; nothing else of the file changed.
    std::string stamped = example;
    for (std::size_t at = 0; (at = stamped.find("01-03-1994", at)) != std::string::npos;)
        stamped.replace(at, 10, today());
    EXPECT_EQ(readFile((folder / "cadencer.cfg").string()), stamped);
}

// What the key test sees of a terminal running cadencer.exe, and how it types.
class KeyTerminal {
public:
    virtual ~KeyTerminal() = default;
    virtual void type(const std::string& keys) = 0;
    virtual std::string row(int number) = 0;
    virtual bool cursorVisible() = 0;
    virtual std::string screenText() = 0;
    // Reads what the terminal shows until the condition holds; false when
    // the timeout passed first.
    virtual bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
};

class BareTerminal final : public KeyTerminal {
public:
    explicit BareTerminal(const std::string& directory) : program_(windowsRun(directory)) {}
    void type(const std::string& keys) override { program_.type(keys); }
    std::string row(int number) override { return program_.terminal().rowText(number); }
    bool cursorVisible() override { return program_.terminal().cursorVisible(); }
    std::string screenText() override { return program_.terminal().screenText(); }
    bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) override {
        return program_.waitUntil([&condition](const VirtualTerminal&) { return condition(); }, timeout);
    }

private:
    PtyProgram program_;
};

std::string outputOf(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
    ::pclose(pipe);
    return output;
}

// cadencer.exe in a tmux server of the test's own, read back with capture-pane.
class TmuxTerminal final : public KeyTerminal {
public:
    explicit TmuxTerminal(const std::string& directory) : socket_(directory + "/tmux.sock") {
        writeFile(directory + "/tmux.conf", "set -g status off\n");
        const std::string command = "cd " + shellQuoted(directory) + " && env WINEDEBUG=-all WINEPREFIX=" +
                                    shellQuoted(winePrefix().string()) + " " +
                                    shellQuoted(environmentValue("CADENCER_WINE")) + " " +
                                    shellQuoted(environmentValue("CADENCER_WINDOWS_BINARY")) + "; exec sleep 600";
        tmux("-f " + shellQuoted(directory + "/tmux.conf") + " new-session -d -x 80 -y 25 -s run " +
             shellQuoted(command));
    }
    ~TmuxTerminal() override { tmux("kill-server"); }
    void type(const std::string& keys) override { tmux("send-keys -t run -l " + shellQuoted(keys)); }
    std::string row(int number) override {
        const std::string line = std::to_string(number - 1);
        return outputOf("tmux -S " + shellQuoted(socket_) + " capture-pane -p -t run -S " + line + " -E " + line +
                        " 2>/dev/null");
    }
    bool cursorVisible() override {
        return outputOf("tmux -S " + shellQuoted(socket_) + " display -p -t run '#{cursor_flag}' 2>/dev/null")
            .starts_with("1");
    }
    std::string screenText() override {
        return outputOf("tmux -S " + shellQuoted(socket_) + " capture-pane -p -t run 2>/dev/null");
    }

private:
    void tmux(const std::string& arguments) {
        std::system(("tmux -S " + shellQuoted(socket_) + " " + arguments + " >/dev/null 2>&1").c_str());
    }
    std::string socket_;
};

using Clock = std::chrono::steady_clock;

// How soon the condition holds, or nothing within the timeout.
std::optional<std::chrono::milliseconds> timeUntil(KeyTerminal& terminal, const std::function<bool()>& condition,
                                                   std::chrono::milliseconds timeout, Clock::time_point from) {
    if (!terminal.waitFor(condition, timeout)) return std::nullopt;
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from);
}

// Holds still for the span, as a user between two keys, reading what the
// terminal shows meanwhile.
void pause(KeyTerminal& terminal, std::chrono::milliseconds span) { terminal.waitFor([] { return false; }, span); }

int countdownDigits(const std::string& row) {
    return static_cast<int>(std::count_if(row.begin(), row.end(), [](char c) { return std::isdigit(c) != 0; }));
}

// Keys typed at random moments of two countdowns and two disk prompts, each
// seen to take effect: the next digit of the countdown at once, or the
// prompt passed. A key sent at most 400 ms after a digit shows stands at
// least 600 ms before the second would end by itself, so an effect seen
// within 500 ms of sending is the key's. tools/bench.sh holds these waits
// against 200 ms.
void typeKeysAtRandomMoments(KeyTerminal& terminal, std::vector<long>& latencies) {
    std::mt19937 random(std::random_device{}());
    const auto countdownRow = [&terminal] { return terminal.row(21); };
    const auto keyTakesEffect = [&](const std::function<bool()>& effect) {
        const Clock::time_point sent = Clock::now();
        terminal.type("k");
        const auto latency = timeUntil(terminal, effect, 5s, sent);
        ASSERT_TRUE(latency.has_value()) << terminal.screenText();
        latencies.push_back(latency->count());
        EXPECT_LT(latency->count(), 500) << "key " << latencies.size() << "\n" << terminal.screenText();
    };
    for (const char* notice : {"Daily: first countdown", "Daily: first disk", "Daily: second countdown",
                               "Daily: second disk"}) {
        SCOPED_TRACE(notice);
        ASSERT_TRUE(timeUntil(
            terminal, [&] { return terminal.row(15).starts_with(notice); }, 60s, Clock::now()))
            << terminal.screenText();
        if (std::string(notice).find("disk") != std::string::npos) {
            ASSERT_TRUE(timeUntil(
                terminal,
                [&] { return terminal.row(19).find("Insert disk into drive a:") != std::string::npos; }, 10s,
                Clock::now()))
                << terminal.screenText();
            pause(terminal, std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 1500)(random)));
            keyTakesEffect([&] { return terminal.cursorVisible(); });
            continue;
        }
        ASSERT_TRUE(timeUntil(terminal, [&] { return countdownDigits(countdownRow()) == 1; }, 10s, Clock::now()))
            << terminal.screenText();
        for (int shown = 1; shown <= 9; ++shown) {
            pause(terminal, std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 400)(random)));
            keyTakesEffect([&] { return countdownDigits(countdownRow()) > shown; });
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

class KeysAtRandomMoments : public ::testing::TestWithParam<const char*> {};

TEST_P(KeysAtRandomMoments, EachKeyTakesEffectAtOnce) {
    TempDirectory home;
    DriveFolder floppy('a', std::string("keys-") + GetParam());
    writeFile((floppy.path() / "done.cmd").string(), "@echo disk job done\r\n");
    const std::string disk = "a:\\keys-" + std::string(GetParam()) + "\\done.cmd";
    writeFile("cadencer.cfg", entryLines("01-01-1994", " 1 ", "Daily: first countdown", "echo one") +
                                  entryLines("01-01-1994", " 1 ", "Daily: first disk", disk) +
                                  entryLines("01-01-1994", " 1 ", "Daily: second countdown", "echo three") +
                                  entryLines("01-01-1994", " 1 ", "Daily: second disk", disk));
    std::unique_ptr<KeyTerminal> terminal;
    if (std::string(GetParam()) == "tmux")
        terminal = std::make_unique<TmuxTerminal>(home.path());
    else
        terminal = std::make_unique<BareTerminal>(home.path());
    std::vector<long> latencies;
    typeKeysAtRandomMoments(*terminal, latencies);
    EXPECT_EQ(latencies.size(), 20u);
    std::string all;
    for (long latency : latencies) all += std::to_string(latency) + " ";
    RecordProperty("latencies_ms", all);
    std::printf("key latencies in ms: %s\n", all.c_str());
    ASSERT_TRUE(timeUntil(
        *terminal, [&] { return readFile("cadencer.cfg").find("01-01-1994") == std::string::npos; }, 30s,
        Clock::now()))
        << terminal->screenText();
}

INSTANTIATE_TEST_SUITE_P(WindowsRun, KeysAtRandomMoments, ::testing::Values("pty", "tmux"));

// Five keys typed at once reach Wine's console in one read; each is a press
// of its own, so the countdown takes five steps at once, not one. A step
// that waited out its second would take a second; these take well under one
// between them.
TEST(WindowsRun, EachKeyOfABurstIsAPressOfItsOwn) {
    TempDirectory home;
    writeFile("cadencer.cfg", entryLines("01-01-1994", " 1 ", "Daily: a burst of keys", "echo ran"));
    BareTerminal terminal(home.path());
    ASSERT_TRUE(timeUntil(terminal, [&] { return countdownDigits(terminal.row(21)) == 1; }, 60s, Clock::now()))
        << terminal.screenText();
    const Clock::time_point sent = Clock::now();
    terminal.type("xxxxx");
    const auto took = timeUntil(terminal, [&] { return countdownDigits(terminal.row(21)) >= 6; }, 10s, sent);
    ASSERT_TRUE(took.has_value()) << terminal.screenText();
    EXPECT_LT(took->count(), 900) << terminal.screenText();
    EXPECT_TRUE(terminal.waitFor([&] { return terminal.row(21).find(" 9 8 7 6 5 4") != std::string::npos; }, 1s))
        << terminal.screenText();
}

// A console that keeps its size of 120 by 30: what lies outside the 80x25
// screen is blank whenever a screen is drawn after a command, and at the end.
TEST(WindowsRun, ALargerConsoleShowsOnlyTheScreen) {
    TempDirectory home;
    for (int i = 0; i < 60; ++i) writeFile("file" + std::to_string(i) + ".txt", "x");
    writeFile("cadencer.cfg", entryLines("01-01-1994", " 1 ", "Daily: first listing", "dir /w") +
                                  entryLines("01-01-1994", " 1 ", "Daily: second listing", "dir /w"));
    PtyProgram::Options options = windowsRun(home.path());
    options.rows = 30;
    options.columns = 120;
    PtyProgram program(options);
    const auto onlyTheScreen = [](const VirtualTerminal& t) {
        for (int row = 1; row <= 30; ++row) {
            const std::string text = t.rowText(row);
            const std::size_t end = text.find_last_not_of(' ');
            if (end != std::string::npos && (row > 25 || end >= 80)) return false;
        }
        return true;
    };
    ASSERT_TRUE(program.waitForText("Daily: second listing", 60s)) << program.terminal().screenText();
    ASSERT_TRUE(program.waitUntil([](const VirtualTerminal& t) { return rowHolds(t, 21, " 9"); }, 10s))
        << program.terminal().screenText();
    EXPECT_TRUE(onlyTheScreen(program.terminal())) << program.terminal().screenText();
    EXPECT_EQ(program.terminal().rowText(7).substr(28, 14), "Cadencer v.2.0") << program.terminal().screenText();
    for (int row = 1; row <= 6; ++row) EXPECT_EQ(program.terminal().rowText(row), std::string(120, ' ')) << row;
    EXPECT_EQ(program.waitForExit(60s), 0) << program.terminal().screenText();
    EXPECT_TRUE(onlyTheScreen(program.terminal())) << program.terminal().screenText();
}

// A checklist that is a symbolic link is saved at its target; the link stays.
TEST(WindowsRun, AChecklistThatIsALinkIsSavedAtItsTarget) {
    TempDirectory home;
    fs::create_directories("kept");
    const std::string checklist = entryLines("01-01-1994", " 1 ", "Daily: through a link", "echo linked");
    writeFile("kept/target.cfg", checklist);
    fs::create_symlink("kept/target.cfg", "cadencer.cfg");
    PtyProgram program(windowsRun(home.path()));
    ASSERT_TRUE(program.waitForText("linked", 60s)) << program.terminal().screenText();
    EXPECT_EQ(program.waitForExit(30s), 0) << program.terminal().screenText();
    EXPECT_TRUE(fs::is_symlink("cadencer.cfg"));
    EXPECT_EQ(fs::read_symlink("cadencer.cfg"), "kept/target.cfg");
    EXPECT_EQ(readFile("kept/target.cfg"), entryLines(today(), " 1 ", "Daily: through a link", "echo linked"));
    EXPECT_EQ(directoryEntries("kept"), std::vector<std::string>{"target.cfg"});
}

// The failure screens of a checklist that cannot be used, each leaving
// the folder as it was.
TEST(WindowsRun, FailureScreens) {
    struct Case {
        const char* name;
        std::string checklist;  // none when empty
        const char* shown;
    };
    std::string eleven;
    for (int i = 0; i < 11; ++i) eleven += entryLines("01-01-1994", " 1 ", "Daily: one of eleven", "echo ran");
    const std::string entry = entryLines("01-01-1994", " 1 ", "Daily: a line short", "echo ran");
    const Case cases[] = {
        {"no checklist", "", "Unable to locate the configuration file"},
        {"five lines", entry.substr(0, entry.rfind("\"echo")), "Unable to determine the number of applications"},
        {"eleven entries", eleven, "Cadencer Loading Failure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory home;
        if (!c.checklist.empty()) writeFile("cadencer.cfg", c.checklist);
        PtyProgram program(windowsRun(home.path()));
        ASSERT_TRUE(program.waitForText(c.shown, 60s)) << program.terminal().screenText();
        EXPECT_EQ(endOfRun(program, 30s), 0) << program.terminal().screenText();
        // Where there is a checklist, the log beside it keeps the stopped run.
        if (!c.checklist.empty()) {
            EXPECT_EQ(readFile("cadencer.cfg"), c.checklist);
            EXPECT_EQ(directoryEntries("."), (std::vector<std::string>{"cadencer.cfg", "cadencer.log"}));
            const std::vector<LogRecord> records = readRecords(readFile("cadencer.log"));
            ASSERT_EQ(records.size(), 1u);
            EXPECT_TRUE(records[0].stopsRun);
        } else {
            EXPECT_EQ(directoryEntries("."), std::vector<std::string>{});
        }
    }
}

// What the console showed before the start is shown again after the end,
// with the run's message under it: here a line cmd.exe wrote into the
// console just before it started cadencer.exe.
TEST(WindowsRun, TheConsolesTextComesBackAfterTheRun) {
    TempDirectory home;
    std::string program = "Z:" + fs::absolute(environmentValue("CADENCER_WINDOWS_BINARY")).string();
    std::replace(program.begin(), program.end(), '/', '\\');
    PtyProgram::Options options = windowsRun(home.path());
    options.arguments = {environmentValue("CADENCER_WINE"), "cmd", "/c", "echo text from before the run& " + program};
    PtyProgram run(options);
    ASSERT_TRUE(run.waitForText("Unable to locate the configuration file", 60s)) << run.terminal().screenText();
    EXPECT_EQ(run.waitForExit(30s), 0) << run.terminal().screenText();
    EXPECT_TRUE(rowHolds(run.terminal(), 1, "text from before the run")) << run.terminal().screenText();
    // The screen's words from row 2 on, one a line, then nothing.
    EXPECT_TRUE(rowHolds(run.terminal(), 2, "cadencer: Cadencer Initialization Failure")) << run.terminal().screenText();
    EXPECT_TRUE(rowHolds(run.terminal(), 3, "cadencer: Unable to locate the configuration file: cadencer.cfg."))
        << run.terminal().screenText();
    int row = 4;
    while (row <= 25 && run.terminal().rowText(row).starts_with("cadencer: ")) ++row;
    for (; row <= 25; ++row) EXPECT_EQ(run.terminal().rowText(row).find_first_not_of(' '), std::string::npos) << row;
}

// A job that fails is named on standard error once the console is given
// back, so the line stays on the terminal after the run.
TEST(WindowsRun, AFailedJobIsNamedOnStandardErrorAfterTheRun) {
    TempDirectory home;
    writeFile("cadencer.cfg", entryLines("01-01-1994", " 1 ", "Fails", "exit 3"));
    PtyProgram program(windowsRun(home.path()));
    ASSERT_TRUE(program.waitForText("Fails", 60s)) << program.terminal().screenText();
    EXPECT_EQ(endOfRun(program, 60s), 0) << program.terminal().screenText();
    const std::string shown = program.terminal().screenText();
    const std::size_t line = shown.find("cadencer: entry 1 \"Fails\" exited with status 3 after ");
    ASSERT_NE(line, std::string::npos) << shown;
    EXPECT_NE(shown.find(" s; see cadencer.log", line), std::string::npos) << shown;
    EXPECT_EQ(readRecords(readFile("cadencer.log")).at(0).result, "exit 3");
}

// A read-only checklist (attrib +r) ends the run with error 75, the file
// as it was.
TEST(WindowsRun, AReadOnlyChecklistIsError75) {
    TempDirectory home;
    const std::string checklist = entryLines("01-01-1994", " 1 ", "Daily: read-only", "echo ran > ran.txt");
    writeFile("cadencer.cfg", checklist);
    const std::string attrib = "WINEDEBUG=-all '" + environmentValue("CADENCER_WINE") +
                               "' cmd /c attrib +r cadencer.cfg </dev/null >/dev/null 2>&1";
    ASSERT_EQ(std::system(attrib.c_str()), 0);
    ASSERT_EQ(fs::status("cadencer.cfg").permissions() & fs::perms::owner_write, fs::perms::none);
    PtyProgram program(windowsRun(home.path()));
    ASSERT_TRUE(program.waitForText("Unrecoverable error:  75", 60s)) << program.terminal().screenText();
    EXPECT_EQ(endOfRun(program, 30s), 0) << program.terminal().screenText();
    fs::permissions("cadencer.cfg", fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(readFile("cadencer.cfg"), checklist);
}

// A job on drive z: makes z: current; the end of the run comes back to
// drive c: and the starting folder there to save.
TEST(WindowsRun, AJobOnAnotherDriveAndBack) {
    DriveFolder home('c', "home-drives");
    TempDirectory elsewhere;
    writeFile("where.cmd", "@cd > where.txt\r\n");
    const std::string command = "z:" + std::string(elsewhere.path()) + "/where.cmd";
    std::string windowsCommand = command;
    std::replace(windowsCommand.begin(), windowsCommand.end(), '/', '\\');
    writeFile((home.path() / "cadencer.cfg").string(),
              entryLines("01-01-1994", " 1 ", "Daily: on drive z:", windowsCommand) +
                  entryLines("01-01-1994", " 1 ", "Daily: where it left", "cd > left.txt"));
    PtyProgram program(windowsRun(home.path().string()));
    EXPECT_EQ(program.waitForExit(60s), 0) << program.terminal().screenText();
    std::string zFolder = "Z:" + std::string(elsewhere.path());
    std::replace(zFolder.begin(), zFolder.end(), '/', '\\');
    EXPECT_EQ(readFile("where.txt"), zFolder + "\r\n");
    // The second job has no directory: it runs where the first left the run.
    EXPECT_EQ(readFile("left.txt"), zFolder + "\r\n");
    EXPECT_EQ(readFile((home.path() / "cadencer.cfg").string()),
              entryLines(today(), " 1 ", "Daily: on drive z:", windowsCommand) +
                  entryLines(today(), " 1 ", "Daily: where it left", "cd > left.txt"));
    EXPECT_EQ(directoryEntries(home.path().string()), (std::vector<std::string>{"cadencer.cfg", "cadencer.log"}));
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
        ASSERT_TRUE(program.waitUntil([](const VirtualTerminal& t) { return rowHolds(t, 21, " 9 8"); }, 30s))
            << program.terminal().screenText();
        program.type(c.keys);
        ASSERT_TRUE(program.waitForText(c.message, 10s)) << program.terminal().screenText();
        if (c.keyToLeave) {
            ASSERT_TRUE(program.waitForText("Hit any key to return to system", 10s));
            EXPECT_EQ(program.typeUntilExit("x", 20s), 0) << program.terminal().screenText();
        }
        EXPECT_EQ(endOfRun(program, 20s), 0) << program.terminal().screenText();
        EXPECT_EQ(readFile("cadencer.cfg"), checklist);
        EXPECT_FALSE(fileExists("ran.txt"));
    }
}


// cadencer.exe killed at moments around its save: the checklist is the old
// bytes or the new ones whole, and the next run clears away what the killed
// one left and saves. The moments are set from an unkilled run's: from when
// the last job shows it has started to when the checklist has changed.
TEST(WindowsRun, KilledAroundTheSaveTheChecklistIsOldOrNewWhole) {
    TempDirectory home;
    writeFile("slow.cmd", "@echo started> started.txt\r\n");
    std::string others;
    for (int entry = 2; entry <= 10; ++entry)
        others += entryLines(today(), " 30 ", "Monthly: not due " + std::to_string(entry), "echo never");
    const std::string oldBytes = entryLines("01-01-1994", " 1 ", "Daily: the last job", "slow.cmd") + others;
    const std::string newBytes = entryLines(today(), " 1 ", "Daily: the last job", "slow.cmd") + others;
    // Runs until the job has started, then until `end` says the run is to
    // be left; how long that took.
    const auto runUntil = [&](const std::function<bool(std::chrono::milliseconds)>& end) {
        std::filesystem::remove("started.txt");
        writeFile("cadencer.cfg", oldBytes);
        auto program = std::make_unique<PtyProgram>(windowsRun(home.path()));
        EXPECT_TRUE(program->waitUntil([](const VirtualTerminal&) { return fileExists("started.txt"); }, 90s))
            << program->terminal().screenText();
        const auto started = std::chrono::steady_clock::now();
        const auto since = [&] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        };
        EXPECT_TRUE(program->waitUntil([&](const VirtualTerminal&) { return end(since()); }, 30s));
        const std::chrono::milliseconds took = since();
        return std::pair{std::move(program), took};
    };

    auto [unkilled, saveAfter] = runUntil([&](std::chrono::milliseconds) { return readFile("cadencer.cfg") != oldBytes; });
    EXPECT_EQ(unkilled->waitForExit(30s), 0) << unkilled->terminal().screenText();
    ASSERT_EQ(readFile("cadencer.cfg"), newBytes);
    unkilled.reset();

    std::random_device seed;
    const unsigned seedValue = seed();
    SCOPED_TRACE("seed " + std::to_string(seedValue) + ", the save " + std::to_string(saveAfter.count()) +
                 " ms after the job started");
    std::mt19937 random(seedValue);
    std::uniform_int_distribution<long> around(std::max(0L, static_cast<long>(saveAfter.count()) - 200),
                                               static_cast<long>(saveAfter.count()) + 50);
    int kept = 0;
    int saved = 0;
    int cut = 0;
    for (int round = 0; round < 5; ++round) {
        const std::chrono::milliseconds killAt(around(random));
        SCOPED_TRACE("round " + std::to_string(round) + ", killed " + std::to_string(killAt.count()) + " ms after");
        auto [program, ignored] = runUntil([&](std::chrono::milliseconds since) { return since >= killAt; });
        program->signal(SIGKILL);
        program->waitForExit(30s);
        program.reset();
        const std::string bytes = readFile("cadencer.cfg");
        ASSERT_TRUE(bytes == oldBytes || bytes == newBytes) << bytes.size() << " bytes";
        (bytes == oldBytes ? kept : saved) += 1;
        if (fileExists(".cadencer.cfg.new")) ++cut;
    }
    std::printf("killed around the save: %d kept the old checklist, %d had the new one, %d left a new file beside it\n",
                kept, saved, cut);

    // The next run: nothing is due, the checklist is saved as it stands,
    // and nothing a killed run left stays beside it.
    writeFile("cadencer.cfg", newBytes);
    PtyProgram next(windowsRun(home.path()));
    EXPECT_EQ(next.waitForExit(60s), 0) << next.terminal().screenText();
    EXPECT_EQ(readFile("cadencer.cfg"), newBytes);
    EXPECT_EQ(directoryEntries("."), (std::vector<std::string>{"cadencer.cfg", "cadencer.log", "slow.cmd", "started.txt"}));
}

}  // namespace
}  // namespace cadencer
