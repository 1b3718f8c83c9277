#include "windows/interpreter.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/screen_text.h"
#include "windows/directories.h"

namespace cadencer {
namespace {

namespace fs = std::filesystem;

// A fresh folder that is the current directory while the guard lives.
class TempFolder {
public:
    TempFolder() {
        previous_ = currentWindowsDirectory();
        wchar_t base[MAX_PATH + 1];
        GetTempPathW(MAX_PATH + 1, base);
        for (unsigned n = GetCurrentProcessId() * 1000u;; ++n) {
            path_ = std::wstring(base) + L"cadencer-" + std::to_wstring(n);
            if (CreateDirectoryW(path_.c_str(), nullptr)) break;
        }
        SetCurrentDirectoryW(path_.c_str());
    }
    ~TempFolder() {
        SetCurrentDirectoryW(previous_.c_str());
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const std::wstring& path() const { return path_; }

private:
    std::wstring path_;
    std::wstring previous_;
};

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Started {
    std::vector<std::string> lines;
    std::vector<TypeAhead> keys;
    StartLine recorder() {
        return [this](const std::string& line, const TypeAhead& given) {
            lines.push_back(line);
            keys.push_back(given);
            return 0;
        };
    }
};

TEST(WindowsInterpreter, DirectoryChangesAreCarriedOutHereAndLast) {
    TempFolder folder;
    fs::create_directory(fs::path(folder.path()) / L"one");
    fs::create_directory(fs::path(folder.path()) / L"two words");
    struct Case {
        const char* line;
        std::wstring directory;  // current afterwards, under the folder
        const char* message;     // on the screen's first row
    };
    const Case cases[] = {
        {"cd one", L"\\one", ""},
        {"CD one", L"\\one", ""},
        {"cd \"two words\"", L"\\two words", ""},
        {"cd two words", L"\\two words", ""},
        {"cd   one   ", L"\\one", ""},
        {"cd missing", L"", "Invalid directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        SetCurrentDirectoryW(folder.path().c_str());
        Screen screen;
        TypeAhead typeAhead{"x"};
        Started started;
        EXPECT_EQ(carryOutWindowsCommandLine(c.line, screen, typeAhead, started.recorder()), 0);
        EXPECT_TRUE(started.lines.empty());
        EXPECT_EQ(currentWindowsDirectory(), folder.path() + c.directory);
        EXPECT_EQ(screen.rowText(1), testing::row80(c.message));
        EXPECT_EQ(typeAhead, TypeAhead{"x"});
    }
}

TEST(WindowsInterpreter, OtherLinesStartTheInterpreterWithTheTypeAhead) {
    TempFolder folder;
    const char* lines[] = {"cd",        "cd ",          "cd C:",    "cd > temp.dat", "cd one && dir",
                           "cd\\",      "cd..",         "cdrom",    "dir /w",        "\\S",
                           "cd /?",     "echo a&b"};
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        Screen screen;
        TypeAhead typeAhead{"a", "\r"};
        Started started;
        EXPECT_EQ(carryOutWindowsCommandLine(line, screen, typeAhead, started.recorder()), 0);
        ASSERT_EQ(started.lines, std::vector<std::string>{line});
        EXPECT_EQ(started.keys.front(), (TypeAhead{"a", "\r"}));
        EXPECT_TRUE(typeAhead.empty());
        EXPECT_EQ(currentWindowsDirectory(), folder.path());
    }
}

TEST(WindowsInterpreter, ALineOverTheCommandTailsLimitIsErrorFive) {
    Screen screen;
    TypeAhead typeAhead;
    Started started;
    EXPECT_EQ(carryOutWindowsCommandLine("echo " + std::string(120, 'x'), screen, typeAhead, started.recorder()), 5);
    EXPECT_TRUE(started.lines.empty());
    EXPECT_EQ(carryOutWindowsCommandLine("echo " + std::string(119, 'x'), screen, typeAhead, started.recorder()), 0);
    EXPECT_EQ(started.lines.size(), 1u);
}

TEST(WindowsInterpreter, TheLineReachesCmdExactlyAsItStands) {
    EXPECT_EQ(interpreterCommandLine(L"C:\\windows\\system32\\cmd.exe", "C:\\DOS\\SCAN.EXE C:\\ /A   "),
              L"\"C:\\windows\\system32\\cmd.exe\" /s /c \"C:\\DOS\\SCAN.EXE C:\\ /A   \"");
    EXPECT_EQ(interpreterCommandLine(L"cmd.exe", "echo \"quoted\" & ver"), L"\"cmd.exe\" /s /c \"echo \"quoted\" & ver\"");
}

// The drive letters and their directories, as cmd.exe keeps them: a "cd" to
// another drive's folder changes that drive's directory, not the current
// drive, and selecting the drive later goes there. The test run gives Q: a
// folder of its own.
TEST(WindowsInterpreter, EachDriveKeepsItsOwnDirectory) {
    TempFolder folder;
    std::error_code ignored;
    fs::remove_all(L"Q:\\inner", ignored);
    ASSERT_TRUE(fs::create_directory(L"Q:\\inner"));
    Screen screen;
    TypeAhead typeAhead;
    Started started;

    EXPECT_EQ(carryOutWindowsCommandLine("cd Q:\\inner", screen, typeAhead, started.recorder()), 0);
    EXPECT_EQ(currentWindowsDirectory(), folder.path());
    EXPECT_EQ(carryOutWindowsCommandLine("q:", screen, typeAhead, started.recorder()), 0);
    EXPECT_EQ(currentWindowsDirectory(), L"Q:\\inner");
    const std::wstring home(folder.path().substr(0, 2));
    EXPECT_EQ(carryOutWindowsCommandLine(std::string(home.begin(), home.end()), screen, typeAhead, started.recorder()),
              0);
    EXPECT_EQ(currentWindowsDirectory(), folder.path());
    EXPECT_EQ(carryOutWindowsCommandLine("Q:", screen, typeAhead, started.recorder()), 0);
    EXPECT_EQ(currentWindowsDirectory(), L"Q:\\inner");
    EXPECT_TRUE(started.lines.empty());
    SetCurrentDirectoryW(folder.path().c_str());
    fs::remove_all(L"Q:\\inner", ignored);
}

TEST(WindowsInterpreter, ADriveThatIsNotThereChangesNothing) {
    TempFolder folder;
    Screen screen;
    TypeAhead typeAhead;
    Started started;
    EXPECT_EQ(carryOutWindowsCommandLine("R:", screen, typeAhead, started.recorder()), 0);
    EXPECT_EQ(currentWindowsDirectory(), folder.path());
    EXPECT_EQ(screen.rowText(1), testing::row80("Invalid drive specification"));
}

TEST(WindowsInterpreter, CmdWritesTheDirectoryTheProgramMadeCurrent) {
    TempFolder folder;
    fs::create_directory(fs::path(folder.path()) / L"one");
    Screen screen;
    TypeAhead typeAhead;
    const StartLine real = [](const std::string& line, const TypeAhead&) { return startWindowsInterpreter(line); };
    EXPECT_EQ(carryOutWindowsCommandLine("cd one", screen, typeAhead, real), 0);
    EXPECT_EQ(carryOutWindowsCommandLine("cd > temp.dat", screen, typeAhead, real), 0);
    const std::wstring expected = folder.path() + L"\\one\r\n";
    EXPECT_EQ(fileText(fs::path(folder.path()) / L"one" / L"temp.dat"), std::string(expected.begin(), expected.end()));
}

TEST(WindowsInterpreter, AnInterpreterThatIsNotThereIsErrorFive) {
    wchar_t saved[MAX_PATH + 1];
    const DWORD length = GetEnvironmentVariableW(L"COMSPEC", saved, MAX_PATH + 1);
    SetEnvironmentVariableW(L"COMSPEC", L"C:\\nowhere\\command.com");
    EXPECT_EQ(startWindowsInterpreter("ver"), 5);
    SetEnvironmentVariableW(L"COMSPEC", length > 0 ? saved : nullptr);
}

}  // namespace
}  // namespace cadencer
