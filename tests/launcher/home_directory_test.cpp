/*
 * Checks how an entry's command is run and how the launcher finds its way back. For an entry, a
 * drive line, a cd line and the command are passed in that order, and the date is then stamped.
 * The home directory is captured by redirecting cd into temp.dat, reading that file and deleting
 * it, and is restored by a drive line and a cd line. The simulated host records the lines passed
 * and keeps its own current directory, while the files are real ones in a temporary directory.
 */
#include "launcher/home_directory.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "checklist/checklist_entry.h"
#include "console/console.h"
#include "files/text_file.h"
#include "support/error_of.h"
#include "launcher/launcher_values.h"
#include "support/faulty_file_calls.h"
#include "support/screen_text.h"
#include "support/sim_host.h"
#include "support/temp_directory.h"

namespace cadencer {
namespace {

using namespace testing;
using namespace std::chrono_literals;

TEST(CommandDirectory, TheTextBeforeTheLastBackslash) {
    // The last backslash of the whole command counts, even one in an argument, and the backslash
    // itself is dropped. So C:\SCAN.EXE leaves "C:", a command whose only backslash comes first or
    // that has none leaves nothing, and a backslash in the 80th place leaves 79 characters.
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
        Console console(host);
        ChecklistEntry entry = commandEntry(c.command);
        LauncherValues values;
        // runEntry takes its first line from here, so this must be set before the call. It is
        // simply the first two characters, whatever they are: "echo no backslash" gives "ec".
        values.driveText = entry.command.substr(0, 2);
        runEntry(console, entry, values);
        EXPECT_EQ(host.commandLines, c.lines);
        EXPECT_EQ(entry.lastRun, "03-15-1994");
    }
}

TEST(RunEntry, StampsTheDateReadAfterTheCommandAndItsTwoSecondWait) {
    TempDirectory directory;
    SimHost host(WallClock{1994, 4, 1, 23, 59, 0, 0});
    host.commandDuration = 59s;  // the command runs past midnight
    Console console(host);
    ChecklistEntry entry = commandEntry("echo late");
    entry.lastRun = "01-01-1990";
    LauncherValues values;
    values.driveText = "ec";
    runEntry(console, entry, values);
    EXPECT_EQ(entry.lastRun, "04-02-1994");
    // With the command ending 59 s in, it is 23:59:59; the 36 steps add about 1.977 s and carry
    // the clock past midnight. A date read before the wait would still be 04-01-1994.
    EXPECT_GE(host.now(), 59s + 36 * 54925493ns);
    // "cd " alone prints the current directory, from row 22.
    EXPECT_EQ(console.screen().rowText(22), row80(directory.path()));
}

TEST(RunEntry, AFailingCommandIsStampedAllTheSame) {
    TempDirectory directory;
    SimHost host;
    host.realInterpreter = true;
    Console console(host);
    ChecklistEntry entry = commandEntry("false");
    LauncherValues values;
    values.driveText = "fa";
    runEntry(console, entry, values);
    EXPECT_EQ(entry.lastRun, "03-15-1994");
}

TEST(RunEntry, TheCdLineBeforeTheCommandOnlyChangesTheDirectory) {
    // The text before the last backslash is shell escaping here: it must not
    // run as a line of its own, or the first scripts would run twice.
    TempDirectory directory;
    writeFile("backup.sh", "echo backup >> ran.txt\n");
    writeFile("rotate.sh", "echo rotate >> ran.txt\n");
    writeFile("old.bak", "");
    SimHost host;
    host.realInterpreter = true;
    Console console(host);
    ChecklistEntry entry = commandEntry("sh backup.sh; sh rotate.sh; find . -name '*.bak' -exec rm {} \\;");
    LauncherValues values;
    values.driveText = "sh";
    runEntry(console, entry, values);
    EXPECT_EQ(readFile("ran.txt"), "backup\nrotate\n") << "each script ran once";
    EXPECT_FALSE(fileExists("old.bak"));
    // The drive line and the cd line do not reach the interpreter; only the padded command does.
    EXPECT_EQ(host.interpreterLines, std::vector<std::string>{entry.command});
    // The cd target is all the text up to the backslash before the final semicolon, which names no
    // directory, hence the message.
    EXPECT_EQ(console.screen().rowText(22), row80("Invalid directory"));
    EXPECT_EQ(console.screen().rowText(23), row80("")) << "find has nothing to complain about";
}

TEST(HomeDirectory, CapturedThroughTempDatWhichIsThenDeleted) {
    TempDirectory directory;
    // A leftover temp.dat must be overwritten, or its old text would be taken for the home
    // directory.
    writeFile("temp.dat", "something else\r\n");
    SimHost host;
    Console console(host);
    std::string home;
    captureHomeDirectory(console, systemFileCalls(), Directory(systemFileCalls(), "."), home);
    EXPECT_EQ(home, std::filesystem::current_path().string());
    EXPECT_EQ(host.commandLines, std::vector<std::string>{"cd > temp.dat"});
    EXPECT_FALSE(fileExists("temp.dat"));
}

TEST(HomeDirectory, ADirectoryWithACommaOrLeadingBlanksReadsBackWhole) {
    TempDirectory directory;
    // A read that splits at commas or strips leading blanks would lose part of this name.
    std::filesystem::create_directory(" odd, name");
    std::filesystem::current_path(" odd, name");
    SimHost host;
    Console console(host);
    std::string home;
    captureHomeDirectory(console, systemFileCalls(), Directory(systemFileCalls(), "."), home);
    EXPECT_EQ(home, directory.path() + "/ odd, name");
}

// Takes separate file calls for the two sides: consoleCalls serve the console, whose redirected cd
// writes temp.dat, and calls serve the capture, which reads and deletes it. The result is the
// error number, 0 for none.
int captureError(SimHost& host, FileCalls& calls, FileCalls& consoleCalls = systemFileCalls()) {
    Console console(host, consoleCalls);
    std::string home;
    return errorOf([&] { captureHomeDirectory(console, calls, Directory(systemFileCalls(), "."), home); });
}

TEST(HomeDirectory, TempDatFailures) {
    TempDirectory directory;
    {
        SimHost host;
        FaultyFileCalls full;
        // Only the console's write fails, so the error appears when the capture looks for a file
        // that is not there.
        full.failNamed = "write";
        full.failErrno = ENOSPC;
        EXPECT_EQ(captureError(host, systemFileCalls(), full), 53) << "not created";
        EXPECT_FALSE(fileExists("temp.dat"));
        EXPECT_EQ(directoryEntries("."), std::vector<std::string>{}) << "nor anything beside it";
    }
    {
        // The "cd > temp.dat" writes into another directory; the one here is empty.
        std::filesystem::create_directory("elsewhere");
        SimHost host;
        // Only the host moves; writeFile and the Directory still use the process's current
        // directory.
        host.changeDirectory("elsewhere");
        writeFile("temp.dat", "");
        EXPECT_EQ(captureError(host, systemFileCalls()), 62) << "empty";
        EXPECT_TRUE(fileExists("temp.dat")) << "then left behind";
    }
    {
        SimHost host;
        FaultyFileCalls calls;
        calls.failNamed = "remove";
        calls.failErrno = EPERM;
        EXPECT_EQ(captureError(host, calls), 75) << "deletion refused";
        EXPECT_EQ(calls.calls.back(), "remove");
    }
}

TEST(RestoreHomeDirectory, PassesTheHomeDriveAndCdBack) {
    TempDirectory directory;
    std::filesystem::create_directory("elsewhere");
    SimHost host;
    Console console(host);
    const std::string home = std::filesystem::current_path().string();
    // Moving away first makes the return observable.
    ASSERT_TRUE(host.changeDirectory("elsewhere"));
    restoreHomeDirectory(console, home);
    EXPECT_EQ(host.commandLines, (std::vector<std::string>{home.substr(0, 2), "cd " + home}));
    EXPECT_EQ(host.currentDirectory(), home);
}

TEST(RestoreHomeDirectory, TheRootOfTheDrive) {
    TempDirectory directory;
    SimHost host;
    Console console(host);
    // The trailing backslash of a root is kept in the cd line, unlike in a command's directory,
    // where it is cut off.
    restoreHomeDirectory(console, "C:\\");
    EXPECT_EQ(host.commandLines, (std::vector<std::string>{"C:", "cd C:\\"}));
}

}  // namespace
}  // namespace cadencer
