/*
 * Tests replacing, reading and deleting files, reserving room for a rewrite, and the directory
 * lock against the real system, with killed child processes, links, devices and system calls made
 * to fail. File names are relative, and the calls take an open Directory beside systemFileCalls(),
 * mostly from a Here made on the spot. errorOf turns a failure into its number, with 0 for none,
 * so that outcomes can be compared or passed on as an exit status. FailingSystemCalls works while
 * it is alive, so its scope decides which calls are hit.
 */
#include "files/text_file.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>

#include "support/error_of.h"
#include "support/failing_system_calls.h"
#include "support/ordinary_user.h"
#include "support/temp_directory.h"
#include "text/run_error.h"

// What only POSIX shows of the text file: permission bits, links, devices
// and pipes, kills by signal, other processes, other users, and system calls
// cut short.
namespace cadencer {
namespace {

using namespace testing;

const std::string oldContent = "old content\r\n";
// Differs from the old content in both text and length, so a mixture of the two cannot pass for
// either.
const std::string newContent = "the new content, somewhat longer\r\n";

// The current directory, held open as a run holds the one it started in.
struct Here {
    // Opened when the Here is constructed, so one has to be made after TempDirectory has set the
    // current directory. A temporary Here() lasts until the end of the full expression, long
    // enough for the call it is passed to.
    Directory directory{systemFileCalls(), "."};
};

// A real full disk: a small tmpfs, where mounting one is allowed.
TEST(ReplaceFile, AFullDiskIsError61AndKeepsTheOldFile) {
    TempDirectory directory;
    std::filesystem::create_directory("small");
    if (::system("mount -t tmpfs -o size=16k tmpfs small 2>/dev/null") != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
    // Declared after the TempDirectory and so destroyed before it: the mount is gone when the
    // directory is removed, also where the test leaves early.
    struct Unmount {
        ~Unmount() { [[maybe_unused]] int ignored = ::system("umount small"); }
    } unmount;
    writeFile("small/cadencer.cfg", oldContent);
    // 12 of the 16 KiB are taken, so at most 4 KiB are left for the 8 KiB of new content. The new
    // file can be started but not finished, and it must not stay behind.
    writeFile("small/filler", std::string(12 * 1024, 'f'));
    EXPECT_EQ(errorOf([] { replaceFile(systemFileCalls(), Here().directory, "small/cadencer.cfg", std::string(8192, 'n')); }), 61);
    EXPECT_EQ(readFile("small/cadencer.cfg"), oldContent);
    EXPECT_EQ(directoryEntries("small"), (std::vector<std::string>{"cadencer.cfg", "filler"}));
}

TEST(ReplaceFile, PermissionBitsAreKept) {
    TempDirectory directory;
    writeFile("cadencer.cfg", oldContent);
    ::chmod("cadencer.cfg", 0640);
    replaceFile(systemFileCalls(), Here().directory, "cadencer.cfg", newContent);
    struct stat status {};
    ::stat("cadencer.cfg", &status);
    // The mask drops the file type bits of st_mode and keeps the permissions. A replacement is a
    // new file, so the old bits have to be carried over to it explicitly.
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
    // The content changed behind the link, and no new file was left beside the target.
    EXPECT_EQ(directoryEntries("real"), std::vector<std::string>{"target.cfg"});
}

// A name that is no regular file, after links, is never replaced: not a
// device, not a pipe, not a directory, and no new file is made at the end
// of a link that points nowhere.
TEST(ReplaceFile, ALinkIsFollowedOnlyToARegularFile) {
    TempDirectory directory;
    const struct {
        const char* name;
        std::function<bool()> make;  // false when it cannot be made here
        const char* reason;
    } cases[] = {
        {"a link to a device",
         [] { return ::mknod("node", S_IFCHR | 0644, ::makedev(1, 3)) == 0 && ::symlink("node", "cadencer.cfg") == 0; },
         "it is a symbolic link to node, which is a device"},
        {"a link to a pipe", [] { return ::mkfifo("node", 0644) == 0 && ::symlink("node", "cadencer.cfg") == 0; },
         "it is a symbolic link to node, which is a named pipe (FIFO)"},
        {"a link to a directory", [] { return ::mkdir("node", 0755) == 0 && ::symlink("node", "cadencer.cfg") == 0; },
         "it is a symbolic link to node, which is a directory"},
        {"a link to nothing", [] { return ::symlink("node", "cadencer.cfg") == 0; },
         "it is a symbolic link to node, which does not exist"},
        {"a pipe", [] { return ::mkfifo("cadencer.cfg", 0644) == 0; }, "it is a named pipe (FIFO)"},
        {"a directory", [] { return ::mkdir("cadencer.cfg", 0755) == 0; }, "it is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all on a link takes away the link and not what it points to, so both names have
        // to be cleared between cases.
        std::filesystem::remove_all("node");
        std::filesystem::remove_all("cadencer.cfg");
        if (!c.make()) {
            std::printf("skipped %s: it cannot be made here (mknod needs root)\n", c.name);
            continue;
        }
        // stat follows links. For the link to nothing it fails and leaves the zeroed structure as
        // it is, so before and after are both 0, and the list of entries is what shows that no
        // file was made.
        struct stat before {};
        ::stat("cadencer.cfg", &before);
        const std::vector<std::string> entries = directoryEntries(".");
        // Both ways to write are tried: replacing at once, and reserving room for a later
        // replacement, which has to refuse just as early.
        const std::function<void()> writes[] = {
            [] { replaceFile(systemFileCalls(), Here().directory, "cadencer.cfg", newContent); },
            [] { ReplacementRoom(systemFileCalls(), Here().directory, "cadencer.cfg", 100); },
        };
        for (const auto& write : writes) {
            try {
                write();
                // Records the failure without leaving the test, so the remaining cases still run.
                ADD_FAILURE() << "not refused";
            } catch (const RunError& error) {
                EXPECT_EQ(error.number(), 75);
                EXPECT_EQ(error.failed(), "could not write cadencer.cfg");
                EXPECT_EQ(error.reason(), c.reason);
            }
            struct stat after {};
            ::stat("cadencer.cfg", &after);
            EXPECT_EQ(after.st_mode, before.st_mode) << "what stood there still does";
            EXPECT_EQ(directoryEntries("."), entries) << "nothing made beside it";
        }
        // The first six characters are "it is ", which the error message adds in front of the bare
        // description that notAFile returns.
        EXPECT_EQ(notAFile(systemFileCalls(), Here().directory, "cadencer.cfg"), std::string(c.reason).substr(6));
    }
    std::filesystem::remove_all("cadencer.cfg");
    writeFile("cadencer.cfg", oldContent);
    // An empty answer means that nothing stands in the way of writing, which is as true of a free
    // name as of a regular file.
    EXPECT_EQ(notAFile(systemFileCalls(), Here().directory, "cadencer.cfg"), "") << "a regular file";
    std::filesystem::remove("cadencer.cfg");
    EXPECT_EQ(notAFile(systemFileCalls(), Here().directory, "cadencer.cfg"), "") << "a free name";
}

TEST(ReplaceFile, KilledAtAnyMomentTheFileIsOldOrNewNeverTorn) {
    TempDirectory directory;
    const std::string contentA(20000, 'a');
    const std::string contentB = std::string(30000, 'b') + "\r\n";
    writeFile("cadencer.cfg", contentA);
    // A fixed seed gives the same series of delays, 0 to 2999 microseconds, in each execution of
    // the test; where a kill falls within a write still depends on the scheduling.
    std::mt19937 random(12345);
    for (int round = 0; round < 150; ++round) {
        const pid_t child = ::fork();
        if (child == 0) {
            // The child has no way out of this loop but the kill, so it never returns into the
            // test framework. It begins with contentB and alternates, so a kill can fall into a
            // change in either direction.
            for (int i = 0;; ++i) replaceFile(systemFileCalls(), Here().directory, "cadencer.cfg", i % 2 ? contentA : contentB);
        }
        ::usleep(static_cast<useconds_t>(random() % 3000));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        // The child has been waited for, so no write is still under way while the file is read.
        const std::string content = readFile("cadencer.cfg");
        ASSERT_TRUE(content == contentA || content == contentB) << "round " << round << ": " << content.size();
    }
}

TEST(ReplaceFile, AKillLeavesAtMostTheOneNewFileWhichTheNextWriteClearsAway) {
    TempDirectory directory;
    writeFile("cadencer.cfg", oldContent);
    std::mt19937 random(54321);
    const std::vector<std::string> whole{"cadencer.cfg"};
    // The new file has one fixed name, so repeated kills cannot pile up files: a later write meets
    // the same name again and clears it.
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

TEST(DirectoryLock, ASecondRunInAnotherProcessMeetsError70) {
    TempDirectory directory;
    const Here here;
    DirectoryLock first(systemFileCalls(), here.directory);
    ASSERT_TRUE(first.held());
    const pid_t child = ::fork();
    // The child opens the directory anew, because flock ties a lock to the open file, and a
    // descriptor inherited through fork would count as the same holder. _exit hands the error
    // number to the parent and skips the destructors and the framework's cleanup in the child.
    if (child == 0) ::_exit(errorOf([] { DirectoryLock other(systemFileCalls(), Here().directory); }));
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 70);
}

// The lock of a run that met a failure at one of its system calls, and
// whether a second run then gets in: it never may, whether the first run
// stopped or went on.
TEST(DirectoryLock, AFailureAtAnyOfItsCallsNeverLetsASecondRunIn) {
    TempDirectory directory;
    const Here here;
    // The number singles out one of several calls with the same name, so that each step of taking
    // the lock fails in its turn.
    const struct {
        const char* call;
        int only;
    } sites[] = {{"openat", 0}, {"openat", 1}, {"openat", 2}, {"fstat", 0}, {"flock", 0}, {"flock", 1}};
    for (const auto& site : sites) {
        for (const int errnoValue : {EIO, EACCES, EROFS}) {
            SCOPED_TRACE(std::string(site.call) + " " + std::to_string(site.only) + ": " + std::strerror(errnoValue));
            for (const bool lockFileThere : {false, true}) {
                // On the first pass the lock file has to be created; the second pass keeps
                // whatever the first one left.
                if (!lockFileThere) std::filesystem::remove(".cadencer.lock");
                // An optional lets the lock be made inside the block with the failing calls and
                // still be held after it, so the second attempt meets working calls.
                std::optional<DirectoryLock> first;
                int firstError = 0;
                {
                    FailingSystemCalls failing({site.call}, errnoValue, site.only);
                    firstError = errorOf([&] { first.emplace(systemFileCalls(), here.directory); });
                }
                if (firstError != 0) continue;  // the run stops: no job runs twice
                ASSERT_TRUE(first->held());
                EXPECT_EQ(errorOf([&] { DirectoryLock second(systemFileCalls(), here.directory); }), 70);
            }
        }
    }
}

TEST(DirectoryLock, OnAFileSystemWithoutLocksNothingIsHeldAndTheRunGoesOn) {
    TempDirectory directory;
    for (const int errnoValue : {ENOLCK, ENOSYS, EOPNOTSUPP}) {
        SCOPED_TRACE(errnoValue);
        FailingSystemCalls failing({"flock"}, errnoValue);
        std::optional<DirectoryLock> lock;
        EXPECT_EQ(errorOf([&] { lock.emplace(systemFileCalls(), Here().directory); }), 0);
        // The test also holds for an empty optional, so it does not reach into a lock that was
        // never made.
        EXPECT_FALSE(lock && lock->held());
    }
}

// A directory that may be written but not read (0333), or read but not
// written (0555, with no lock file yet): either way one run at a time.
TEST(DirectoryLock, HoldsWhereTheDirectoryMayOnlyBeWrittenOrOnlyRead) {
    TempDirectory directory;
    ::chmod(directory.path().c_str(), 0711);  // so that an ordinary user can reach it
    for (const ::mode_t mode : {0333, 0555}) {
        SCOPED_TRACE(mode);
        std::filesystem::remove_all("jobs");
        std::filesystem::create_directory("jobs");
        ::chmod("jobs", mode);
        // Root is not bound by permission bits, so the modes mean something only for an ordinary
        // user.
        const int status = asOrdinaryUser([] {
            const Directory jobs(systemFileCalls(), "jobs");
            const DirectoryLock first(systemFileCalls(), jobs);
            // A status other than 70 keeps a first lock that was not held apart from a second one
            // that was properly refused.
            if (!first.held()) return 1;
            const Directory again(systemFileCalls(), "jobs");
            return errorOf([&] { DirectoryLock second(systemFileCalls(), again); });
        });
        EXPECT_EQ(status, 70);
        ::chmod("jobs", 0755);
    }
}

TEST(FileCalls, EveryCallIsMadeAgainWhereASignalCutItShort) {
    TempDirectory directory;
    writeFile("real.cfg", oldContent);
    // Writing through a link brings the calls that follow links into the test as well.
    std::filesystem::create_symlink("real.cfg", "cadencer.cfg");
    std::vector<std::string> failed;
    std::string read;
    int error = 0;
    {
        // Kept in a block of its own so that the reads and checks after it use undisturbed calls;
        // the record of what was cut short is copied out before the object goes.
        FailingSystemCalls signals(FailingSystemCalls::all);
        error = errorOf([&] {
            const Here here;
            const DirectoryLock lock(systemFileCalls(), here.directory);
            // Room for 4096 bytes is reserved but 34 are written, so the file has to be cut back
            // to its content. Otherwise the reserved rest would stay at its end.
            ReplacementRoom room(systemFileCalls(), here.directory, "cadencer.cfg", 4096);
            room.replaceWith(newContent);
            replaceFile(systemFileCalls(), here.directory, "cadencer.cfg", newContent);
            read = readWholeFile(systemFileCalls(), here.directory, "cadencer.cfg").bytes;
            replaceFile(systemFileCalls(), here.directory, "temp.dat", "x", Replacing::Name);
            deleteFile(systemFileCalls(), here.directory, "temp.dat");
        });
        failed = signals.failed;
    }
    EXPECT_EQ(error, 0);
    EXPECT_EQ(read, newContent);
    EXPECT_EQ(readFile("real.cfg"), newContent);
    EXPECT_EQ(directoryEntries("."), (std::vector<std::string>{".cadencer.lock", "cadencer.cfg", "real.cfg"}));
    std::vector<std::string> expected{"openat",   "fstatat", "fstat", "readlinkat", "faccessat", "read",
                                      "write",    "fchmod",  "fsync", "close",      "renameat",  "unlinkat",
                                      "flock",    "posix_fallocate", "ftruncate"};
    if (::geteuid() == 0) expected.push_back("fchown");  // only root gives a file back to its owner
    std::sort(expected.begin(), expected.end());
    std::sort(failed.begin(), failed.end());
    // A call may be cut short many times. unique removes only neighbours that are equal, so the
    // list has to be sorted first.
    failed.erase(std::unique(failed.begin(), failed.end()), failed.end());
    EXPECT_EQ(failed, expected) << "each of them was cut short at least once";
}

}  // namespace
}  // namespace cadencer
