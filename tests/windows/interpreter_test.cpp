/*
 * Runs command lines and cmd.exe against the real process and disk, then checks where the process
 * stands and what was written. A line given to Lines goes through carryOutCommandLine with a
 * DirectoryHost, whose directory calls reach Windows itself. The interpreter tests call
 * startWindowsInterpreter directly and read back files or exit codes. Current directory, drive and
 * environment belong to the whole process, so tests share them, and most rely on a new TempFolder
 * being the current directory.
 */
#include "windows/interpreter.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/command_line.h"
#include "files/file_calls.h"
#include "support/screen_text.h"
#include "temp_folder.h"
#include "windows/directories.h"
#include "windows/wide_text.h"

namespace cadencer {
namespace {

namespace fs = std::filesystem;
using testing::fileText;
using testing::narrow;
using testing::TempFolder;

// The console's command-line rules on the Windows directory primitives, with
// the lines that would start cmd.exe recorded instead.
class DirectoryHost final : public Host {
public:
    // Clock, keys, display and printer are inert here; only the three directory calls act on the
    // process.
    WallClock wallClock() override { return {}; }
    Instant monotonicNow() override { return Instant{0}; }
    std::optional<KeyEvent> nextKey(Instant) override { return std::nullopt; }
    void present(const Screen&) override {}
    std::string currentDirectory() override { return narrowOf(currentWindowsDirectory()); }
    bool changeDirectory(const std::string& path) override { return changeWindowsDirectory(wideOf(path)); }
    bool selectDrive(char letter) override { return selectWindowsDrive(static_cast<wchar_t>(letter)); }
    InterpreterRun startInterpreter(const std::string& line, Screen&, const TypeAhead&) override {
        started.push_back(line);
        return {};
    }
    bool startPrinter() override { return false; }
    void printerWrite(std::string_view) override {}
    void stopPrinter() override {}

