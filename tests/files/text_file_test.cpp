/*
 * Exercises whole-file replacement, deletion and the directory lock against a real temporary
 * directory. Each test first makes a TempDirectory the current one and then opens "." as a
 * Directory, so relative names and the held directory mean the same place. Failures come from
 * FaultyFileCalls, which records the calls made and fails one chosen by index or by name with a
 * given errno; errorOf turns what is thrown into a run error number, 0 for none. After a refused
 * replacement the tests look at the file itself, and mostly at the directory listing, for damage
 * or leftovers.
 */
#include "files/text_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support/error_of.h"
#include "support/faulty_file_calls.h"
#include "support/temp_directory.h"
#include "text/run_error.h"

namespace cadencer {
namespace {

using namespace testing;

// Shorter than newContent, 13 bytes against 34, so a mix of the two or a cut-off write cannot
// equal either.
const std::string oldContent = "old content\r\n";

// The current directory, held open as a run holds the one it started in.
struct Here {
    // Opens "." when the Here is constructed, so a Here must come after the TempDirectory of its
    // test. A temporary Here() lives until the end of the full expression, long enough for the
    // call it is passed to.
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

// A clean rewrite first records the sequence of calls; the loop then repeats the rewrite and fails
// call 0, call 1 and so on. A call added to replaceFile is covered without touching this test, as
// long as the rename is still recorded as "replace".
TEST(ReplaceFile, AFailureAtAnyCallLeavesTheOldFileWholeAndNothingBeside) {
    TempDirectory directory;
    writeFile("cadencer.cfg", oldContent);
    FaultyFileCalls counting;
    replaceFile(counting, Here().directory, "cadencer.cfg", newContent);
    const std::vector<std::string> callsOfARewrite = counting.calls;
    // Every call up to the rename; after it the new content is in place.
    const auto rename = std::find(callsOfARewrite.begin(), callsOfARewrite.end(), "replace");
    ASSERT_NE(rename, callsOfARewrite.end());
    // The index of the rename itself, which the loop includes: a rename that fails must leave the
    // old file too.
    const int lastCall = static_cast<int>(rename - callsOfARewrite.begin());
    for (int failing = 0; failing <= lastCall; ++failing) {
        SCOPED_TRACE(callsOfARewrite[static_cast<std::size_t>(failing)] + " (call " + std::to_string(failing) + ")");
        // Written anew each round, because a round that fails setOwner ends with the new content
        // in place.
        writeFile("cadencer.cfg", oldContent);
        FaultyFileCalls calls;
        calls.failCall = failing;
        calls.failErrno = ENOSPC;
        const int error = errorOf([&] { replaceFile(calls, Here().directory, "cadencer.cfg", newContent); });
        if (callsOfARewrite[static_cast<std::size_t>(failing)] == "setOwner") {
            EXPECT_EQ(error, 0) << "giving the file back to its owner is best effort";
            // The rewrite went through here, so the checks for the old content below do not apply.
            continue;
        }
        EXPECT_EQ(error, 61);
        EXPECT_EQ(readFile("cadencer.cfg"), oldContent);
        EXPECT_EQ(directoryEntries("."), std::vector<std::string>{"cadencer.cfg"});
    }
}

// The room is taken before the content is known; the content written into
// it is the file's whole, however much less it is than the room.
TEST(ReplacementRoom, TheNewFileIsMadeAtOnceAndTakesTheContentWhole) {
    TempDirectory directory;
    writeFile("cadencer.cfg", oldContent);
    const Here here;
    {
        // The constructor already makes the new file, under a name with a leading dot and ".new"
        // at the end. The inner block ends the room before the final checks, so they also cover
        // its destructor.
        ReplacementRoom room(systemFileCalls(), here.directory, "cadencer.cfg", 64 * 1024);
        EXPECT_EQ(directoryEntries("."), (std::vector<std::string>{".cadencer.cfg.new", "cadencer.cfg"}));
        EXPECT_EQ(room.replaceWith(newContent), "");
    }
    EXPECT_EQ(readFile("cadencer.cfg"), newContent);
    EXPECT_EQ(directoryEntries("."), std::vector<std::string>{"cadencer.cfg"});
}

// A room that is never used takes its new file with it; one that cannot be
// had is error 61, with nothing left beside the file.
TEST(ReplacementRoom, AnUnusedRoomOrOneTheDiskHasNotLeavesNothing) {
    TempDirectory directory;
    writeFile("cadencer.cfg", oldContent);
    const Here here;
    { const ReplacementRoom unused(systemFileCalls(), here.directory, "cadencer.cfg", 100); }
    EXPECT_EQ(directoryEntries("."), std::vector<std::string>{"cadencer.cfg"});
    FaultyFileCalls calls;
    calls.failNamed = "reserve";
    calls.failErrno = ENOSPC;
    // The constructor itself must throw: the reservation is made there, not on the first write.
    EXPECT_EQ(errorOf([&] { ReplacementRoom(calls, here.directory, "cadencer.cfg", 100); }), 61);
    EXPECT_EQ(directoryEntries("."), std::vector<std::string>{"cadencer.cfg"});
    EXPECT_EQ(readFile("cadencer.cfg"), oldContent);
}

// Root may write a file whatever its mode, so the refusal has to come from the permission bits and
// not from a failed open.
TEST(ReplaceFile, AReadOnlyFileIsRefusedWith75AlsoForRoot) {
    TempDirectory directory;
    writeFile("cadencer.cfg", oldContent);
    std::filesystem::permissions("cadencer.cfg", std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                                     std::filesystem::perms::others_read);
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
    // Shows that the 75 came by way of the permission question, which was really asked.
    EXPECT_NE(std::find(calls.calls.begin(), calls.calls.end(), "mayWrite"), calls.calls.end());
    EXPECT_EQ(readFile("cadencer.cfg"), oldContent);
}

TEST(DirectoryLock, ASecondRunInTheSameDirectoryMeetsError70) {
    TempDirectory directory;
    const Here here;
    {
        DirectoryLock first(systemFileCalls(), here.directory);
        EXPECT_TRUE(first.held());
        // The second lock goes through a Directory of its own, so the clash is over the directory
        // and not over one shared handle. It happens within one process, so the lock must also
        // hold against its own process.
        EXPECT_EQ(errorOf([&] { DirectoryLock second(systemFileCalls(), Here().directory); }), 70);
    }
    // The first lock went out of scope with the block above; its destructor alone must have
    // released the directory.
    EXPECT_EQ(errorOf([&] { DirectoryLock again(systemFileCalls(), here.directory); }), 0) << "released at the end";
}

TEST(DeleteFile, MissingIs53AndRefusedIs75) {
    TempDirectory directory;
    EXPECT_EQ(errorOf([] { deleteFile(systemFileCalls(), Here().directory, "temp.dat"); }), 53);
    writeFile("temp.dat", "x");
    FaultyFileCalls calls;
    // Calls are counted from 0, so the very first call deleteFile makes is the one refused.
    calls.failCall = 0;
    calls.failErrno = EACCES;
    EXPECT_EQ(errorOf([&] { deleteFile(calls, Here().directory, "temp.dat"); }), 75);
    // Not wrapped in errorOf: had the refused attempt removed the file after all, this would throw
    // 53 and fail the test.
    deleteFile(systemFileCalls(), Here().directory, "temp.dat");
    EXPECT_FALSE(fileExists("temp.dat"));
}

}  // namespace
}  // namespace cadencer
