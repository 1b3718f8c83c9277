// The command interpreter on Windows: cmd.exe (COMSPEC) on the program's own
// console. A drive line and a "cd" line that changes directory are carried
// out here, in the program's own process, because a change made inside
// "cmd /c" ends with it; every other line, "cd" that prints and
// "cd > temp.dat" among them, is cmd.exe's.
#pragma once

#include <functional>
#include <string>

#include "console/host.h"
#include "console/screen.h"

namespace cadencer {

// Longest line that may start the interpreter: its command tail's limit.
constexpr std::size_t longestWindowsInterpretedLine = 124;

// COMSPEC when it is set, else cmd.exe in the system folder.
std::wstring windowsInterpreterProgram();

// The line CreateProcessW is given: the interpreter, /s /c, the line quoted,
// which /s hands on exactly as it stands.
std::wstring interpreterCommandLine(const std::wstring& program, const std::string& line);

// Starts the interpreter for one line on the program's console and waits
// for it to end; 0, or 7 (too little memory) or 5 when it cannot be started.
int startWindowsInterpreter(const std::string& line);

// Carries out one command line; returns 0 or an error number. Only a line
// that starts the interpreter takes the type-ahead.
using StartLine = std::function<int(const std::string& line, const TypeAhead& keys)>;
int carryOutWindowsCommandLine(const std::string& line, Screen& screen, TypeAhead& typeAhead, const StartLine& start);

}  // namespace cadencer
