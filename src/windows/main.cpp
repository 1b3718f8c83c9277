// cadencer.exe's entry point on the Windows console: what the program needs
// of the system, then the program.
#include <windows.h>

#include <string>
#include <vector>

#include "driver/program.h"
#include "driver/run.h"
#include "files/file_calls.h"
#include "windows/arguments.h"
#include "windows/console_host.h"
#include "windows/standard_text.h"

#ifndef CADENCER_VERSION
// Used only where the build defines no version.
#define CADENCER_VERSION "unknown"
#endif

// Gathers the platform's texts and callbacks in one structure, rebuilds the command line as 8-bit
// strings and returns the result of runCadencerProgram as the exit code. The console host exists
// only while the run callback is executing.
int wmain(int argc, wchar_t** argv) {
    const cadencer::CadencerPlatform platform{
        .version = CADENCER_VERSION,
        .screenName = "console",
        .keysHelp = "Ctrl+Break or Ctrl+C is Break, Pause holds the run, Ctrl+PrtSc turns echo to\n"
                    "the printer on or off.",
        .formatHelp = "See the README for the checklist format.",
        .hasScreen = [] { return cadencer::isConsole(STD_INPUT_HANDLE) && cadencer::isConsole(STD_OUTPUT_HANDLE); },
        .run =
            [] {
                cadencer::ConsoleHost host;
                return cadencer::runCadencer(host, cadencer::systemFileCalls());
            },
        .write = cadencer::writeStandardText,
    };
    std::vector<std::string> arguments = cadencer::programArguments(argc, argv);
    // The literal fills argv[0], so two arguments give a count of 3; nothing may write through
    // this pointer.
    std::vector<char*> pointers{const_cast<char*>("cadencer")};
    // The pointers reach into the strings of `arguments`, which must outlive the call below and
    // not be resized.
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    return cadencer::runCadencerProgram(static_cast<int>(pointers.size()), pointers.data(), platform);
}
