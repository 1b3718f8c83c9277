// cadencer.exe's entry point: the two informational options, the console
// check, then one run in the current directory.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "driver/run.h"
#include "files/file_calls.h"
#include "windows/console_host.h"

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
        "Ctrl+Break or Ctrl+C is Break, Pause holds the run, Ctrl+PrtSc turns echo to\n"
        "the printer on or off.\n\n"
        "  --help     show this text and exit\n"
        "  --version  show the version and exit\n\n"
        "See the README for the checklist format.\n",
        usage);
}

bool isConsole(DWORD which) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(which), &mode) != 0;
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
    if (!isConsole(STD_INPUT_HANDLE) || !isConsole(STD_OUTPUT_HANDLE)) {
        std::fprintf(stderr, "cadencer: needs a console on standard input and output\n");
        return 1;
    }
    cadencer::ConsoleHost host;
    return cadencer::runCadencer(host, cadencer::systemFileCalls());
}