    // Stays empty when a line was carried out without cmd.exe, which is how the directory tests
    // tell the two apart.
    std::vector<std::string> started;
};

// Screen, type-ahead and recorded lines are fresh in each instance, but the current directory is
// not: it carries over from whatever ran before.
struct Lines {
    DirectoryHost host;
    Screen screen;
    TypeAhead typeAhead{"x"};
    // Returns only the error number. A directory or drive that is not there still gives 0; its
    // message is on the screen.
    int line(const std::string& text, LineKind kind = LineKind::Command) {
        return carryOutCommandLine(text, kind, LineContext{host, systemFileCalls(), screen, typeAhead}).error;
    }
};

TEST(WindowsDirectories, DirectoryChangesLastAfterTheLine) {
    TempFolder folder;
    fs::create_directory(fs::path(folder.path()) / L"one");
    fs::create_directory(fs::path(folder.path()) / L"two words");
    struct Case {
        const char* line;
        LineKind kind;
        std::wstring directory;  // current afterwards, under the folder
        const char* message;     // on the screen's first row
    };
    // The directory is a suffix to the folder's path, so an empty one means that the line changed
    // nothing. In "cd %cadencer_part% words" the name matches CADENCER_PART in spite of its case,
    // and the line becomes "cd two words".
    const Case cases[] = {
        {"cd one", LineKind::Command, L"\\one", ""},
        {"CD ONE", LineKind::Command, L"\\one", ""},
        {"cd two words", LineKind::DirectoryChange, L"\\two words", ""},
        {"cd one\\", LineKind::DirectoryChange, L"\\one", ""},
        {"cd missing", LineKind::Command, L"", "Invalid directory"},
        {"cd missing", LineKind::DirectoryChange, L"", "Invalid directory"},
        // Environment variables are expanded as cmd.exe expands them; one
        // that is not set stays as written.
        {"cd %CADENCER_JOBS%", LineKind::DirectoryChange, L"\\one", ""},
        {"cd %cadencer_part% words", LineKind::Command, L"\\two words", ""},
        {"cd %CADENCER_NOT_SET%", LineKind::DirectoryChange, L"", "Invalid directory"},
    };
    SetEnvironmentVariableW(L"CADENCER_JOBS", (folder.path() + L"\\one").c_str());
    SetEnvironmentVariableW(L"CADENCER_PART", L"two");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Each case starts from the folder again; otherwise the second "cd one" would look for
        // one\one.
        SetCurrentDirectoryW(folder.path().c_str());
        Lines run;
        EXPECT_EQ(run.line(c.line, c.kind), 0);
        EXPECT_TRUE(run.host.started.empty());
        // In the letter case of the disk, whatever the line's.
        EXPECT_EQ(currentWindowsDirectory(), folder.path() + c.directory);
        EXPECT_EQ(run.screen.rowText(1), testing::row80(c.message));
        // The waiting key must survive, since a directory change reads no input.
        EXPECT_EQ(run.typeAhead, TypeAhead{"x"});
    }
}

// A "cd" to another drive's folder changes that drive's directory, not the
// current drive; selecting the drive later goes there, and back again. The
// test run gives Q: a folder of its own.
TEST(WindowsDirectories, EachDriveKeepsItsOwnDirectory) {
    TempFolder folder;
    std::error_code ignored;
    // Clears what an interrupted run may have left: create_directory returns false for a folder
    // that exists, and the assertion would fail.
    fs::remove_all(L"Q:\\inner", ignored);
    ASSERT_TRUE(fs::create_directory(L"Q:\\inner"));
    // The drive part of the path, such as "C:", to come back by.
    const std::string home = narrow(folder.path().substr(0, 2));
    Lines run;
    EXPECT_EQ(run.line("cd q:\\INNER", LineKind::DirectoryChange), 0);
    EXPECT_EQ(currentWindowsDirectory(), folder.path());
    EXPECT_EQ(run.line("q:", LineKind::DriveSelection), 0);
    EXPECT_EQ(currentWindowsDirectory(), L"Q:\\inner");
    EXPECT_EQ(run.line(home, LineKind::DriveSelection), 0);
    EXPECT_EQ(currentWindowsDirectory(), folder.path());
    // The same selection as a plain command, without the DriveSelection kind.
    EXPECT_EQ(run.line("Q:"), 0);
    EXPECT_EQ(currentWindowsDirectory(), L"Q:\\inner");
    EXPECT_TRUE(run.host.started.empty());
    // Leaves Q:\inner first, because Windows does not remove a directory that is a process's
    // current one.
    SetCurrentDirectoryW(folder.path().c_str());
    fs::remove_all(L"Q:\\inner", ignored);
}

TEST(WindowsDirectories, ADriveThatIsNotThereChangesNothing) {
    TempFolder folder;
    Lines run;
    // Needs a test run in which no drive R: exists.
    EXPECT_EQ(run.line("R:", LineKind::DriveSelection), 0);
    EXPECT_EQ(currentWindowsDirectory(), folder.path());
    EXPECT_EQ(run.screen.rowText(1), testing::row80("Invalid drive specification"));
}

TEST(WindowsDirectories, TheDirectoryRecordHoldsTheDirectoryMadeCurrent) {
    TempFolder folder;
    fs::create_directory(fs::path(folder.path()) / L"one");
    Lines run;
    EXPECT_EQ(run.line("cd one", LineKind::DirectoryChange), 0);
    // The relative name lands in "one", so both the file's place and its contents show the change
    // made by the line before.
    EXPECT_EQ(run.line("cd > temp.dat", LineKind::DirectoryRecord), 0);
    EXPECT_EQ(fileText(fs::path(folder.path()) / L"one" / L"temp.dat"), narrow(folder.path()) + "\\one\r\n");
}

// With /s, cmd.exe strips just the first and the last quote after /c, so quotes inside the line
// and blanks at its end survive.
TEST(WindowsInterpreter, TheLineReachesCmdExactlyAsItStands) {
    EXPECT_EQ(interpreterCommandLine(L"C:\\windows\\system32\\cmd.exe", "C:\\DOS\\SCAN.EXE C:\\ /A   "),
              L"\"C:\\windows\\system32\\cmd.exe\" /s /c \"C:\\DOS\\SCAN.EXE C:\\ /A   \"");
    EXPECT_EQ(interpreterCommandLine(L"cmd.exe", "echo \"quoted\" & ver"), L"\"cmd.exe\" /s /c \"echo \"quoted\" & ver\"");
}

TEST(WindowsInterpreter, CmdRunsInTheDirectoryTheProgramMadeCurrent) {
    TempFolder folder;
    fs::create_directory(fs::path(folder.path()) / L"one");
    ASSERT_TRUE(changeWindowsDirectory(L"one"));
    // The child process inherits the current directory. The second half of the line shows that "&"
    // is left for cmd.exe to interpret.
    EXPECT_EQ(startWindowsInterpreter("cd > where.txt & echo done>> where.txt").error, 0);
    EXPECT_EQ(fileText(fs::path(folder.path()) / L"one" / L"where.txt"), narrow(folder.path()) + "\\one\r\ndone\r\n");
}

// The exit code of cmd.exe, as GetExitCodeProcess tells it, is how the command ended.
TEST(WindowsInterpreter, TheInterpretersExitCodeIsHowTheCommandEnded) {
    for (const int code : {0, 1, 3}) {
        SCOPED_TRACE(code);
        const InterpreterRun run = startWindowsInterpreter("exit " + std::to_string(code));
        // A command that ends with 3 was still started properly: error stays 0 and the code
        // appears only in the end.
        EXPECT_EQ(run.error, 0);
        EXPECT_EQ(run.end, (CommandEnd{CommandEnd::Way::Exited, code}));
    }
}

TEST(WindowsInterpreter, AnInterpreterThatIsNotThereIsErrorFive) {
    wchar_t saved[MAX_PATH + 1];
    const DWORD length = GetEnvironmentVariableW(L"COMSPEC", saved, MAX_PATH + 1);
    // COMSPEC names the interpreter to start, so a path that does not exist makes the start itself
    // fail.
    SetEnvironmentVariableW(L"COMSPEC", L"C:\\nowhere\\command.com");
    EXPECT_EQ(startWindowsInterpreter("ver").error, 5);
    // A length of 0 means there was no value to save, and nullptr then deletes the variable, so
    // later tests do not inherit the false path.
    SetEnvironmentVariableW(L"COMSPEC", length > 0 ? saved : nullptr);
}

}  // namespace
}  // namespace cadencer
