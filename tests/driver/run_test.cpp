/*
 * Drives whole runs through runCadencer on a simulated host with real files, then compares what is
 * left: the checklist's bytes, the directory entries, the command lines, the screen and the lines
 * reported after the end. Checklists, keys, hooks and failing file calls have to be set up
 * beforehand, because a run goes from start to end inside one call. Fixture tests mostly use
 * run(), which leaves its results in status and host; tests that need failing calls or a second
 * run call runCadencer themselves. The simulated day is the 15th of March, the date stamped on
 * entries that ran, and due dates count from it.
 */
#include "driver/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <new>
#include <stdexcept>

#include "driver/run_fixture.h"
#include "launcher/banner.h"
#include "support/faulty_file_calls.h"
#include "support/screen_text.h"
#include "support/sim_host.h"
#include "support/temp_directory.h"
#include "text/field_writer.h"

namespace cadencer {
namespace {

using namespace testing;
using namespace std::chrono_literals;

// The weekly entry sits exactly on the limit: last run on the 8th plus 7 days is the 15th, today,
// so it is due. The monthly one is not: the 1st plus 30 days is the 31st.
TEST_F(Run, TheTypicalRunOfTwoEntries) {
    const ChecklistEntry weekly = job("03-08-1994", 7, "Weekly check", "C:\\TOOLS\\CHECK.EXE");
    const ChecklistEntry monthly = job("03-01-1994", 30, "Monthly check", "C:\\TOOLS\\MONTH.EXE");
    writeFile("cadencer.cfg", fileOf({weekly, monthly}));
    run();
    EXPECT_EQ(status, 0);
    // The order matters: the current directory is saved to temp.dat first, then the drive and the
    // directory taken from the command's own path are selected, then the job runs, and the restore
    // lines bring the host back home.
    std::vector<std::string> expected{"cd > temp.dat", "C:", "cd C:\\TOOLS", weekly.command};
    for (const std::string& line : restoreLines()) expected.push_back(line);
    EXPECT_EQ(host.commandLines, expected);
    // Directory changes are command lines too, but they do not reach the interpreter; the job
    // alone does. Tests that ask whether a job ran therefore look at interpreterLines, not at
    // commandLines.
    EXPECT_EQ(host.interpreterLines, std::vector<std::string>{weekly.command});

    ChecklistEntry stamped = weekly;
    stamped.lastRun = "03-15-1994";
    // The date of the entry that ran is the one thing that changes; the entry that was not due is
    // written back as it was.
    EXPECT_EQ(readFile("cadencer.cfg"), fileOf({stamped, monthly}));
    EXPECT_EQ(directoryEntries("."), leftByARun({"cadencer.cfg", "cadencer.log"}))
        << "temp.dat is gone";

    for (int row = 1; row <= 25; ++row) EXPECT_EQ(host.shown().rowText(row), row80("")) << row;
    EXPECT_EQ(host.shown().colors(), (Colors{7, 0}));
    // Ten seconds of welcome, ten of countdown, two after the command.
    EXPECT_GT(host.now(), 21s);
    // The three waits add up to 22 s, yet the total has to stay just under that, so the bounds
    // allow for a wait that ends a little early but not for one left out.
    EXPECT_LT(host.now(), 22s);
}

TEST_F(Run, TheWelcomeScreenStaysWhileTheChecklistIsLoaded) {
    writeFile("cadencer.cfg", fileOf({job("03-01-1994", 30, "Monthly", "echo")}));
    std::string pausingRowAtCapture;
    // The hook sees each line before it is carried out, so the row is captured while the checklist
    // is still unread. After the run it would be too late, since the screen has been cleared by
    // then.
    host.beforeCommand = [&](const std::string& line) {
        if (line == "cd > temp.dat") pausingRowAtCapture = host.shown().rowText(24);
    };
    run();
    EXPECT_EQ(pausingRowAtCapture, at(30, "Pausing..........."));
}

// Both entries are due, as the 1st plus 7 days is the 8th. The stamps are written in one go after
// the walk, so leaving during the second countdown also loses the stamp of the first entry,
// although its job has run.
TEST_F(Run, EscOnTheSecondDueEntryWritesNothingBack) {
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
    // Commands are held as fields of 80 characters, so the interpreter gets the text padded with
    // blanks, and a comparison with the bare text would fail.
    EXPECT_EQ(host.interpreterLines, std::vector<std::string>{fixedText("echo first", 80)});
    EXPECT_EQ(host.shown().rowText(23), at(21, "Termination of this Cadencer cycle."));
    EXPECT_EQ(host.shown().rowText(15), row80("Second"));
    // With the job as the last command line, none of the restore lines was issued after Esc.
    EXPECT_EQ(host.commandLines.back(), fixedText("echo first", 80)) << "the home directory is not restored";
}

TEST_F(Run, ARunWithNothingDueRewritesTheFileAndNeverArmsTheTrap) {
    // An entry takes six lines: last date, interval, title, two lines that are empty here, and the
    // command. The intervals 7.0 and 7 must come back in one and the same spelling, so at least
    // one line has to change, which shows that the file really was rewritten.
    writeFile("cadencer.cfg",
              "03-14-1994\r\n7.0\r\nNot due yet\r\n\r\n\r\necho\r\n"
              "\r\n7\r\nNever run\r\n\r\n\r\necho never\r\n");
    host.keyAt(12s, escapeKey());  // during the walk: an ordinary key
    run();
    EXPECT_EQ(status, 0);
    // The directory is saved and restored even though no job ran; there are no drive or directory
    // lines between the two, since these belong to an entry that is due.
    std::vector<std::string> expected{"cd > temp.dat"};
    for (const std::string& line : restoreLines()) expected.push_back(line);
    EXPECT_EQ(host.commandLines, expected);
    EXPECT_EQ(readFile("cadencer.cfg"), fileOf({job("03-14-1994", 7, "Not due yet", "echo"),
                                               job("", 7, "Never run", "echo never")}));
}

// Notepad saves "UTF-8 with BOM": the mark is no part of the first date, so
// the entry is not due, and the rewrite writes no mark.
TEST_F(Run, AByteOrderMarkAtTheStartIsNoPartOfTheFirstDateAndIsNotWrittenBack) {
    // The two bytes C3 A9 are one accented letter in UTF-8. They have to come back unchanged, so
    // dropping the mark at the start must not touch other bytes above 7F.
    const std::string entries = fileOf({job("03-14-1994", 7, "Caf\xC3\xA9: not due yet", "echo first"),
                                        job("03-01-1994", 7, "Due", "echo second")});
    writeFile("cadencer.cfg", "\xEF\xBB\xBF" + entries);
    run();
    EXPECT_EQ(status, 0);
    // Built with an empty date and title because just its command field is wanted, in the padded
    // form the interpreter receives.
    EXPECT_EQ(host.interpreterLines, std::vector<std::string>{job("", 7, "", "echo second").command});
    EXPECT_EQ(readFile("cadencer.cfg"), fileOf({job("03-14-1994", 7, "Caf\xC3\xA9: not due yet", "echo first"),
                                               job("03-15-1994", 7, "Due", "echo second")}));
}

TEST_F(Run, TheChecklistIsWrittenInTheHomeDirectoryAfterACommandMovedAway) {
    std::filesystem::create_directory("jobs");
    // The backslash path makes the run change into jobs before the command. A checklist saved
    // relative to the host's directory at that moment would end up there instead of at home.
    writeFile("cadencer.cfg", fileOf({job("03-01-1994", 7, "Elsewhere", "jobs\\run")}));
    std::string directoryOfCommand;
    host.interpreter = [&](const std::string&, const std::string&, Screen&) {
        directoryOfCommand = host.currentDirectory();
        return 0;
    };
    run();
    EXPECT_EQ(directoryOfCommand, pathInside(home, "jobs"));
    EXPECT_EQ(host.currentDirectory(), home);
    // The host keeps a current directory of its own, apart from the process's. The file names in
    // these checks are relative to the process's directory, so they would look in the wrong place
    // if a run moved it.
    EXPECT_EQ(std::filesystem::current_path().string(), home) << "the test's own directory never moves";
    EXPECT_EQ(readFile("cadencer.cfg").substr(0, 10), "03-15-1994");
    EXPECT_FALSE(fileExists("jobs/cadencer.cfg"));
}

// An empty file is not a missing one: it is opened, and reading the first entry fails with error
// 62. The status is still 0, and the file is not filled with anything.
TEST_F(Run, AnEmptyChecklistShowsError62OverTheWelcomeScreen) {
    writeFile("cadencer.cfg", "");
    run();
    EXPECT_EQ(status, 0);
    // The message follows the dots on row 24, and its line break scrolls.
    EXPECT_EQ(host.shown().rowText(23), at(30, "Pausing...........Unrecoverable error:  62 "));
    // The array counts from 0 and the screen from 1, so index 1 is the banner's second row.
    // Finding it on row 1 means a scroll of exactly one row.
    EXPECT_EQ(host.shown().rowText(1), welcomeBanner()[1]) << "the banner scrolled up one row";
    EXPECT_EQ(readFile("cadencer.cfg"), "");
}

TEST_F(Run, SevenLinesShowTheFormatFailureScreen) {
    // Seven lines are one entry of six and one line over, and the letters are neither dates nor
    // intervals. The file has to survive byte for byte, since a rewrite would destroy what the
    // user still has to repair.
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
    // With an empty list here, neither a checklist nor a cadencer.log may have been made, unlike
    // after runs that got as far as an entry.
    EXPECT_EQ(directoryEntries("."), leftByARun({}));
}

// The bad month is met when the walk reaches its entry, not while the file is loaded: the job
// before it has already run. Because the file is written after the walk, the error also costs that
// job its stamp.
TEST_F(Run, AMonthBeyondTheTablesEndsTheRunAfterTheEntriesBefore) {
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
    // The welcome lasts 10 s, so 13 s is 3 s into the countdown of the first entry.
    host.keyAt(13s, breakKey());
    // Answers the prompt on row 22, which waits for a key before the run can end.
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
    // The permission goes before the run starts, yet the job still runs and the refusal comes with
    // the save. Obstacles such as a full disk or a left-over directory stop the run before its
    // first job instead.
    std::filesystem::permissions("cadencer.cfg", std::filesystem::perms::owner_read);
    run();
    EXPECT_EQ(host.interpreterLines, std::vector<std::string>{fixedText("echo", 80)})
        << "refused at the end, after the job";
    EXPECT_EQ(readFile("cadencer.cfg"), file);
    EXPECT_EQ(host.shown().rowText(1), row80("Unrecoverable error:  75 "));
    // The screen has room for the number alone; the file, the home directory and the reason go to
    // the lines reported after the end. The two forms also differ in spacing: two blanks before
    // the number on the screen, one here.
    EXPECT_EQ(host.reportedAfterEnd,
              std::vector<std::string>{"cadencer: Unrecoverable error: 75: could not write cadencer.cfg in " + home +
                                       ": it is read-only"});
}

TEST_F(Run, TheStartingDirectoryIsLockedForTheRun) {
    writeFile("cadencer.cfg", fileOf({job("03-01-1994", 30, "Not due", "echo")}));
    bool secondRunLocked = false;
    // Nothing is due here (the 1st plus 30 days is the 31st), so the restore lines are the last
    // commands of the run. Starting the second run from one of them shows that the lock is kept up
    // to that point, not just while jobs run.
    host.beforeCommand = [&](const std::string& line) {
        if (line == "cd " + home) {  // while restoring: the lock is held
            // A host of its own keeps the second run's screen and hooks apart from the first's.
            // Without that, this hook would also fire for the second run's lines.
            SimHost other;
            runCadencer(other, systemFileCalls());
            secondRunLocked = other.shown().rowText(23).find("Unrecoverable error:  70 ") != std::string::npos;
        }
    };
    run();
    EXPECT_TRUE(secondRunLocked);
}

// Does without the fixture because each case needs a start directory with a name of its own. The
// save has to go to the directory the checklist was loaded from, whatever directory the host is in
// by then.
TEST(RunIn, TheChecklistIsSavedWhereItWasLoadedWhateverTheRestoreLinesDid) {
    // Start directories whose names do not come back whole through temp.dat,
    // or cannot be told at all; a job's directory holds a checklist of its own.
    const struct {
        std::string name;
        // False makes the host unable to tell its current directory, so the job's directory is
        // then expected to be empty.
        bool known;
    } cases[] = {
        {"ends in a blank ", true},   {"holds a\rCR", true},  {"holds a\nLF", true},
        {"holds a \x1a Ctrl-Z", true}, {"a comma, and a \"quote\"", true}, {"unknown", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory directory;
        std::error_code made;
        // The error_code form returns false instead of throwing when the system refuses such a
        // name, so the case is skipped and the others still run.
        if (!std::filesystem::create_directories(c.name + "/jobs", made)) {
            std::printf("skipped \"%s\": the system takes no such name\n", c.name.c_str());
            continue;
        }
        std::filesystem::current_path(c.name);
        const std::string other = fileOf({job("01-01-1990", 1, "Other", "echo other")});
        // A decoy: a save that followed the job into its directory would overwrite this checklist,
        // and the comparison below would show it.
        writeFile("jobs/cadencer.cfg", other);
        const ChecklistEntry due = job("03-01-1994", 7, "Due", "jobs\\run");
        writeFile("cadencer.cfg", fileOf({due}));
        SimHost host;
        host.directoryKnown = c.known;
        std::string ranIn;
        host.interpreter = [&](const std::string&, const std::string&, Screen&) {
            ranIn = host.currentDirectory();
            return 0;
        };
        runCadencer(host, systemFileCalls());
        host.directoryKnown = true;
        // The last path component is enough to tell where the job ran. In the unknown case both
        // sides are empty, although the job did run, as the stamp below shows.
        EXPECT_EQ(ranIn.empty() ? "" : std::filesystem::path(ranIn).filename().string(), c.known ? "jobs" : "");
        ChecklistEntry stamped = due;
        stamped.lastRun = "03-15-1994";
        EXPECT_EQ(readFile("cadencer.cfg"), fileOf({stamped}));
        EXPECT_EQ(readFile("jobs/cadencer.cfg"), other) << "another directory's checklist is left alone";
        EXPECT_EQ(directoryEntries("."), leftByARun({"cadencer.cfg", "cadencer.log", "jobs"}));
        EXPECT_EQ(directoryEntries("jobs"), std::vector<std::string>{"cadencer.cfg"});
    }
}

// An exception that reaches the end of the run becomes a numbered error on the screen: 7 for
// bad_alloc, 51 for one with no number of its own. The call still returns 0, and the checklist
// keeps its old bytes.
TEST_F(Run, AFailureOfAnyKindEndsTheRunWithANumberedError) {
    const std::string file = fileOf({job("03-01-1994", 7, "Due", "echo")});
    const struct {
        const char* name;
        std::function<void()> fail;
        const char* shown;
    } cases[] = {
        {"out of memory", [] { throw std::bad_alloc(); }, "Unrecoverable error:  7 "},
        {"anything else", [] { throw std::logic_error("a fault of the program"); }, "Unrecoverable error:  51 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, so that no case depends on what the run before it left.
        writeFile("cadencer.cfg", file);
        SimHost failing;
        failing.interpreter = [&](const std::string&, const std::string&, Screen&) -> int {
            c.fail();
            // Not reached, since both cases throw; it gives the lambda the int it is declared to
            // return.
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
    calls.beforeCall = [&](const std::string& call) {
        // Later readings pass through this hook as well; the flag keeps them from starting the
        // second run again.
        if (call != "openForReading" || started) return;
        started = true;
        // The second run gets the plain file calls, so its own readings do not come back into this
        // hook.
        runCadencer(second, systemFileCalls());
    };
    status = runCadencer(host, calls);
    // Had the hook not fired, the second host would have no command lines either, and the check
    // for that below would pass without having tested anything.
    ASSERT_TRUE(started);
    EXPECT_NE(screenText(second.shown()).find("Unrecoverable error:  70 "), std::string::npos)
        << screenText(second.shown());
    EXPECT_EQ(second.commandLines, std::vector<std::string>{}) << "not even its cd > temp.dat";
    ChecklistEntry stamped = due;
    stamped.lastRun = "03-15-1994";
    EXPECT_EQ(readFile("cadencer.cfg"), fileOf({stamped})) << screenText(host.shown());
}

TEST_F(Run, OnlyAFileSystemWithoutLocksLetsTheRunGoOnUnlockedAndItSaysSoForASecond) {
    const ChecklistEntry due = job("03-01-1994", 7, "Due", "echo");
    ChecklistEntry stamped = due;
    stamped.lastRun = "03-15-1994";
    const std::string said = row80("No file locks on this file system: a second run here would not be kept out.");
    // These three values mean that locking itself is not offered here, so the run goes on with a
    // notice. Other values mean that the lock could not be obtained, and they end the run before
    // its first command.
    for (int errnoValue : {ENOLCK, ENOSYS, EOPNOTSUPP}) {
        SCOPED_TRACE(errnoValue);
        writeFile("cadencer.cfg", fileOf({due}));
        FaultyFileCalls calls;
        calls.failNamed = "lockDirectory";
        calls.failErrno = errnoValue;
        SimHost unlocked;
        Instant shownAt = never;
        Instant goneAt = never;
        unlocked.onPresent = [&](const Screen& screen, Instant now) {
            // The order of the two tests gives one interval: shownAt takes the first frame with
            // the notice, goneAt the first frame after it without. One frame cannot set both, as
            // row 25 either holds the text or does not.
            if (shownAt == never && screen.rowText(25) == said) shownAt = now;
            if (shownAt != never && goneAt == never && screen.rowText(25) != said) goneAt = now;
        };
        runCadencer(unlocked, calls);
        EXPECT_EQ(readFile("cadencer.cfg"), fileOf({stamped})) << screenText(unlocked.shown());
        ASSERT_NE(goneAt, never) << "shown on row 25, then gone";
        // The notice stays for about one second of the host's time; a tenth either way allows for
        // the spacing of the frames.
        EXPECT_GE(goneAt - shownAt, 900ms);
        EXPECT_LE(goneAt - shownAt, 1100ms);
    }
}

// Without locks a second run can start while the first runs a job: the
// first run's new checklist, made before its first job, keeps the second
// out, and is never removed by it.
TEST_F(Run, ASecondRunWithoutLocksMeetsTheFirstRunsNewChecklistAndRunsNoJob) {
    const ChecklistEntry due = job("03-01-1994", 7, "Due", "echo");
    writeFile("cadencer.cfg", fileOf({due}));
    // Both runs need it: if just one of them lost its lock, the test would no longer be about two
    // runs that cannot see each other's lock.
    auto withoutLocks = [](FaultyFileCalls& calls) {
        calls.failNamed = "lockDirectory";
        calls.failErrno = ENOLCK;
    };
    FaultyFileCalls first;
    withoutLocks(first);
    FaultyFileCalls secondCalls;
    withoutLocks(secondCalls);
    SimHost second;
    bool started = false;
    host.interpreter = [&](const std::string&, const std::string& line, Screen&) -> int {
        // The line arrives padded to 80 characters, so its start is compared. The second run
        // begins inside the first run's job, when the new checklist has already been made and not
        // yet renamed.
        if (line.starts_with("echo") && !started) {
            started = true;
            runCadencer(second, secondCalls);
        }
        return 0;
    };
    runCadencer(host, first);
    ASSERT_TRUE(started);
    EXPECT_NE(screenText(second.shown()).find("Unrecoverable error:  70 "), std::string::npos)
        << screenText(second.shown());
    EXPECT_EQ(second.interpreterLines, std::vector<std::string>{}) << "no job ran";
    // Without locks the second run cannot tell a live run's file from one left by a killed run, so
    // it stops and leaves the removal to the user. With the lock held, such files are removed at
    // the start.
    EXPECT_EQ(second.reportedAfterEnd,
              std::vector<std::string>{"cadencer: Unrecoverable error: 70: could not write cadencer.cfg in " + home +
                                       ": .cadencer.cfg.new is there, and without file locks it may be another "
                                       "run's; remove it if none runs"});
    ChecklistEntry stamped = due;
    stamped.lastRun = "03-15-1994";
    EXPECT_EQ(readFile("cadencer.cfg"), fileOf({stamped})) << screenText(host.shown());
    // The first run's save renamed the new file over the old checklist, so the name is free again.
    EXPECT_FALSE(fileExists(".cadencer.cfg.new"));
}

// The rename is done, but a crash may yet undo it: said after the end,
// and the run is no failure.
TEST_F(Run, ADirectoryThatCannotBeFlushedAfterTheSaveIsSaid) {
    const ChecklistEntry due = job("03-01-1994", 7, "Due", "echo");
    writeFile("cadencer.cfg", fileOf({due}));
    FaultyFileCalls calls;
    calls.failDirectoryFlushes(EIO);
    runCadencer(host, calls);
    ChecklistEntry stamped = due;
    stamped.lastRun = "03-15-1994";
    EXPECT_EQ(readFile("cadencer.cfg"), fileOf({stamped}));
    // The stamp is in the file, so the screen shows no error; the warning appears in the lines
    // reported after the end.
    EXPECT_EQ(screenText(host.shown()).find("Unrecoverable"), std::string::npos) << screenText(host.shown());
    EXPECT_EQ(host.reportedAfterEnd,
              std::vector<std::string>{"cadencer: cadencer.cfg is saved, but its directory could not be flushed to "
                                       "disk (Input/output error), so a crash may yet bring back the old one"});
}

TEST_F(Run, ALockThatFailsForAnyOtherReasonLetsNoJobRun) {
    const std::string file = fileOf({job("03-01-1994", 7, "Due", "echo")});
    const struct {
        int errnoValue;
        int number;
        const char* reason;
    } cases[] = {{EIO, 57, "Input/output error"}, {EACCES, 75, "Permission denied"}, {EROFS, 75, "Read-only file system"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.errnoValue);
        writeFile("cadencer.cfg", file);
        FaultyFileCalls calls;
        calls.failNamed = "lockDirectory";
        calls.failErrno = c.errnoValue;
        SimHost failing;
        runCadencer(failing, calls);
        // The lock comes before the first command, so a run that is refused it leaves temp.dat
        // alone, which may belong to another run.
        EXPECT_EQ(failing.commandLines, std::vector<std::string>{}) << "not even its cd > temp.dat";
        const std::string shown = "Unrecoverable error:  " + std::to_string(c.number) + " ";
        EXPECT_NE(screenText(failing.shown()).find(shown), std::string::npos) << screenText(failing.shown());
        EXPECT_EQ(failing.reportedAfterEnd,
                  std::vector<std::string>{"cadencer: Unrecoverable error: " + std::to_string(c.number) +
                                           ": could not lock the directory in " + home + ": " + c.reason});
        EXPECT_EQ(readFile("cadencer.cfg"), file);
    }
}

// A job whose stamp cannot be saved would run again the next time, so these obstacles have to be
// found before the first job. The number follows the cause: 75 for a directory in the way, 61 for
// a full disk.
TEST_F(Run, WhatWouldMakeTheSaveFailEndsTheRunBeforeTheFirstJob) {
    const std::string file = fileOf({job("03-01-1994", 7, "Due", "echo")});
    const struct {
        const char* name;
        std::function<void(FaultyFileCalls&)> prepare;
        const char* shown;
        std::string reported;
    } cases[] = {
        {"a left-over new checklist that is a directory",
         [](FaultyFileCalls&) { std::filesystem::create_directory(".cadencer.cfg.new"); }, "Unrecoverable error:  75 ",
         "Unrecoverable error: 75: could not remove the left-over .cadencer.cfg.new in " + home + isADirectory},
        {"a left-over new temp.dat that is a directory",
         [](FaultyFileCalls&) { std::filesystem::create_directory(".temp.dat.new"); }, "Unrecoverable error:  75 ",
         "Unrecoverable error: 75: could not remove the left-over .temp.dat.new in " + home + isADirectory},
        {"no room for the new checklist",
         [](FaultyFileCalls& calls) {
             // The first new file is temp.dat's; the second is the checklist's.
             calls.beforeCall = [&calls, made = 0](const std::string& call) mutable {
                 // The hook runs before the call is carried out, so naming createNew at the second
                 // one makes that very call fail. The counter lives in the closure, and && makes
                 // it count just the createNew calls: temp.dat's gives 1 and passes, the
                 // checklist's gives 2.
                 if (call == "createNew" && ++made == 2) calls.failNamed = "createNew";
             };
             calls.failErrno = ENOSPC;
         },
         "Unrecoverable error:  61 ",
         "Unrecoverable error: 61: could not write cadencer.cfg in " + home + ": No space left on device"},
        {"no room on the disk for the rewrite",
         [](FaultyFileCalls& calls) {
             // Here the new checklist can be created but its space cannot be set aside, so the
             // full disk shows before a job runs and not in the middle of the rewrite.
             calls.failNamed = "reserve";
             calls.failErrno = ENOSPC;
         },
         "Unrecoverable error:  61 ",
         "Unrecoverable error: 61: could not make room for the rewrite of cadencer.cfg in " + home +
             ": No space left on device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("cadencer.cfg", file);
        FaultyFileCalls calls;
        c.prepare(calls);
        SimHost failing;
        runCadencer(failing, calls);
        // The command lines are not compared, because the run may already have issued its cd >
        // temp.dat when it meets the obstacle.
        EXPECT_EQ(failing.interpreterLines, std::vector<std::string>{}) << "no job ran";
        EXPECT_NE(screenText(failing.shown()).find(c.shown), std::string::npos) << screenText(failing.shown());
        EXPECT_EQ(failing.reportedAfterEnd, std::vector<std::string>{"cadencer: " + c.reported});
        EXPECT_EQ(readFile("cadencer.cfg"), file);
        // The cases share one directory. remove takes away an empty directory as well as a file,
        // and does nothing where the name is free.
        std::filesystem::remove(".cadencer.cfg.new");
        std::filesystem::remove(".temp.dat.new");
    }
}

// The checklist is there, yet the screen says it cannot be located, because the run finds it by
// way of temp.dat. The true cause is added as one more line after the screen's own words.
TEST_F(Run, WhenTempDatCannotBeWrittenOrReadTheScreenStaysAndStandardErrorSaysWhy) {
    writeFile("cadencer.cfg", fileOf({job("03-01-1994", 7, "Due", "echo")}));
    const struct {
        const char* name;
        std::function<void(FaultyFileCalls&)> prepare;
        std::string reported;
    } cases[] = {
        {"a directory in its place", [](FaultyFileCalls&) { std::filesystem::create_directory("temp.dat"); },
         "could not write temp.dat in " + home + isADirectory},
        {"a full disk",
         [](FaultyFileCalls& calls) {
             calls.failNamed = "write";
             calls.failErrno = ENOSPC;
         },
         "could not write temp.dat in " + home + ": No space left on device"},
        {"an input or output error",
         [](FaultyFileCalls& calls) {
             calls.failNamed = "openForReading";
             calls.failErrno = EIO;
         },
         "could not read temp.dat in " + home + ": Input/output error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FaultyFileCalls calls;
        c.prepare(calls);
        SimHost failing;
        runCadencer(failing, calls);
        EXPECT_EQ(failing.shown().rowText(10), at(9, "   Unable to locate the configuration file: cadencer.cfg.    "));
        std::vector<std::string> said = missingConfigurationLines;
        said.push_back("cadencer: " + c.reported);
        EXPECT_EQ(failing.reportedAfterEnd, said);
        // Clears the name for the next case, whether a directory was put there or a run left its
        // file.
        std::filesystem::remove("temp.dat");
    }
}


TEST_F(Run, AChecklistLongerThanAnyCanBeShowsTheLoadingFailureAndStandardErrorSaysSo) {
    // Two MiB in one unbroken line, twice the limit of 1024 KiB: the size alone has to be enough
    // for the refusal, without a single complete entry.
    writeFile("cadencer.cfg", std::string(2 * 1024 * 1024, 'x'));
    run();
    EXPECT_NE(host.shown().rowText(8).find("Cadencer Loading Failure"), std::string::npos) << screenText(host.shown());
    EXPECT_EQ(host.reportedAfterEnd,
              (std::vector<std::string>{"cadencer: Cadencer Loading Failure",
                                        "cadencer: Maximum number of programs in configuration file exceeded.",
                                        "cadencer: Remove excess configuration items and try again.",
                                        "cadencer: For additional help see the documentation.",
                                        "cadencer: could not load cadencer.cfg in " + home +
                                            ": it is longer than any checklist can be (over 1024 KiB)"}));
}

// The screen goes with the alternate screen at the end: standard error
// keeps its words, a line each.
TEST_F(Run, AMissingChecklistIsNamedOnStandardErrorAfterTheEnd) {
    run();
    // Nothing follows the screen's words here. A checklist that is simply absent needs no further
    // reason, whereas a failure with temp.dat adds one.
    EXPECT_EQ(host.reportedAfterEnd, missingConfigurationLines);
}




TEST_F(Run, NewFilesLeftByAKilledRunAreRemovedAtTheStart) {
    const std::string file = fileOf({job("03-01-1994", 7, "Due", "echo")});
    writeFile("cadencer.cfg", file);
    // All three are cut off in the middle, as a kill during writing would leave them. None of
    // their content may find its way into the real files.
    writeFile(".cadencer.cfg.new", "half a checklist");
    writeFile(".temp.dat.new", "/half/a/dire");
    writeFile(".cadencer.log.new", "2026-12-21 07:30:02  entry 1  exi");
    host.keyAt(12s, escapeKey());  // the run ends early, writing only the log's line
    run();
    EXPECT_EQ(host.shown().rowText(23), at(21, "Termination of this Cadencer cycle."));
    EXPECT_EQ(readFile("cadencer.cfg"), file);
    // The run ended with Esc and saved no checklist, so the left-over .cadencer.cfg.new cannot
    // have gone by being renamed; it was removed at the start.
    EXPECT_EQ(directoryEntries("."), leftByARun({"cadencer.cfg", "cadencer.log"}));
}

}  // namespace
}  // namespace cadencer
