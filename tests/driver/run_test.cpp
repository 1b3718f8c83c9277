/*
 * Drives whole runs of the program against a simulated host, with real files in a temporary
 * directory, then compares the checklist file, the screen and the command lines the host recorded.
 * A run shows its welcome for ten simulated seconds, loads the checklist, walks the entries with a
 * countdown for those that are due, restores the home directory and writes the checklist back.
 * Because the stamps reach the file in that last step, a run ended early by Esc, Break or an error
 * must leave the file as it was. The times of the simulated keys are chosen against this
 * timetable.
 */
#include "driver/run.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <new>
#include <stdexcept>

#include "checklist/checklist_entry.h"
#include "checklist/entry_io.h"
#include "checklist/field_writer.h"
#include "files/file_calls.h"
#include "launcher/banner.h"
#include "support/faulty_file_calls.h"
#include "support/screen_text.h"
#include "support/sim_host.h"
#include "support/temp_directory.h"

namespace cadencer {
namespace {

using namespace testing;
using namespace std::chrono_literals;

// Builds an entry with its texts at their fixed lengths, 10 for the date and 80 for the title and
// the command. The tests rely on this when they compare recorded command lines, which keep the
// full length, with the entry's command.
ChecklistEntry job(const std::string& lastRun, float interval, const std::string& title, const std::string& command) {
    ChecklistEntry entry;
    entry.lastRun = fixedText(lastRun, 10);
    entry.intervalDays = interval;
    entry.screenLines[0] = fixedText(title, 80);
    entry.command = fixedText(command, 80);
    return entry;
}

// Uses the program's own writer, so the result has the exact bytes that a run should leave when it
// saves these entries.
std::string fileOf(const std::vector<ChecklistEntry>& entries) {
    FieldWriter writer;
    for (const ChecklistEntry& entry : entries) writeEntry(writer, entry);
    return writer.bytes();
}

// The order of the members matters: the temporary directory has to be in place before home takes
// the current path. The status starts at -1, so a 0 can come only from a finished run.
struct Run : ::testing::Test {
    TempDirectory directory;
    SimHost host{WallClock{1994, 3, 15, 8, 0, 0, 0}};
    std::string home = std::filesystem::current_path().string();
    int status = -1;
    void run() { status = runCadencer(host, systemFileCalls()); }
    // The first line is the first two characters of the home path, which on DOS would be the
    // drive. Here a home of /tmp/x gives the lines "/t" and "cd /tmp/x".
    std::vector<std::string> restoreLines() const { return {home.substr(0, 2), "cd " + home}; }
};

TEST_F(Run, TheTypicalRunOfTwoEntries) {
    // The host's clock stands on 03-15-1994. The weekly entry was run 7 days ago with an interval
    // of 7 and is due; the monthly one was run 14 days ago with an interval of 30 and is not.
    const ChecklistEntry weekly = job("03-08-1994", 7, "Weekly check", "C:\\TOOLS\\CHECK.EXE");
    const ChecklistEntry monthly = job("03-01-1994", 30, "Monthly check", "C:\\TOOLS\\MONTH.EXE");
    writeFile("cadencer.cfg", fileOf({weekly, monthly}));
    run();
    EXPECT_EQ(status, 0);
    // The path of a command is turned into a drive line and a cd line before the command itself
    // runs, so one due entry accounts for three lines between the capture of the directory and the
    // two restore lines.
    std::vector<std::string> expected{"cd > temp.dat", "C:", "cd C:\\TOOLS", weekly.command};
    for (const std::string& line : restoreLines()) expected.push_back(line);
    EXPECT_EQ(host.commandLines, expected);
    EXPECT_EQ(host.interpreterLines, std::vector<std::string>{weekly.command});

    ChecklistEntry stamped = weekly;
    stamped.lastRun = "03-15-1994";
    EXPECT_EQ(readFile("cadencer.cfg"), fileOf({stamped, monthly}));
    EXPECT_EQ(directoryEntries("."), std::vector<std::string>{"cadencer.cfg"}) << "temp.dat is gone";

    for (int row = 1; row <= 25; ++row) EXPECT_EQ(host.shown().rowText(row), row80("")) << row;
    EXPECT_EQ(host.shown().colors(), (Colors{7, 0}));
    // Ten seconds of welcome, ten of countdown, two after the command.
    EXPECT_GT(host.now(), 21s);
    EXPECT_LT(host.now(), 22s);
}

TEST_F(Run, TheWelcomeScreenStaysWhileTheChecklistIsLoaded) {
    writeFile("cadencer.cfg", fileOf({job("03-01-1994", 30, "Monthly", "echo")}));
    std::string pausingRowAtCapture;
    // The screen is captured at the moment the program asks for its directory, which comes before
    // the checklist is read. The welcome text must still be there.
    host.beforeCommand = [&](const std::string& line) {
        if (line == "cd > temp.dat") pausingRowAtCapture = host.shown().rowText(24);
    };
    run();
    EXPECT_EQ(pausingRowAtCapture, at(30, "Pausing..........."));
}

TEST_F(Run, EscOnTheSecondDueEntryWritesNothingBack) {
    // Both entries are 14 days old with an interval of 7. The first command does run, but Esc ends
    // the run before the file is saved, so even its stamp is dropped.
    const std::string file = fileOf({job("03-01-1994", 7, "First", "echo first"),
                                     job("03-01-1994", 7, "Second", "echo second")});
    writeFile("cadencer.cfg", file);
    host.commandDuration = 1s;
    // Welcome 10 s, countdown about 10 s, the command 1 s and 2 s after it: the
    // second countdown runs from about 23 s on.
    host.keyAt(25s, escapeKey());
    run();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readFile("cadencer.cfg"), file);
    EXPECT_EQ(host.interpreterLines, std::vector<std::string>{fixedText("echo first", 80)});
    EXPECT_EQ(host.shown().rowText(23), at(21, "Termination of this Cadencer cycle."));
    EXPECT_EQ(host.shown().rowText(15), row80("Second"));
    EXPECT_EQ(host.commandLines.back(), fixedText("echo first", 80)) << "the home directory is not restored";
}

TEST_F(Run, ARunWithNothingDueRewritesTheFileAndNeverArmsTheTrap) {
    // These entries are written by hand, unpadded and with 7.0 for the interval, so a match with
    // fileOf below shows that the file was rewritten in the program's own form. The first entry is
    // one day old; the second has no date and is not run either.
    writeFile("cadencer.cfg",
              "03-14-1994\r\n7.0\r\nNot due yet\r\n\r\n\r\necho\r\n"
              "\r\n7\r\nNever run\r\n\r\n\r\necho never\r\n");
    // The trap is armed for due entries. Here none is due, so Esc must not end the run, and the
    // rewritten file proves that it went on.
    host.keyAt(12s, escapeKey());  // during the walk: an ordinary key
    run();
    EXPECT_EQ(status, 0);
    std::vector<std::string> expected{"cd > temp.dat"};
    for (const std::string& line : restoreLines()) expected.push_back(line);
    EXPECT_EQ(host.commandLines, expected);
    EXPECT_EQ(readFile("cadencer.cfg"), fileOf({job("03-14-1994", 7, "Not due yet", "echo"),
                                               job("", 7, "Never run", "echo never")}));
}

TEST_F(Run, TheChecklistIsWrittenInTheHomeDirectoryAfterACommandMovedAway) {
    std::filesystem::create_directory("jobs");
    writeFile("cadencer.cfg", fileOf({job("03-01-1994", 7, "Elsewhere", "jobs\\run")}));
    std::string directoryOfCommand;
    // Replacing the interpreter lets the test note the simulated directory at the moment the
    // command runs. The host tracks this directory apart from the real one of the test process,
    // which stays at home.
    host.interpreter = [&](const std::string&, const std::string&, Screen&) {
        directoryOfCommand = host.currentDirectory();
        return 0;
    };
    run();
    EXPECT_EQ(directoryOfCommand, home + "/jobs");
    EXPECT_EQ(host.currentDirectory(), home);
    EXPECT_EQ(std::filesystem::current_path().string(), home) << "the test's own directory never moves";
    EXPECT_EQ(readFile("cadencer.cfg").substr(0, 10), "03-15-1994");
    EXPECT_FALSE(fileExists("jobs/cadencer.cfg"));
}

TEST_F(Run, AnEmptyChecklistShowsError62OverTheWelcomeScreen) {
    writeFile("cadencer.cfg", "");
    run();
    EXPECT_EQ(status, 0);
    // The message follows the dots on row 24, and its line break scrolls.
    EXPECT_EQ(host.shown().rowText(23), at(30, "Pausing...........Unrecoverable error:  62 "));
    EXPECT_EQ(host.shown().rowText(1), welcomeBanner()[1]) << "the banner scrolled up one row";
    EXPECT_EQ(readFile("cadencer.cfg"), "");
}

TEST_F(Run, SevenLinesShowTheFormatFailureScreen) {
    // An entry takes six lines, so seven lines are one entry and one line over, and no whole
    // number of entries can be worked out.
    const std::string file = "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\n";
    writeFile("cadencer.cfg", file);
    run();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(host.shown().rowText(8), at(9, std::string(15, ' ') + "Cadencer Initialization Failure" + std::string(18, ' ')));
    EXPECT_EQ(host.shown().rowText(1), row80("")) << "nothing of the welcome screen remains";
    EXPECT_EQ(readFile("cadencer.cfg"), file);
}

TEST_F(Run, AMissingChecklistShowsTheMissingConfigurationScreen) {
    run();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(host.shown().rowText(10), at(9, "   Unable to locate the configuration file: cadencer.cfg.    "));
    EXPECT_EQ(directoryEntries("."), std::vector<std::string>{});
}

TEST_F(Run, AMonthBeyondTheTablesEndsTheRunAfterTheEntriesBefore) {
    // The first entry is 14 days old and runs. The second has month 13, which raises error 4 when
    // its turn comes, before the checklist is saved.
    const std::string file = fileOf({job("03-01-1994", 7, "Runs", "echo runs"), job("13-01-1996", 7, "Bad", "echo")});
    writeFile("cadencer.cfg", file);
    run();
    EXPECT_EQ(host.interpreterLines, std::vector<std::string>{fixedText("echo runs", 80)});
    EXPECT_NE(host.shown().rowText(1).find("Unrecoverable error:  4 "), std::string::npos)
        << "printed at the top of the cleared screen";
    EXPECT_EQ(readFile("cadencer.cfg"), file) << "the first entry's stamp is lost";
}

TEST_F(Run, BreakDuringTheWalkWritesNothingBack) {
    const std::string file = fileOf({job("03-01-1994", 7, "Due", "echo")});
    writeFile("cadencer.cfg", file);
    // Break falls in the countdown, which begins at about 10 seconds. The program then waits for a
    // key before it returns, and the x two seconds later is that key.
    host.keyAt(13s, breakKey());
    host.keyAt(15s, character('x'));
    run();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readFile("cadencer.cfg"), file);
    EXPECT_NE(host.shown().rowText(21).find("*Break*"), std::string::npos);
    EXPECT_EQ(host.shown().rowText(22), row80("Hit any key to return to system"));
}

