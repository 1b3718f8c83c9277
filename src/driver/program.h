// Cadencer's program above the system it runs on: the two informational
// options, the screen check, then one run, each with its message and exit
// status.
#pragma once

#include <functional>
#include <string>

#include "text/standard_streams.h"

namespace cadencer {

// What the program needs of the system it runs on.
struct CadencerPlatform {
    const char* version;
    // "terminal" or "console", as the user knows it.
    const char* screenName;
    // The help text's lines on this system's keys and where the checklist format is told.
    const char* keysHelp;
    const char* formatHelp;
    // Whether standard input and output are the screen a run needs.
    std::function<bool()> hasScreen;
    // What the refusal adds when they are not, after "needs a terminal on
    // standard input and output"; none where not set.
    std::function<std::string()> screenNote = nullptr;
    // One run on this system's host in the current directory.
    std::function<int()> run;
    // How its lines reach standard output and standard error.
    StandardWriter write = writeThroughStdio;
};

int runCadencerProgram(int argc, char** argv, const CadencerPlatform& platform);

}  // namespace cadencer
