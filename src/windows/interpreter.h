// The command interpreter on Windows: cmd.exe (COMSPEC) on the program's own
// console, started for one line.
#pragma once

#include <string>

#include "console/command_end.h"

namespace cadencer {

// COMSPEC when it is set, else cmd.exe in the system folder.
std::wstring windowsInterpreterProgram();

// The line CreateProcessW is given: the interpreter, /s /c, the line quoted,
// which /s hands on exactly as it stands.
std::wstring interpreterCommandLine(const std::wstring& program, const std::string& line);

// Starts the interpreter for one line on the program's console and waits
// for it to end; its exit code, or the error 7 (too little memory) or 5
// when it cannot be started.
InterpreterRun startWindowsInterpreter(const std::string& line);

}  // namespace cadencer
