// The command interpreter on Linux. Lines that only set drive or directory
// state are carried out here, in the program's own process, so that their
// effect lasts; every other line starts the interpreter program.
#pragma once

#include <functional>
#include <string>

#include "console/host.h"
#include "console/screen.h"

namespace cadencer {

// Longest line that may start the interpreter: its command tail's limit.
constexpr std::size_t longestInterpretedLine = 124;

// COMSPEC when it is set, else /bin/sh.
std::string interpreterProgram();

// Starts `program` with "-c" and the line, feeding it the keys first;
// returns 0 or an error number.
using StartInterpreter =
    std::function<int(const std::string& program, const std::string& commandLine, const TypeAhead& keys)>;

// Carries out one command line; returns 0 or the error number of a failure
// to start the interpreter (5 for a line too long for it). Only a line that
// starts the interpreter takes the type-ahead; the others leave it for the
// command that follows.
int interpretCommandLine(const std::string& commandLine, Screen& screen, TypeAhead& typeAhead,
                         const StartInterpreter& start);

}  // namespace cadencer
