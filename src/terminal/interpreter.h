// The command interpreter on Linux: the program named by COMSPEC, else the
// system's shell, started with "-c" and the line.
#pragma once

#include <string>

namespace cadencer {

// COMSPEC when it is set, else /bin/sh.
std::string interpreterProgram();

}  // namespace cadencer
