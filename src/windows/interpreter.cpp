#include "windows/interpreter.h"

#include <windows.h>

#include <cctype>
#include <string_view>
#include <utility>
#include <vector>

#include "console/glyphs.h"
#include "windows/directories.h"

namespace cadencer {
namespace {

constexpr int cannotStart = 5;
constexpr int tooLittleMemory = 7;
// Characters that make a "cd" line cmd.exe's: redirection, pipes, command
// separators and its escape character.
constexpr std::string_view interpreterSyntax = "<>|&^()";

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last + 1 - first);
}

bool isDriveAlone(std::string_view text) {
    return text.size() == 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':';
}

std::wstring wideOf(std::string_view bytes) {
    std::wstring wide;
    for (char32_t character : decodeText(bytes)) {
        if (character < 0x10000) {
            wide += static_cast<wchar_t>(character);
        } else {
            character -= 0x10000;
            wide += static_cast<wchar_t>(0xD800 + (character >> 10));
            wide += static_cast<wchar_t>(0xDC00 + (character & 0x3FF));
        }
    }
    return wide;
}

void say(Screen& screen, const std::string& text) { screen.print(decodeText(text), true); }

// "cd " and a path, or "cd /d " and a path, which also selects its drive:
// true when carried out here.
bool carryOutDirectoryChange(std::string_view rest, Screen& screen) {
    if (rest.empty() || rest[0] != ' ') return false;  // "cd\", "cd.." and "cdrom" are cmd.exe's
    std::string_view argument = trimmed(rest);
    if (argument.empty() || isDriveAlone(argument) || argument.find_first_of(interpreterSyntax) != std::string_view::npos)
        return false;
    bool selectDrive = false;
    if (argument.size() > 2 && (argument[0] == '/') && (argument[1] == 'd' || argument[1] == 'D') && argument[2] == ' ') {
        selectDrive = true;
        argument = trimmed(argument.substr(3));
    }
    if (argument.empty() || argument[0] == '/') return false;
    // Quotes only group, as cmd.exe's own "cd" takes them.
    std::string unquoted;
    for (char c : argument)
        if (c != '"') unquoted += c;
    const std::wstring path = wideOf(unquoted);
    if (!changeWindowsDirectory(path)) {
        say(screen, "Invalid directory");
        return true;
    }
    if (selectDrive && path.size() >= 2 && path[1] == L':') selectWindowsDrive(path[0]);
    return true;
}

}  // namespace

std::wstring windowsInterpreterProgram() {
    std::vector<wchar_t> value(MAX_PATH + 1);
    DWORD length = GetEnvironmentVariableW(L"COMSPEC", value.data(), static_cast<DWORD>(value.size()));
    if (length >= value.size()) {
        value.resize(length + 1);
        length = GetEnvironmentVariableW(L"COMSPEC", value.data(), static_cast<DWORD>(value.size()));
    }
    if (length > 0 && length < value.size()) return std::wstring(value.data(), length);
    wchar_t system[MAX_PATH + 1];
    const UINT systemLength = GetSystemDirectoryW(system, MAX_PATH + 1);
    return std::wstring(system, systemLength <= MAX_PATH ? systemLength : 0) + L"\\cmd.exe";
}

std::wstring interpreterCommandLine(const std::wstring& program, const std::string& line) {
    return L"\"" + program + L"\" /s /c \"" + wideOf(line) + L"\"";
}

int startWindowsInterpreter(const std::string& line) {
    const std::wstring program = windowsInterpreterProgram();
    std::wstring commandLine = interpreterCommandLine(program, line);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // No handle of ours is inherited: the directory lock stays the program's.
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        const DWORD error = GetLastError();
        return error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY || error == ERROR_COMMITMENT_LIMIT
                   ? tooLittleMemory
                   : cannotStart;
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
    return 0;
}

int carryOutWindowsCommandLine(const std::string& line, Screen& screen, TypeAhead& typeAhead, const StartLine& start) {
    if (isDriveAlone(line)) {
        if (!selectWindowsDrive(static_cast<wchar_t>(line[0]))) say(screen, "Invalid drive specification");
        return 0;
    }
    if (line.size() >= 2 && (line[0] == 'c' || line[0] == 'C') && (line[1] == 'd' || line[1] == 'D') &&
        carryOutDirectoryChange(std::string_view(line).substr(2), screen))
        return 0;
    if (line.size() > longestWindowsInterpretedLine) return cannotStart;
    const TypeAhead keys = std::exchange(typeAhead, TypeAhead{});
    return start(line, keys);
}

}  // namespace cadencer
