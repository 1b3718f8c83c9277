// The platform's own interpreter for the simulated host: each build links
// its own implementation (the Linux one runs it on a pseudo-terminal).
#pragma once

#include <string>

#include "console/host.h"
#include "console/screen.h"

namespace cadencer::testing {

// The program the platform's host would start for a command line.
std::string platformInterpreterProgram();

// Runs the line through the real interpreter in the directory, its output
// into the screen model: how it ended, or the error number.
InterpreterRun runRealInterpreter(const std::string& commandLine, Screen& screen, const TypeAhead& keys,
                       const std::string& directory);

}  // namespace cadencer::testing
