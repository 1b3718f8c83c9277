// The command interpreter on Linux. Lines that only set drive or directory
// state are carried out here, in the program's own process, so that their
// effect lasts; every other line starts the interpreter program.
#pragma once

#include <functional>
#include <string>

#include "console/screen.h"

namespace cadencer {

// Longest line that may start the interpreter: its command tail's limit.
constexpr std::size_t longestInterpretedLine = 124;

// COMSPEC when it is set, else /bin/sh.
std::string interpreterProgram();

// Starts `program` with "-c" and the line; returns 0 or an error number.
using StartInterpreter = std::function<int(const std::string& program, const std::string& commandLine)>;

// Carries out one command line; returns 0 or the error number of a failure
// to start the interpreter (5 for a line too long for it).
int interpretCommandLine(const std::string& commandLine, Screen& screen, const StartInterpreter& start);

}  // namespace cadencer
