/*
 * Tests replacing and deleting files, the directory lock and the mapping from errno values to
 * error numbers. Most cases work on real files by relative name inside a TempDirectory. Where a
 * system call has to fail on demand, FaultyFileCalls takes the place of systemFileCalls(): it
 * records the name of each call and fails the one whose index is failCall with failErrno. errorOf
 * turns the outcome into a number, 0 meaning that nothing was raised.
 */
#include "checklist/text_file.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "checklist/system_errors.h"
#include "console/run_error.h"
#include "support/error_of.h"
#include "support/faulty_file_calls.h"
#include "support/temp_directory.h"

namespace cadencer {
namespace {

using namespace testing;

// The two contents differ in length as well as in text, so a partial overwrite matches neither.
const std::string oldContent = "old content\r\n";
const std::string newContent = "the new content, somewhat longer\r\n";

TEST(ReplaceFile, ReplacesTheContentAndLeavesNoOtherFile) {
    TempDirectory directory;
    writeFile("cadencer.cfg", oldContent);
    replaceFile(systemFileCalls(), "cadencer.cfg", newContent);
    EXPECT_EQ(readFile("cadencer.cfg"), newContent);
    EXPECT_EQ(directoryEntries("."), std::vector<std::string>{"cadencer.cfg"});
}

TEST(ReplaceFile, CreatesAMissingFile) {
    TempDirectory directory;
    replaceFile(systemFileCalls(), "cadencer.cfg", newContent);
    EXPECT_EQ(readFile("cadencer.cfg"), newContent);
}

TEST(ReplaceFile, AFailureAtAnyCallLeavesTheOldFileWholeAndNothingBeside) {
    TempDirectory directory;
    writeFile("cadencer.cfg", oldContent);
    // A run without a failure comes first, to learn which calls a rewrite makes; the loop below
    // then fails them one at a time by index.
    FaultyFileCalls counting;
    replaceFile(counting, "cadencer.cfg", newContent);
    const std::vector<std::string> callsOfARewrite = counting.calls;
    // Every call up to the rename; after it the new content is in place.
    const auto rename = std::find(callsOfARewrite.begin(), callsOfARewrite.end(), "rename");
    ASSERT_NE(rename, callsOfARewrite.end());
    // The rename itself is included, since its failure must also leave the old file in place.
    const int lastCall = static_cast<int>(rename - callsOfARewrite.begin());
    for (int failing = 0; failing <= lastCall; ++failing) {
        SCOPED_TRACE(callsOfARewrite[static_cast<std::size_t>(failing)] + " (call " + std::to_string(failing) + ")");
        // Written anew each round because the fchown round ends with the new content in the file.
        writeFile("cadencer.cfg", oldContent);
        FaultyFileCalls calls;
        calls.failCall = failing;
        calls.failErrno = ENOSPC;
        const int error = errorOf([&] { replaceFile(calls, "cadencer.cfg", newContent); });
        // A failed fchown does not stop the rewrite, so the checks for the old content below do
        // not apply to it.
        if (callsOfARewrite[static_cast<std::size_t>(failing)] == "fchown") {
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
    // Declared after directory and so destroyed before it: the tmpfs is unmounted before the
    // temporary directory ends. If the mount failed, the test has returned already and nothing is
    // unmounted.
    struct Unmount {
        ~Unmount() { [[maybe_unused]] int ignored = ::system("umount small"); }
    } unmount;
    writeFile("small/cadencer.cfg", oldContent);
    // With pages of 4 KiB the filler takes three of the four pages in 16k and the old content the
    // last one, so the 8192 new bytes find no room.
    writeFile("small/filler", std::string(12 * 1024, 'f'));
    EXPECT_EQ(errorOf([] { replaceFile(systemFileCalls(), "small/cadencer.cfg", std::string(8192, 'n')); }), 61);
    EXPECT_EQ(readFile("small/cadencer.cfg"), oldContent);
    EXPECT_EQ(directoryEntries("small"), (std::vector<std::string>{"cadencer.cfg", "filler"}));
}

TEST(ReplaceFile, AReadOnlyFileIsRefusedWith75AlsoForRoot) {
    TempDirectory directory;
    writeFile("cadencer.cfg", oldContent);
    ::chmod("cadencer.cfg", 0444);
    // A rename needs write permission on the directory, not on the file, and root passes
    // permission checks anyway, so the refusal has to come from the file's mode bits.
    EXPECT_EQ(errorOf([] { replaceFile(systemFileCalls(), "cadencer.cfg", newContent); }), 75);
    EXPECT_EQ(readFile("cadencer.cfg"), oldContent);
    EXPECT_EQ(directoryEntries("."), std::vector<std::string>{"cadencer.cfg"});
}

TEST(ReplaceFile, AFileTheUserMayNotWriteIsRefusedWith75) {
    TempDirectory directory;
    writeFile("cadencer.cfg", oldContent);
    FaultyFileCalls calls;
    // stat, stat, access: the third call asks whether the user may write.
    calls.failCall = 2;
    calls.failErrno = EACCES;
    EXPECT_EQ(errorOf([&] { replaceFile(calls, "cadencer.cfg", newContent); }), 75);
    ASSERT_GE(calls.calls.size(), 3u);
    // Pins the index used above: if the order of the calls changed, the error would hit another
    // call and the test would prove something else.
    EXPECT_EQ(calls.calls[2], "access");
    EXPECT_EQ(readFile("cadencer.cfg"), oldContent);
}

TEST(ReplaceFile, PermissionBitsAreKept) {
    TempDirectory directory;
    writeFile("cadencer.cfg", oldContent);
    ::chmod("cadencer.cfg", 0640);
    replaceFile(systemFileCalls(), "cadencer.cfg", newContent);
    struct stat status {};
    ::stat("cadencer.cfg", &status);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST(ReplaceFile, ASymbolicLinkStaysALink) {
    TempDirectory directory;
    std::filesystem::create_directory("real");
    writeFile("real/target.cfg", oldContent);
    std::filesystem::create_symlink("real/target.cfg", "cadencer.cfg");
    // Renaming onto the link's own name would replace the link by a plain file, so the rewrite has
    // to happen at the target, and nothing may be left beside it.
    replaceFile(systemFileCalls(), "cadencer.cfg", newContent);
    EXPECT_TRUE(std::filesystem::is_symlink("cadencer.cfg"));
    EXPECT_EQ(readFile("real/target.cfg"), newContent);
    EXPECT_EQ(directoryEntries("real"), std::vector<std::string>{"target.cfg"});
}

TEST(ReplaceFile, KilledAtAnyMomentTheFileIsOldOrNewNeverTorn) {
    TempDirectory directory;
    const std::string contentA(20000, 'a');
    const std::string contentB = std::string(30000, 'b') + "\r\n";
    writeFile("cadencer.cfg", contentA);
    // A fixed seed repeats the same delays of 0 to 2999 microseconds, though the moment the kill
    // lands still varies.
    std::mt19937 random(12345);
    for (int round = 0; round < 150; ++round) {
        const pid_t child = ::fork();
        if (child == 0) {
            // The child never leaves this loop by itself, so it does not run on into the parent's
            // part of the test. It starts from whatever the child killed before it left behind.
            for (int i = 0;; ++i) replaceFile(systemFileCalls(), "cadencer.cfg", i % 2 ? contentA : contentB);
        }
        ::usleep(static_cast<useconds_t>(random() % 3000));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        const std::string content = readFile("cadencer.cfg");
        ASSERT_TRUE(content == contentA || content == contentB) << "round " << round << ": " << content.size();
    }
}

TEST(DirectoryLock, ASecondRunInTheSameDirectoryMeetsError70) {
    TempDirectory directory;
    {
        DirectoryLock first(systemFileCalls());
        // A lock that belongs to the process as a whole would let this second one through.
        EXPECT_EQ(errorOf([] { DirectoryLock second(systemFileCalls()); }), 70);
        const pid_t child = ::fork();
        // _exit skips the destructors, so the child does not clean up the parent's lock or
        // directory. The error number travels as the exit status, which has room for 0 to 255.
        if (child == 0) ::_exit(errorOf([] { DirectoryLock other(systemFileCalls()); }));
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_EQ(WEXITSTATUS(status), 70) << "also from another process";
    }
    EXPECT_EQ(errorOf([] { DirectoryLock again(systemFileCalls()); }), 0) << "released at the end";
}

TEST(DeleteFile, MissingIs53AndRefusedIs75) {
    TempDirectory directory;
    EXPECT_EQ(errorOf([] { deleteFile(systemFileCalls(), "temp.dat"); }), 53);
    writeFile("temp.dat", "x");
    FaultyFileCalls calls;
    calls.failCall = 0;
    calls.failErrno = EACCES;
    // The refused call must leave temp.dat in place, or the real deletion below would raise 53.
    EXPECT_EQ(errorOf([&] { deleteFile(calls, "temp.dat"); }), 75);
    deleteFile(systemFileCalls(), "temp.dat");
    EXPECT_FALSE(fileExists("temp.dat"));
}

TEST(SystemErrors, OneTableForTheNumbers) {
    const struct {
        int errnoValue;
        int number;
    } cases[] = {{ENOENT, 53}, {EACCES, 75}, {EPERM, 75},  {EROFS, 75},       {EAGAIN, 70},
                 {ETXTBSY, 70}, {ENOSPC, 61}, {EDQUOT, 61}, {ENAMETOOLONG, 76}, {EMFILE, 67}, {EIO, 57}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.errnoValue);
        EXPECT_EQ(errorNumberOf(c.errnoValue), c.number);
    }
}

}  // namespace
}  // namespace cadencer
