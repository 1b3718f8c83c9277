// Where a run looks for each entry's directory and program, and whether they
// are there: the launcher's rule for a command's directory, then the shell's
// (or cmd.exe's) search for the program of the command.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "checklist/checklist_entry.h"
#include "listedit/run_check.h"

namespace cadencer {

class Directory;
class FileCalls;

// How the system the commands run on finds a program.
struct ProgramSearch {
    enum class Rules {
        Shell,  // /bin/sh: a name with a slash is a path, any other is looked for along PATH
        Cmd,    // cmd.exe: the current directory first, then PATH, each name also with PATHEXT's extensions
    };
    Rules rules = Rules::Shell;
    std::vector<std::string> path;        // PATH's directories, in order ("" for the current one)
    std::vector<std::string> extensions;  // PATHEXT's, for cmd.exe
    // A text with its environment variables expanded as the interpreter
    // expands them (%VAR% for cmd.exe); none: the text as it stands.
    std::function<std::string(const std::string&)> expand;
};

// For each entry, in file order, what a run meets before its program starts:
// a directory that does not exist, a program that is found nowhere the run
// looks. `commandLines`: the line of each entry's command in the file.
// Where an earlier job may have left the run in another directory, a
// relative name is not looked for.
std::vector<Finding> commandFindings(FileCalls& calls, const Directory& start, const Checklist& entries,
                                     const std::vector<int>& commandLines, const ProgramSearch& search);

}  // namespace cadencer