TEST_F(Run, AReadOnlyChecklistIsReportedAtTheEndAndKept) {
    const std::string file = fileOf({job("03-01-1994", 7, "Due", "echo")});
    writeFile("cadencer.cfg", file);
    // The file can still be read, so the run goes through its welcome, its countdown and the
    // command; the trouble appears when the checklist is to be written back.
    std::filesystem::permissions("cadencer.cfg", std::filesystem::perms::owner_read);
    run();
    EXPECT_EQ(readFile("cadencer.cfg"), file);
    EXPECT_EQ(host.shown().rowText(1), row80("Unrecoverable error:  75 "));
}

TEST_F(Run, TheStartingDirectoryIsLockedForTheRun) {
    writeFile("cadencer.cfg", fileOf({job("03-01-1994", 30, "Not due", "echo")}));
    bool secondRunLocked = false;
    host.beforeCommand = [&](const std::string& line) {
        // This matches the restore line, since home is an absolute path, but not "cd > temp.dat".
        // The entry is not due, so no command adds a cd line of its own.
        if (line.starts_with("cd /")) {  // while restoring: the lock is held
            SimHost other;
            // The second run goes from start to end inside this callback, while the first has not
            // yet returned and still holds the lock. It has its own host, so its error 70 is
            // looked for on its own screen.
            runCadencer(other, systemFileCalls());
            secondRunLocked = other.shown().rowText(23).find("Unrecoverable error:  70 ") != std::string::npos;
        }
    };
    run();
    EXPECT_TRUE(secondRunLocked);
}

