// Running a due entry's command from its own directory, and stamping it.
#pragma once

#include <string>

namespace cadencer {

class Console;
class RunLog;
struct ChecklistEntry;
struct LauncherValues;

// The command's text before its last backslash; empty when it has none or
// only a leading one.
std::string commandDirectoryOf(const std::string& command);

// Runs the entry's drive line, its "cd" line and its command, waits two
// seconds and stamps the entry with the date. Where a log is given, the
// command's record goes into it as soon as the command has ended, under
// the entry's number.
void runEntry(Console& console, ChecklistEntry& entry, LauncherValues& values, RunLog* log = nullptr,
              int entryNumber = 0);

}  // namespace cadencer
