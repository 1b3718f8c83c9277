/*
 * Checks how one checklist entry is run: a drive line, a cd line and the command go to the console
 * in that order, and afterwards the entry is stamped with the date. The drive line comes from
 * LauncherValues, which the caller has to fill first, while commandDirectoryOf takes the directory
 * from the command text. Most tests only record the lines on the simulated host; those that set
 * realInterpreter let a real shell run the command. The last one adds a RunLog and reads back what
 * was written about each job.
 */
#include "launcher/run_entry.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "checklist/checklist_entry.h"
#include "console/console.h"
#include "launcher/launcher_values.h"
#include "runlog/run_log.h"
#include "support/screen_text.h"
#include "support/sim_host.h"
#include "support/temp_directory.h"
#include "text/text_width.h"

namespace cadencer {
namespace {

using namespace testing;
using namespace std::chrono_literals;

TEST(CommandDirectory, TheTextBeforeTheLastBackslash) {
    const struct {
        std::string command;
        std::string directory;
    } cases[] = {
        {fixedText("C:\\DOS\\SCAN.EXE /A", 80), "C:\\DOS"},
        {fixedText("C:\\SCAN.EXE", 80), "C:"},
        {fixedText("\\SCAN.EXE", 80), ""},
        {fixedText("SCAN.EXE", 80), ""},
        {fixedText("C:\\DOS\\SCAN.EXE C:\\ /A", 80), "C:\\DOS\\SCAN.EXE C:"},
        {std::string(79, 'x') + "\\", std::string(79, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(commandDirectoryOf(c.command), c.directory);
    }
}

ChecklistEntry commandEntry(const std::string& command) {
    ChecklistEntry entry;
    entry.command = fixedText(command, 80);
    return entry;
}

// The three lines are passed whatever the command looks like: without a drive the first is just
// two letters of the command, and without a directory the second is a bare "cd ". The command
// keeps its padding to 80 columns.
TEST(RunEntry, PassesTheDriveTheDirectoryAndTheCommandInOrder) {
    const struct {
        std::string command;
        std::vector<std::string> lines;
    } cases[] = {
        {"C:\\DOS\\SCAN.EXE /A", {"C:", "cd C:\\DOS", fixedText("C:\\DOS\\SCAN.EXE /A", 80)}},
        {"C:\\SCAN.EXE", {"C:", "cd C:", fixedText("C:\\SCAN.EXE", 80)}},
        {"\\SCAN.EXE", {"\\S", "cd ", fixedText("\\SCAN.EXE", 80)}},
        {"echo no backslash", {"ec", "cd ", fixedText("echo no backslash", 80)}},
        {"C:\\DOS\\SCAN.EXE C:\\ /A", {"C:", "cd C:\\DOS\\SCAN.EXE C:", fixedText("C:\\DOS\\SCAN.EXE C:\\ /A", 80)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        TempDirectory directory;
        SimHost host;
        Console console(host, systemFileCalls());
        ChecklistEntry entry = commandEntry(c.command);
        LauncherValues values;
        // Set by hand to what the notice leaves there, the first two characters of the command,
        // because runEntry does not work it out.
        values.driveText = entry.command.substr(0, 2);
        runEntry(console, entry, values);
        EXPECT_EQ(host.commandLines, c.lines);
        // The date the simulated host starts on when it is given no clock.
        EXPECT_EQ(entry.lastRun, "03-15-1994");
    }
}

TEST(RunEntry, StampsTheDateReadAfterTheCommandAndItsTwoSecondWait) {
    TempDirectory directory;
    SimHost host(WallClock{1994, 4, 1, 23, 59, 0, 0});
    host.commandDuration = 59s;  // the command runs past midnight
    Console console(host, systemFileCalls());
    ChecklistEntry entry = commandEntry("echo late");
    // An earlier date, so that the stamp is seen to be replaced and not only filled in.
    entry.lastRun = "01-01-1990";
    LauncherValues values;
    values.driveText = "ec";
    runEntry(console, entry, values);
    EXPECT_EQ(entry.lastRun, "04-02-1994");
    // 36 ticks are 1,977,317,748 ns. Together with the 59 s that leads from 23:59:00 to about
    // 00:00:00.977 on 2 April, so it is the wait that crosses midnight, and a date read before it
    // could still be 1 April.
    EXPECT_GE(host.now(), 59s + 36 * 54925493ns);
    // "cd " alone prints the current directory, from row 22.
    EXPECT_EQ(console.screen().rowText(22), row80(directory.path()));
}

// The command exits with a failure status, yet lastRun moves on, so the entry counts as run on
// that day.
TEST(RunEntry, AFailingCommandIsStampedAllTheSame) {
#ifdef _WIN32
    GTEST_SKIP() << "the simulated host of the Windows build runs no real command";
#endif
    TempDirectory directory;
    SimHost host;
    host.realInterpreter = true;
    Console console(host, systemFileCalls());
    ChecklistEntry entry = commandEntry("false");
    LauncherValues values;
    values.driveText = "fa";
    runEntry(console, entry, values);
    EXPECT_EQ(entry.lastRun, "03-15-1994");
}

TEST(RunEntry, TheCdLineBeforeTheCommandOnlyChangesTheDirectory) {
#ifdef _WIN32
    GTEST_SKIP() << "the simulated host of the Windows build runs no real command";
#endif
    // The text before the last backslash is shell escaping here: it must not
    // run as a line of its own, or the first scripts would run twice.
    TempDirectory directory;
    writeFile("backup.sh", "echo backup >> ran.txt\n");
    writeFile("rotate.sh", "echo rotate >> ran.txt\n");
    writeFile("old.bak", "");
    SimHost host;
    host.realInterpreter = true;
    Console console(host, systemFileCalls());
    // The cd line becomes "cd sh backup.sh; sh rotate.sh; find ..." up to the last backslash. A
    // shell given that would carry on after the first semicolon and append another "rotate" to
    // ran.txt.
    ChecklistEntry entry = commandEntry("sh backup.sh; sh rotate.sh; find . -name '*.bak' -exec rm {} \\;");
    LauncherValues values;
    values.driveText = "sh";
    runEntry(console, entry, values);
    EXPECT_EQ(readFile("ran.txt"), "backup\nrotate\n") << "each script ran once";
    EXPECT_FALSE(fileExists("old.bak"));
    // Only the command reaches the interpreter. The drive line, here "sh", and the cd line are
    // handled without it; passed on, "sh" would start a shell.
    EXPECT_EQ(host.interpreterLines, std::vector<std::string>{entry.command});
    EXPECT_EQ(console.screen().rowText(22), row80("Invalid directory"));
    EXPECT_EQ(console.screen().rowText(23), row80("")) << "find has nothing to complain about";
}

// A command whose directory is not there runs where the run stands, as the
// interpreter would; its record in the log says so, and one whose directory
// is there says nothing of it.
TEST(RunEntry, ADirectoryThatCannotBeEnteredGoesIntoTheJobsRecord) {
    TempDirectory directory;
    std::filesystem::create_directory("jobs");
    SimHost host;
    Console console(host, systemFileCalls());
    const Directory here(systemFileCalls(), ".");
    FileFacts like;
    like.kind = FileKind::Regular;
    like.permissions = 0644;
    RunLog log(systemFileCalls(), here, like);
    LauncherValues values;
    // The missing directory comes first: the run stays where it stood, so the relative "jobs" of
    // the second entry can still be found.
    ChecklistEntry missing = commandEntry("gone\\run.cmd");
    runEntry(console, missing, values, &log, 1);
    ChecklistEntry there = commandEntry("jobs\\run.cmd");
    runEntry(console, there, values, &log, 2);
    // Read while the log is still open, so each record must be in the file by the time runEntry
    // returns.
    const std::vector<LogRecord> records = readRecords(readFile("cadencer.log"));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_NE(records[0].text.find("\n  ! Invalid directory gone: it cannot be entered, so the command ran where the run "
                                   "stood\n"),
              std::string::npos)
        << records[0].text;
    // The log has the command without the blanks that pad it to 80 columns.
    EXPECT_EQ(records[0].commandLine, "gone\\run.cmd");
    // Only the directory jobs was created, not a run.cmd in it: the note depends on entering the
    // directory and not on the program being there.
    EXPECT_EQ(records[1].text.find("  ! "), std::string::npos) << records[1].text;
}

}  // namespace
}  // namespace cadencer
