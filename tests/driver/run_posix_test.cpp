/*
 * Puts whole runs through conditions that need real POSIX calls, with the screen, keys and clock
 * still simulated. Except for the named pipe, the tests write one due entry, let the run work on
 * it and expect its date to become 03-15-1994, which shows that the checklist was read, its job
 * run and the file written back. Files are named relative to the current directory, so where the
 * process stands matters throughout.
 */
#include "driver/run.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "driver/run_fixture.h"
#include "support/failing_system_calls.h"
#include "support/screen_text.h"
#include "support/sim_host.h"
#include "support/temp_directory.h"

// What only POSIX shows of a run: pipes, system calls cut short by a signal,
// another user, and paths longer than the system takes.
namespace cadencer {
namespace {

using namespace testing;

// Nobody writes to this pipe, so an ordinary blocking open for reading would hang; the run has to
// notice what it is and report it.
TEST_F(Run, AChecklistThatIsNoFileShowsTheMissingConfigurationScreenAndStandardErrorSaysWhat) {
    ASSERT_EQ(::mkfifo("cadencer.cfg", 0644), 0);
    run();
    EXPECT_EQ(host.shown().rowText(10), at(9, "   Unable to locate the configuration file: cadencer.cfg.    "));
    std::vector<std::string> said = missingConfigurationLines;
    said.push_back("cadencer: could not read cadencer.cfg in " + home + ": it is a named pipe (FIFO), not a file");
    EXPECT_EQ(host.reportedAfterEnd, said);
}

TEST_F(Run, ASignalCuttingAFileCallShortLosesNothing) {
    const ChecklistEntry due = job("03-01-1994", 7, "Due", "echo");
    ChecklistEntry stamped = due;
    stamped.lastRun = "03-15-1994";
    // First the rename alone is cut short, then the whole set of calls the helper knows.
    const std::vector<std::string> cuts[] = {{"renameat"}, FailingSystemCalls::all};
    for (const std::vector<std::string>& cut : cuts) {
        SCOPED_TRACE(cut.front());
        writeFile("cadencer.cfg", fileOf({due}));
        SimHost interrupted;
        std::vector<std::string> failed;
        {
            // Lives in a block of its own so that the checks below read their files undisturbed;
            // the list of failed calls is copied out before it goes.
            FailingSystemCalls signals(cut);
            runCadencer(interrupted, systemFileCalls());
            failed = signals.failed;
        }
        // Guards the test itself: had renameat never been cut short, the checks after it would
        // prove nothing.
        EXPECT_NE(std::find(failed.begin(), failed.end(), "renameat"), failed.end());
        EXPECT_EQ(readFile("cadencer.cfg"), fileOf({stamped})) << screenText(interrupted.shown());
        EXPECT_EQ(screenText(interrupted.shown()).find("Unrecoverable"), std::string::npos);
        // The run's record is in the log, and nothing says it could not be written.
        EXPECT_EQ(interrupted.reportedAfterEnd, std::vector<std::string>{});
        EXPECT_NE(readFile("cadencer.log").find("entry 1"), std::string::npos);
        // Otherwise the next round could find "entry 1" in this round's log.
        std::filesystem::remove("cadencer.log");
    }
}

// Mode 0333 lets files be opened by name but not listed.
TEST(RunIn, ADirectoryTheUserMayNotListStillRuns) {
    TempDirectory directory;
    std::filesystem::create_directory("unlisted");
    const ChecklistEntry due = job("03-01-1994", 7, "Due", "echo");
    writeFile("unlisted/cadencer.cfg", fileOf({due}));
    ::chmod("unlisted/cadencer.cfg", 0666);
    ::chmod("unlisted", 0333);
    ::chmod(directory.path().c_str(), 0711);  // so that an ordinary user can reach it
    // Giving up root cannot be undone, so a child does it, the group first because an ordinary
    // user may no longer change it. It leaves by _exit, which skips the parent's cleanup: 2 means
    // the user could not be changed, 3 the directory not entered, 1 no stamp.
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
    constexpr int depth = 25;
    for (int made = 0; made < depth; ++made) {
        ASSERT_EQ(::mkdir(level.c_str(), 0755), 0);
        ASSERT_EQ(::chdir(level.c_str()), 0);
    }
    // 25 levels of 200 characters with their slashes make 5025, beyond the 4096 that Linux takes
    // as one path.
    ASSERT_GT(std::filesystem::current_path().string().size(), 4096u);
    const ChecklistEntry due = job("03-01-1994", 7, "Due", "echo");
    writeFile("cadencer.cfg", fileOf({due}));
    SimHost host{WallClock{1994, 3, 15, 8, 0, 0, 0}};
    runCadencer(host, systemFileCalls());
    // Read before the climb back up, which needs the directory emptied: rmdir removes no directory
    // that still holds files.
    const std::string kept = readFile("cadencer.cfg");
    const std::vector<std::string> left = directoryEntries(".");
    std::remove("cadencer.cfg");
    std::remove("cadencer.log");
    std::remove(".cadencer.lock");
    for (int removed = 0; removed < depth; ++removed) {
        ASSERT_EQ(::chdir(".."), 0);
        ASSERT_EQ(::rmdir(level.c_str()), 0);
    }
    ChecklistEntry stamped = due;
    stamped.lastRun = "03-15-1994";
    EXPECT_EQ(kept, fileOf({stamped})) << screenText(host.shown());
    // The lock file stays after a run, but no temporary file of the rewrite may.
    EXPECT_EQ(left, (std::vector<std::string>{".cadencer.lock", "cadencer.cfg", "cadencer.log"}));
}

}  // namespace
}  // namespace cadencer