// This suite has its own name because the tests here use TEST, and GoogleTest does not allow TEST
// and TEST_F to share a suite name.
TEST(RunIn, TheChecklistIsSavedWhereItWasLoadedWhateverTheRestoreLinesDid) {
    // Start directories whose names do not come back whole through temp.dat,
    // or cannot be told at all; a job's directory holds a checklist of its own.
    const struct {
        std::string name;
        bool known;
    } cases[] = {
        {"ends in a blank ", true},   {"holds a\rCR", true},  {"holds a\nLF", true},
        {"holds a \x1a Ctrl-Z", true}, {"a comma, and a \"quote\"", true}, {"unknown", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory directory;
        std::filesystem::create_directories(c.name + "/jobs");
        std::filesystem::current_path(c.name);
        const std::string other = fileOf({job("01-01-1990", 1, "Other", "echo other")});
        // This second checklist lies where the job's command moves to. If the program saved by
        // bare name in whatever directory it ended up in, this file would be overwritten.
        writeFile("jobs/cadencer.cfg", other);
        const ChecklistEntry due = job("03-01-1994", 7, "Due", "jobs\\run");
        writeFile("cadencer.cfg", fileOf({due}));
        // The default clock of the host has to stand on 03-15-1994, because that date is the stamp
        // expected below.
        SimHost host;
        host.directoryKnown = c.known;
        std::string ranIn;
        host.interpreter = [&](const std::string&, const std::string&, Screen&) {
            ranIn = host.currentDirectory();
            return 0;
        };
        runCadencer(host, systemFileCalls());
        host.directoryKnown = true;
        // Where the directory is known, its last part must be jobs. Where it is not, the host
        // reports an empty name; the command has run all the same, as the stamp below shows.
        EXPECT_EQ(ranIn.empty() ? "" : std::filesystem::path(ranIn).filename().string(), c.known ? "jobs" : "");
        ChecklistEntry stamped = due;
        stamped.lastRun = "03-15-1994";
        EXPECT_EQ(readFile("cadencer.cfg"), fileOf({stamped}));
        EXPECT_EQ(readFile("jobs/cadencer.cfg"), other) << "another directory's checklist is left alone";
        EXPECT_EQ(directoryEntries("."), (std::vector<std::string>{"cadencer.cfg", "jobs"}));
        EXPECT_EQ(directoryEntries("jobs"), std::vector<std::string>{"cadencer.cfg"});
    }
}

TEST_F(Run, AFailureOfAnyKindEndsTheRunWithANumberedError) {
    const std::string file = fileOf({job("03-01-1994", 7, "Due", "echo")});
    const struct {
        const char* name;
        // Thrown from inside the interpreter, these exceptions reach the program in the middle of
        // its walk. They must not leave runCadencer, which still returns 0 and saves nothing.
        std::function<void()> fail;
        const char* shown;
    } cases[] = {
        {"out of memory", [] { throw std::bad_alloc(); }, "Unrecoverable error:  7 "},
        {"anything else", [] { throw std::logic_error("a fault of the program"); }, "Unrecoverable error:  51 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("cadencer.cfg", file);
        SimHost failing;
        failing.interpreter = [&](const std::string&, const std::string&, Screen&) -> int {
            c.fail();
            return 0;
        };
        EXPECT_EQ(runCadencer(failing, systemFileCalls()), 0);
        EXPECT_NE(screenText(failing.shown()).find(c.shown), std::string::npos) << screenText(failing.shown());
        EXPECT_EQ(readFile("cadencer.cfg"), file);
    }
}

TEST_F(Run, ASecondRunStartedMeanwhileMeetsTheLockBeforeTempDat) {
    // The second run starts between the first's "cd > temp.dat" and its
    // reading of temp.dat: it must not touch temp.dat at all.
    const ChecklistEntry due = job("03-01-1994", 7, "Due", "echo");
    writeFile("cadencer.cfg", fileOf({due}));
    FaultyFileCalls calls;
    SimHost second;
    bool started = false;
    // The hook starts the second run at the first file the first run opens for reading. The flag
    // is set before that run begins, so later openings pass straight through. The second run uses
    // the plain file calls and does not enter the hook.
    calls.beforeCall = [&](const std::string& call) {
        if (call != "openForReading" || started) return;
        started = true;
        runCadencer(second, systemFileCalls());
    };
    status = runCadencer(host, calls);
    ASSERT_TRUE(started);
    EXPECT_NE(screenText(second.shown()).find("Unrecoverable error:  70 "), std::string::npos)
        << screenText(second.shown());
    EXPECT_EQ(second.commandLines, std::vector<std::string>{}) << "not even its cd > temp.dat";
    ChecklistEntry stamped = due;
    stamped.lastRun = "03-15-1994";
    EXPECT_EQ(readFile("cadencer.cfg"), fileOf({stamped})) << screenText(host.shown());
}

TEST_F(Run, WhereTheLockCannotBeTakenTheRunGoesOnWithoutIt) {
    const ChecklistEntry due = job("03-01-1994", 7, "Due", "echo");
    ChecklistEntry stamped = due;
    stamped.lastRun = "03-15-1994";
    for (int errnoValue : {ENOLCK, EACCES, EIO}) {
        SCOPED_TRACE(errnoValue);
        // The due entry is written again for each error number. The file left by the case before
        // is already stamped and would match without any run at all.
        writeFile("cadencer.cfg", fileOf({due}));
        FaultyFileCalls calls;
        calls.failNamed = "lockDirectory";
        calls.failErrno = errnoValue;
        SimHost unlocked;
        runCadencer(unlocked, calls);
        EXPECT_EQ(readFile("cadencer.cfg"), fileOf({stamped})) << screenText(unlocked.shown());
    }
}

TEST(RunIn, ADirectoryTheUserMayNotListStillRuns) {
    TempDirectory directory;
    // The mode 0333 set below allows entering the directory and making files in it but not listing
    // it, so the program has to reach its checklist by name.
    std::filesystem::create_directory("unlisted");
    const ChecklistEntry due = job("03-01-1994", 7, "Due", "echo");
    writeFile("unlisted/cadencer.cfg", fileOf({due}));
    ::chmod("unlisted/cadencer.cfg", 0666);
    ::chmod("unlisted", 0333);
    ::chmod(directory.path().c_str(), 0711);  // so that an ordinary user can reach it
    // A child process takes the change of user and of directory, neither of which the test process
    // could easily undo. The group is given up before the user, as that is not permitted
    // afterwards. The child leaves through _exit, so it runs none of the parent's cleanup, and its
    // exit code tells what happened: 0 for a stamped file, 1 for none, 2 and 3 for a failed setup.
    const pid_t child = ::fork();
    if (child == 0) {
        // As an ordinary user: root may read any directory.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        if (::chdir("unlisted") != 0) ::_exit(3);
        SimHost host;
        runCadencer(host, systemFileCalls());
        ::_exit(readFile("cadencer.cfg").substr(0, 10) == "03-15-1994" ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::chmod("unlisted", 0755);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the run was stamped";
}

TEST(RunIn, AStartDirectoryDeeperThanOnePathTheSystemTakesIsStillItsHome) {
    // Made and removed a level at a time: no call takes its whole path.
    TempDirectory directory;
    const std::string level(200, 'd');
    // A level adds 200 characters and a slash, so 25 levels make 5025, well past the 4096 that
    // Linux takes in one path.
    constexpr int depth = 25;
    for (int made = 0; made < depth; ++made) {
        ASSERT_EQ(::mkdir(level.c_str(), 0755), 0);
        ASSERT_EQ(::chdir(level.c_str()), 0);
    }
    ASSERT_GT(std::filesystem::current_path().string().size(), 4096u);
    const ChecklistEntry due = job("03-01-1994", 7, "Due", "echo");
    writeFile("cadencer.cfg", fileOf({due}));
    SimHost host{WallClock{1994, 3, 15, 8, 0, 0, 0}};
    runCadencer(host, systemFileCalls());
    // The results are read while the process is still in the deepest directory, where their short
    // names work, and are compared after the levels are gone. The checklist has to be deleted
    // first, because rmdir takes only empty directories.
    const std::string kept = readFile("cadencer.cfg");
    const std::vector<std::string> left = directoryEntries(".");
    std::remove("cadencer.cfg");
    for (int removed = 0; removed < depth; ++removed) {
        ASSERT_EQ(::chdir(".."), 0);
        ASSERT_EQ(::rmdir(level.c_str()), 0);
    }
    ChecklistEntry stamped = due;
    stamped.lastRun = "03-15-1994";
    EXPECT_EQ(kept, fileOf({stamped})) << screenText(host.shown());
    EXPECT_EQ(left, std::vector<std::string>{"cadencer.cfg"});
}

TEST_F(Run, NewFilesLeftByAKilledRunAreRemovedAtTheStart) {
    const std::string file = fileOf({job("03-01-1994", 7, "Due", "echo")});
    writeFile("cadencer.cfg", file);
    // Both names stand for a write that was cut short. Since Esc at 12 seconds keeps this run from
    // saving, their absence at the end cannot be the result of a new save that replaced them.
    writeFile(".cadencer.cfg.new", "half a checklist");
    writeFile(".temp.dat.new", "/half/a/dire");
    host.keyAt(12s, escapeKey());  // the run ends early, writing nothing
    run();
    EXPECT_EQ(host.shown().rowText(23), at(21, "Termination of this Cadencer cycle."));
    EXPECT_EQ(readFile("cadencer.cfg"), file);
    EXPECT_EQ(directoryEntries("."), std::vector<std::string>{"cadencer.cfg"});
}

}  // namespace
}  // namespace cadencer
