/*
 * Checks how a run learns the directory it started in and how it goes back there.
 * captureHomeDirectory passes "cd > temp.dat" to the console, reads the path back from that file
 * and deletes it; restoreHomeDirectory passes the first two characters of the path and then a cd
 * line. The simulated host records the lines and keeps a current directory of its own, which lets
 * a test part it from the directory the file is read in.
 */
#include "launcher/home_directory.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "console/console.h"
#include "files/text_file.h"
#include "support/error_of.h"
#include "support/faulty_file_calls.h"
#include "support/sim_host.h"
#include "support/temp_directory.h"

namespace cadencer {
namespace {

using namespace testing;

TEST(HomeDirectory, CapturedThroughTempDatWhichIsThenDeleted) {
    TempDirectory directory;
    // A temp.dat left from before must be overwritten, not appended to or read as the answer.
    writeFile("temp.dat", "something else\r\n");
    SimHost host;
    Console console(host, systemFileCalls());
    std::string home;
    captureHomeDirectory(console, systemFileCalls(), Directory(systemFileCalls(), "."), home);
    EXPECT_EQ(home, std::filesystem::current_path().string());
    EXPECT_EQ(host.commandLines, std::vector<std::string>{"cd > temp.dat"});
    EXPECT_FALSE(fileExists("temp.dat"));
}

// The path must come back as one whole line: a reader that stopped at the comma would lose ",
// name", and one that squeezed blanks would lose the one before "odd".
TEST(HomeDirectory, ADirectoryWithACommaOrLeadingBlanksReadsBackWhole) {
    TempDirectory directory;
    std::filesystem::create_directory(" odd, name");
    std::filesystem::current_path(" odd, name");
    SimHost host;
    Console console(host, systemFileCalls());
    std::string home;
    captureHomeDirectory(console, systemFileCalls(), Directory(systemFileCalls(), "."), home);
    EXPECT_EQ(home, pathInside(directory.path(), " odd, name"));
}

// Takes two sets of file calls so that a test can fail either side alone: consoleCalls serve the
// console, which writes temp.dat, and calls serve the reading and deleting. The Directory is
// opened through the system calls, so a fault never hits that step.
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
        full.failNamed = "write";
        full.failErrno = ENOSPC;
        // The failed write is not reported by the console line itself; it surfaces as 53 when
        // temp.dat is then looked for.
        EXPECT_EQ(captureError(host, systemFileCalls(), full), 53) << "not created";
        EXPECT_FALSE(fileExists("temp.dat"));
        EXPECT_EQ(directoryEntries("."), std::vector<std::string>{}) << "nor anything beside it";
    }
    {
        // The "cd > temp.dat" writes into another directory; the one here is empty.
        std::filesystem::create_directory("elsewhere");
        SimHost host;
        host.changeDirectory("elsewhere");
        writeFile("temp.dat", "");
        EXPECT_EQ(captureError(host, systemFileCalls()), 62) << "empty";
        // The error is raised while reading, before the deletion is reached.
        EXPECT_TRUE(fileExists("temp.dat")) << "then left behind";
    }
    {
        SimHost host;
        FaultyFileCalls calls;
        calls.failNamed = "remove";
        calls.failErrno = EPERM;
        EXPECT_EQ(captureError(host, calls), 75) << "deletion refused";
        // Nothing is tried after the refused deletion, not even a second attempt.
        EXPECT_EQ(calls.calls.back(), "remove");
    }
}

TEST(RestoreHomeDirectory, PassesTheHomeDriveAndCdBack) {
    TempDirectory directory;
    std::filesystem::create_directory("elsewhere");
    SimHost host;
    Console console(host, systemFileCalls());
    const std::string home = std::filesystem::current_path().string();
    // Moves the host away first, so the final check can only pass if the cd line took effect.
    ASSERT_TRUE(host.changeDirectory("elsewhere"));
    restoreHomeDirectory(console, home);
    // The drive line is simply the first two characters of home, also where paths have no drive
    // letter: a home of /tmp/x would give "/t".
    EXPECT_EQ(host.commandLines, (std::vector<std::string>{home.substr(0, 2), "cd " + home}));
    EXPECT_EQ(host.currentDirectory(), home);
}

TEST(RestoreHomeDirectory, TheRootOfTheDrive) {
    TempDirectory directory;
    SimHost host;
    Console console(host, systemFileCalls());
    restoreHomeDirectory(console, "C:\\");
    // The backslash stays on the cd line, since "cd C:" without it does not name the root.
    EXPECT_EQ(host.commandLines, (std::vector<std::string>{"C:", "cd C:\\"}));
}

}  // namespace
}  // namespace cadencer
