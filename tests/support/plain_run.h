// A program run with no terminal, as a script runs it: its exit status and
// what it wrote on standard output and standard error.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/temp_directory.h"

namespace cadencer::testing {

struct PlainRun {
    int status;
    std::string out;
    std::string err;
};

// Runs the shell command with standard input from /dev/null and its output
// in out.txt and err.txt of `folder`.
inline PlainRun runWithoutTerminal(const std::string& command, const std::string& folder) {
    const int status = std::system((command + " </dev/null >" + folder + "/out.txt 2>" + folder + "/err.txt").c_str());
    return PlainRun{WEXITSTATUS(status), readFile(folder + "/out.txt"), readFile(folder + "/err.txt")};
}

}  // namespace cadencer::testing
