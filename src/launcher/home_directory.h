// Running a due entry's command from its own directory, and finding and
// returning to the directory the run started in.
#pragma once

#include <string>

#include "files/file_calls.h"

namespace cadencer {

class Console;
class Directory;
struct ChecklistEntry;
struct LauncherValues;

inline const std::string scratchFileName = "temp.dat";

// Learns the current directory through the interpreter's "cd > temp.dat",
// which is read from and deleted in `start`, the directory the run started in.
void captureHomeDirectory(Console& console, FileCalls& calls, const Directory& start, std::string& homeDirectory);

// The command's text before its last backslash; empty when it has none or
// only a leading one.
std::string commandDirectoryOf(const std::string& command);

// Runs the entry's drive line, its "cd" line and its command, waits two
// seconds and stamps the entry with the date.
void runEntry(Console& console, ChecklistEntry& entry, LauncherValues& values);

void restoreHomeDirectory(Console& console, const std::string& homeDirectory);

}  // namespace cadencer
