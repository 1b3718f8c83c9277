// cadencer.exe's entry point on the Windows console: what the program needs
// of the system, then the program.
#include <windows.h>

#include "driver/program.h"
#include "driver/run.h"
#include "files/file_calls.h"
#include "windows/console_host.h"

#ifndef CADENCER_VERSION
#define CADENCER_VERSION "unknown"
#endif

int main(int argc, char** argv) {
    // Lives in main until the program returns, so the callbacks stay valid throughout the run.
    const cadencer::CadencerPlatform platform{
        .version = CADENCER_VERSION,
        .screenName = "console",
        .keysHelp = "Ctrl+Break or Ctrl+C is Break, Pause holds the run, Ctrl+PrtSc turns echo to\n"
                    "the printer on or off.",
        .formatHelp = "See the README for the checklist format.",
        .hasScreen = [] { return cadencer::isConsole(STD_INPUT_HANDLE) && cadencer::isConsole(STD_OUTPUT_HANDLE); },
        .run =
            [] {
                // Built when the run starts, since its constructor needs both standard handles to
                // be the console, which hasScreen tests. It is destroyed after runCadencer
                // returns, which gives the user's console settings back.
                cadencer::ConsoleHost host;
                return cadencer::runCadencer(host, cadencer::systemFileCalls());
            },
    };
    return cadencer::runCadencerProgram(argc, argv, platform);
}
