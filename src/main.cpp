// Cadencer's entry point: the two informational options, the terminal
// check, then one run in the current directory.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "files/file_calls.h"
#include "driver/run.h"
#include "terminal/terminal_host.h"

#ifndef CADENCER_VERSION
#define CADENCER_VERSION "unknown"
#endif

namespace {

constexpr const char* usage = "usage: cadencer [--help | --version]";

void printHelp() {
    std::printf(
        "%s\n\n"
        "Runs the jobs listed in cadencer.cfg in the current directory, each at its\n"
        "own interval of days, and stamps each job with the date it ran.\n\n"
        "Press Esc on a job's notice screen to end the cycle; nothing is written back.\n"
        "Ctrl+C is Break, Ctrl+S is Pause, Ctrl+P turns echo to the printer on or off.\n\n"
        "  --help     show this text and exit\n"
        "  --version  show the version and exit\n\n"
        "See cadencer(1) for the checklist format.\n",
        usage);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        printHelp();
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("cadencer %s\n", CADENCER_VERSION);
        return 0;
    }
    if (argc > 1) {
        std::fprintf(stderr, "cadencer: unexpected argument '%s'; %s\n", argv[1], usage);
        return 2;
    }
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
        std::fprintf(stderr, "cadencer: needs a terminal on standard input and output\n");
        return 1;
    }
    try {
        cadencer::TerminalHost host;
        return cadencer::runCadencer(host, cadencer::systemFileCalls());
    } catch (...) {
        // The run has shown what it could; the terminal is given back on the way here.
        return 0;
    }
}
