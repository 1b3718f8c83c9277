// The one atomic writer, the reader and the directory lock on the Windows
// file calls.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "text/error_numbers.h"
#include "text/run_error.h"
#include "files/file_calls.h"
#include "files/text_file.h"
#include "support/error_of.h"
#include "temp_folder.h"
#include "windows/system_errors.h"

namespace cadencer {
namespace {

namespace fs = std::filesystem;
using testing::errorOf;
using testing::fileText;
using testing::TempFolder;
using testing::writeText;

// Exercises the file replacing, reading, deleting and locking functions against real files through
// the system's own file calls. Each file test creates a temporary folder, opens "." as a Directory
// and passes that to the function under test, so the folder has to be the current directory by the
// time "." is opened. Results are then checked by a separate route, through std::filesystem, file
// attributes and a sorted listing that exposes leftover files. Failures are compared by run error
// number, and a closing table test covers the mapping from Windows codes to those numbers without
// touching the disk.
std::vector<std::string> namesIn(const std::wstring& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // Directory iteration has no specified order, so the names are sorted to compare reliably with
    // a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(WindowsFiles, TheRewriteReplacesTheFileWholeAndLeavesNothingBeside) {
    TempFolder folder;
    FileCalls& calls = systemFileCalls();
    const Directory here(calls, ".");
    // The sizes go up and then down to nothing, so bytes left over from a longer earlier version
    // would show in the comparison.
    for (const std::string bytes : {"first\r\n", "second, longer\r\n", ""}) {
        SCOPED_TRACE(bytes);
        replaceFile(calls, here, "cadencer.cfg", bytes);
        EXPECT_EQ(fileText(fs::path(folder.path()) / L"cadencer.cfg"), bytes);
        EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"cadencer.cfg"});
    }
}

TEST(WindowsFiles, AReadOnlyChecklistIsRefusedWithError75AndKept) {
    TempFolder folder;
    const fs::path file = fs::path(folder.path()) / L"cadencer.cfg";
    writeText(file, "old\r\n");
    // Set only after the old text is written, since Windows refuses to open a read-only file for
    // writing.
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
    FileCalls& calls = systemFileCalls();
    const Directory here(calls, ".");
    EXPECT_EQ(errorOf([&] { replaceFile(calls, here, "cadencer.cfg", "new\r\n"); }), accessRefused);
    EXPECT_EQ(fileText(file), "old\r\n");
    // A refused rewrite must also leave no half-finished file next to the old one.
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"cadencer.cfg"});
    // Declared outside the try block so that the text outlives the caught error and can be checked
    // below.
    std::string reason;
    try {
        deleteFile(calls, here, "cadencer.cfg");
        ADD_FAILURE() << "a read-only checklist was deleted";
    } catch (const RunError& error) {
        EXPECT_EQ(error.number(), accessRefused);
        reason = error.reason();
    }
    EXPECT_TRUE(fs::exists(file));
    // What standard error says after the end: the system's words for the failure, on one line.
    EXPECT_FALSE(reason.empty());
    // Windows message texts usually end in a full stop and a line break, so "Access is
    // denied.\r\n" has to arrive as "Access is denied".
    EXPECT_EQ(reason.find_first_of("\r\n"), std::string::npos) << reason;
    EXPECT_FALSE(reason.ends_with('.')) << reason;
}

TEST(WindowsFiles, AHiddenChecklistStaysHidden) {
    TempFolder folder;
    const fs::path file = fs::path(folder.path()) / L"cadencer.cfg";
    writeText(file, "old\r\n");
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN));
    FileCalls& calls = systemFileCalls();
    const Directory here(calls, ".");
    replaceFile(calls, here, "cadencer.cfg", "new\r\n");
    EXPECT_EQ(fileText(file), "new\r\n");
    // Masking leaves just the hidden bit, as other attributes such as archive may be set too.
    EXPECT_NE(GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

TEST(WindowsFiles, ReadingAndDeletingWhatIsNotThereIsError53) {
    TempFolder folder;
    FileCalls& calls = systemFileCalls();
    const Directory here(calls, ".");
    EXPECT_EQ(errorOf([&] { readWholeFile(calls, here, "temp.dat"); }), fileNotFound);
    EXPECT_EQ(errorOf([&] { deleteFile(calls, here, "temp.dat"); }), fileNotFound);
    // A folder bearing the file's name counts as a missing file when read, not as refused access.
    fs::create_directory(fs::path(folder.path()) / L"cadencer.cfg");
    EXPECT_EQ(errorOf([&] { readWholeFile(calls, here, "cadencer.cfg"); }), fileNotFound);
}

TEST(WindowsFiles, FilesAreFoundInTheDirectoryHeldOpenWhereverTheRunHasGone) {
    TempFolder folder;
    writeText(fs::path(folder.path()) / L"temp.dat", "C:\\UTIL\r\n");
    FileCalls& calls = systemFileCalls();
    const Directory here(calls, ".");
    fs::create_directory(fs::path(folder.path()) / L"elsewhere");
    // The move comes after "." was opened; a name resolved against the current directory would now
    // be sought in "elsewhere" and missed.
    SetCurrentDirectoryW((folder.path() + L"\\elsewhere").c_str());
    EXPECT_EQ(readWholeFile(calls, here, "temp.dat").bytes, "C:\\UTIL\r\n");
    deleteFile(calls, here, "temp.dat");
    EXPECT_FALSE(fs::exists(fs::path(folder.path()) / L"temp.dat"));
}

TEST(WindowsFiles, OneRunAtATimeHoldsTheDirectory) {
    TempFolder folder;
    FileCalls& calls = systemFileCalls();
    const Directory here(calls, ".");
    {
        const DirectoryLock first(calls, here);
        EXPECT_TRUE(first.held());
        // A second Directory on the same folder shows that the lock excludes other holders by
        // folder, not by Directory object.
        const Directory again(calls, ".");
        EXPECT_EQ(errorOf([&] { const DirectoryLock second(calls, again); }), fileLocked);
    }
    // The lock file goes with the lock.
    EXPECT_TRUE(namesIn(folder.path()).empty());
    const DirectoryLock later(calls, here);
    EXPECT_TRUE(later.held());
}

TEST(WindowsFiles, SystemFailuresHaveTheirErrorNumbers) {
    struct Case {
        DWORD code;
        int number;
    };
    // Several system codes share one number: ERROR_ACCESS_DENIED (5) and ERROR_WRITE_PROTECT (19)
    // both become accessRefused.
    const Case cases[] = {
        {ERROR_FILE_NOT_FOUND, fileNotFound},  {ERROR_PATH_NOT_FOUND, pathNotFound},
        {ERROR_ACCESS_DENIED, accessRefused},  {ERROR_WRITE_PROTECT, accessRefused},
        {ERROR_SHARING_VIOLATION, fileLocked}, {ERROR_LOCK_VIOLATION, fileLocked},
        {ERROR_DISK_FULL, diskFull},           {ERROR_HANDLE_DISK_FULL, diskFull},
        {ERROR_TOO_MANY_OPEN_FILES, tooManyFiles}, {ERROR_INVALID_NAME, pathNotFound},
        {ERROR_NOT_READY, deviceIoError},      {ERROR_CRC, deviceIoError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(errorNumberOfWindowsError(c.code), c.number);
    }
}

}  // namespace
}  // namespace cadencer
