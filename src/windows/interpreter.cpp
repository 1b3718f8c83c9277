// Starting cmd.exe with /s /c and waiting for its exit code.
#include "windows/interpreter.h"

#include <windows.h>

#include <vector>

#include "text/error_numbers.h"
#include "windows/wide_text.h"

namespace cadencer {

// Runs one command line through the command interpreter and blocks until it ends. The program's
// path is found first, then quoted into a command line, and the process is started from both; the
// result carries either an error number or the exit code.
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

// For dir "a b" the part after /c is "dir "a b"": /s strips just the outer pair of quotes, so the
// inner ones need no escaping.
std::wstring interpreterCommandLine(const std::wstring& program, const std::string& line) {
    return L"\"" + program + L"\" /s /c \"" + wideOf(line) + L"\"";
}

InterpreterRun startWindowsInterpreter(const std::string& line) {
    const std::wstring program = windowsInterpreterProgram();
    // Not const, because CreateProcessW may write into the command line buffer it is given.
    std::wstring commandLine = interpreterCommandLine(program, line);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // No handle of ours is inherited: the directory lock stays the program's.
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        // Fetched at once, before another system call can overwrite it.
        const DWORD error = GetLastError();
        const bool memory =
            error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY || error == ERROR_COMMITMENT_LIMIT;
        return InterpreterRun{memory ? outOfMemory : illegalFunctionCall, {}, {}};
    }
    CloseHandle(process.hThread);
    // No time limit: the calling thread stands still for as long as the command runs.
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 0;
    InterpreterRun run;
    // The exit code is unsigned, so one above 0x7FFFFFFF turns up as a negative int.
    if (GetExitCodeProcess(process.hProcess, &exitCode)) run.end = CommandEnd{CommandEnd::Way::Exited, static_cast<int>(exitCode)};
    CloseHandle(process.hProcess);
    return run;
}

}  // namespace cadencer
