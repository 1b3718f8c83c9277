// Finding the directory the run started in, and returning to it.
#pragma once

#include <string>

#include "files/file_calls.h"

namespace cadencer {

class Console;
class Directory;

inline const std::string scratchFileName = "temp.dat";

// Learns the current directory through the interpreter's "cd > temp.dat",
// which is read from and deleted in `start`, the directory the run started in.
void captureHomeDirectory(Console& console, FileCalls& calls, const Directory& start, std::string& homeDirectory);

// Selects the home directory's drive and changes back to it.
void restoreHomeDirectory(Console& console, const std::string& homeDirectory);

}  // namespace cadencer
