/*
 * Exercises replacing and deleting files and locking a directory, on real files inside a temporary
 * directory that becomes the current one. Faults come in two ways: FaultyFileCalls records calls
 * by name and makes a chosen one fail with a chosen errno, while the kill tests fork a child and
 * stop it at a random moment. After a failure or a kill the file must hold the old or the new
 * content whole. Failures surface as numbered errors, which errorOf returns, with 0 for none.
 */
#include "files/text_file.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "console/run_error.h"
#include "support/error_of.h"
#include "support/faulty_file_calls.h"
#include "support/temp_directory.h"

namespace cadencer {
namespace {

using namespace testing;

const std::string oldContent = "old content\r\n";

// The current directory, held open as a run holds the one it started in.
struct Here {
    // Opened when a Here is constructed, so a test's TempDirectory must come first. A temporary
    // Here() lasts until the end of the full expression, which covers the call it is passed to.
    Directory directory{systemFileCalls(), "."};
};
const std::string newContent = "the new content, somewhat longer\r\n";

TEST(ReplaceFile, ReplacesTheContentAndLeavesNoOtherFile) {
    TempDirectory directory;
    writeFile("cadencer.cfg", oldContent);
    replaceFile(systemFileCalls(), Here().directory, "cadencer.cfg", newContent);
    EXPECT_EQ(readFile("cadencer.cfg"), newContent);
    EXPECT_EQ(directoryEntries("."), std::vector<std::string>{"cadencer.cfg"});
}

TEST(ReplaceFile, CreatesAMissingFile) {
    TempDirectory directory;
    replaceFile(systemFileCalls(), Here().directory, "cadencer.cfg", newContent);
    EXPECT_EQ(readFile("cadencer.cfg"), newContent);
}

TEST(ReplaceFile, AFailureAtAnyCallLeavesTheOldFileWholeAndNothingBeside) {
    TempDirectory directory;
    writeFile("cadencer.cfg", oldContent);
    // A run without faults first records the sequence of calls, so the loop below follows the
    // implementation and needs no list of its own.
    FaultyFileCalls counting;
    replaceFile(counting, Here().directory, "cadencer.cfg", newContent);
    const std::vector<std::string> callsOfARewrite = counting.calls;
    // Every call up to the rename; after it the new content is in place.
    const auto rename = std::find(callsOfARewrite.begin(), callsOfARewrite.end(), "replace");
    ASSERT_NE(rename, callsOfARewrite.end());
    // The rename itself is among the calls to fail: if it were the eighth call, calls 0 to 7 would
    // fail in turn.
    const int lastCall = static_cast<int>(rename - callsOfARewrite.begin());
    for (int failing = 0; failing <= lastCall; ++failing) {
        SCOPED_TRACE(callsOfARewrite[static_cast<std::size_t>(failing)] + " (call " + std::to_string(failing) + ")");
        writeFile("cadencer.cfg", oldContent);
        FaultyFileCalls calls;
        calls.failCall = failing;
        calls.failErrno = ENOSPC;
        const int error = errorOf([&] { replaceFile(calls, Here().directory, "cadencer.cfg", newContent); });
        // A failed setOwner does not stop the rewrite, which reports success, so the checks for
        // the old content do not apply to it.
        if (callsOfARewrite[static_cast<std::size_t>(failing)] == "setOwner") {
            EXPECT_EQ(error, 0) << "giving the file back to its owner is best effort";
            continue;
        }
        EXPECT_EQ(error, 61);
        EXPECT_EQ(readFile("cadencer.cfg"), oldContent);
        EXPECT_EQ(directoryEntries("."), std::vector<std::string>{"cadencer.cfg"});
    }
}

// A real full disk: a small tmpfs, where mounting one is allowed.
TEST(ReplaceFile, AFullDiskIsError61AndKeepsTheOldFile) {
    TempDirectory directory;
    std::filesystem::create_directory("small");
    if (::system("mount -t tmpfs -o size=16k tmpfs small 2>/dev/null") != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
    // Declared after the TempDirectory and so destroyed before it: the unmount runs before the
    // directory is cleaned up. A skip returns before this object exists, when there is nothing to
    // unmount.
    struct Unmount {
        ~Unmount() { [[maybe_unused]] int ignored = ::system("umount small"); }
    } unmount;
    writeFile("small/cadencer.cfg", oldContent);
    // With 4 KiB pages the filler takes three of the four pages and the old file the last, so no
    // room remains for the 8192 new bytes.
    writeFile("small/filler", std::string(12 * 1024, 'f'));
    EXPECT_EQ(errorOf([] { replaceFile(systemFileCalls(), Here().directory, "small/cadencer.cfg", std::string(8192, 'n')); }), 61);
    EXPECT_EQ(readFile("small/cadencer.cfg"), oldContent);
    EXPECT_EQ(directoryEntries("small"), (std::vector<std::string>{"cadencer.cfg", "filler"}));
}

TEST(ReplaceFile, AReadOnlyFileIsRefusedWith75AlsoForRoot) {
    TempDirectory directory;
    writeFile("cadencer.cfg", oldContent);
    ::chmod("cadencer.cfg", 0444);
    // Root passes a plain access check on a 0444 file, so the refusal has to come from the
    // permission bits themselves.
    EXPECT_EQ(errorOf([] { replaceFile(systemFileCalls(), Here().directory, "cadencer.cfg", newContent); }), 75);
    EXPECT_EQ(readFile("cadencer.cfg"), oldContent);
    EXPECT_EQ(directoryEntries("."), std::vector<std::string>{"cadencer.cfg"});
}

TEST(ReplaceFile, AFileTheUserMayNotWriteIsRefusedWith75) {
    TempDirectory directory;
    writeFile("cadencer.cfg", oldContent);
    FaultyFileCalls calls;
    calls.failNamed = "mayWrite";
    calls.failErrno = EACCES;
    EXPECT_EQ(errorOf([&] { replaceFile(calls, Here().directory, "cadencer.cfg", newContent); }), 75);
    // Without this the test would also pass if the 75 came from a step before the permission
    // check.
    EXPECT_NE(std::find(calls.calls.begin(), calls.calls.end(), "mayWrite"), calls.calls.end());
    EXPECT_EQ(readFile("cadencer.cfg"), oldContent);
}

TEST(ReplaceFile, PermissionBitsAreKept) {
    TempDirectory directory;
    writeFile("cadencer.cfg", oldContent);
    ::chmod("cadencer.cfg", 0640);
    replaceFile(systemFileCalls(), Here().directory, "cadencer.cfg", newContent);
    struct stat status {};
    ::stat("cadencer.cfg", &status);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST(ReplaceFile, ASymbolicLinkStaysALink) {
    TempDirectory directory;
    std::filesystem::create_directory("real");
    writeFile("real/target.cfg", oldContent);
    std::filesystem::create_symlink("real/target.cfg", "cadencer.cfg");
    replaceFile(systemFileCalls(), Here().directory, "cadencer.cfg", newContent);
    EXPECT_TRUE(std::filesystem::is_symlink("cadencer.cfg"));
    EXPECT_EQ(readFile("real/target.cfg"), newContent);
    EXPECT_EQ(directoryEntries("real"), std::vector<std::string>{"target.cfg"});
}

TEST(ReplaceFile, KilledAtAnyMomentTheFileIsOldOrNewNeverTorn) {
    TempDirectory directory;
    const std::string contentA(20000, 'a');
    // The two contents differ in letter and length, so a truncated or mixed file equals neither.
    const std::string contentB = std::string(30000, 'b') + "\r\n";
    writeFile("cadencer.cfg", contentA);
    std::mt19937 random(12345);
    for (int round = 0; round < 150; ++round) {
        const pid_t child = ::fork();
        if (child == 0) {
            // The child loops until it is killed and so does not fall through into the parent's
            // code. It starts with contentB, then alternates.
            for (int i = 0;; ++i) replaceFile(systemFileCalls(), Here().directory, "cadencer.cfg", i % 2 ? contentA : contentB);
        }
        ::usleep(static_cast<useconds_t>(random() % 3000));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        const std::string content = readFile("cadencer.cfg");
        ASSERT_TRUE(content == contentA || content == contentB) << "round " << round << ": " << content.size();
    }
}

TEST(ReplaceFile, AKillLeavesAtMostTheOneNewFileWhichTheNextWriteClearsAway) {
    TempDirectory directory;
    writeFile("cadencer.cfg", oldContent);
    std::mt19937 random(54321);
    const std::vector<std::string> whole{"cadencer.cfg"};
    // The new file has one fixed name, so leftovers of repeated kills cannot pile up over the 60
    // rounds.
    const std::vector<std::string> withNewFile{".cadencer.cfg.new", "cadencer.cfg"};
    for (int round = 0; round < 60; ++round) {
        const pid_t child = ::fork();
        if (child == 0) {
            for (;;) replaceFile(systemFileCalls(), Here().directory, "cadencer.cfg", std::string(50000, 'n'));
        }
        ::usleep(static_cast<useconds_t>(random() % 3000));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        const auto entries = directoryEntries(".");
        ASSERT_TRUE(entries == whole || entries == withNewFile) << "round " << round << ": " << entries.size();
    }
    replaceFile(systemFileCalls(), Here().directory, "cadencer.cfg", newContent);
    EXPECT_EQ(readFile("cadencer.cfg"), newContent);
    EXPECT_EQ(directoryEntries("."), whole);
}

TEST(DirectoryLock, ASecondRunInTheSameDirectoryMeetsError70) {
    TempDirectory directory;
    const Here here;
    {
        DirectoryLock first(systemFileCalls(), here.directory);
        EXPECT_TRUE(first.held());
        // Here() opens the directory afresh, so the lock is refused across separate handles within
        // one process too.
        EXPECT_EQ(errorOf([&] { DirectoryLock second(systemFileCalls(), Here().directory); }), 70);
        const pid_t child = ::fork();
        // _exit skips destructors and the rest of the test run in the child. The error number
        // travels as the exit status, where 70 fits in the eight bits available.
        if (child == 0) ::_exit(errorOf([] { DirectoryLock other(systemFileCalls(), Here().directory); }));
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_EQ(WEXITSTATUS(status), 70) << "also from another process";
    }
    EXPECT_EQ(errorOf([&] { DirectoryLock again(systemFileCalls(), here.directory); }), 0) << "released at the end";
}

TEST(DeleteFile, MissingIs53AndRefusedIs75) {
    TempDirectory directory;
    EXPECT_EQ(errorOf([] { deleteFile(systemFileCalls(), Here().directory, "temp.dat"); }), 53);
    writeFile("temp.dat", "x");
    FaultyFileCalls calls;
    // Fails the very first call, whichever it is. The file must survive this, as the deletion
    // after it would otherwise meet 53.
    calls.failCall = 0;
    calls.failErrno = EACCES;
    EXPECT_EQ(errorOf([&] { deleteFile(calls, Here().directory, "temp.dat"); }), 75);
    deleteFile(systemFileCalls(), Here().directory, "temp.dat");
    EXPECT_FALSE(fileExists("temp.dat"));
}

}  // namespace
}  // namespace cadencer
