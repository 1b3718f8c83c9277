// Cadencer's entry point on a Linux terminal: what the program needs of the
// system, then the program.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "driver/program.h"
#include "driver/run.h"
#include "files/file_calls.h"
#include "terminal/terminal_capabilities.h"
#include "terminal/terminal_host.h"

#ifndef CADENCER_VERSION
// Used only where the build defines no version of its own.
#define CADENCER_VERSION "unknown"
#endif

int main(int argc, char** argv) {
    const cadencer::CadencerPlatform platform{
        .version = CADENCER_VERSION,
        .screenName = "terminal",
        .keysHelp = "Ctrl+C is Break, Ctrl+S is Pause, Ctrl+P turns echo to the printer on or off.",
        .formatHelp = "See cadencer(1) for the checklist format.",
        .hasScreen =
            [] {
                // Both ends must be terminals, input for the keys and output for the screen; the
                // capabilities are looked up only once both are.
                return cadencer::isTerminal(STDIN_FILENO) && cadencer::isTerminal(STDOUT_FILENO) &&
                       cadencer::terminalCapabilities().addressesCursor;
            },
        // TERM=dumb, or an entry without cursor addressing, is no screen either.
        .screenNote =
            []() -> std::string {
                if (cadencer::terminalCapabilities().addressesCursor) return "";
                const char* term = std::getenv("TERM");
                // With TERM=dumb this gives "; TERM=dumb cannot place the cursor". An unset TERM
                // leaves nothing after the equals sign; the null check is needed because a
                // std::string cannot be joined with a null pointer.
                return std::string("; TERM=") + (term != nullptr ? term : "") + " cannot place the cursor";
            },
        .run =
            [] {
                std::optional<cadencer::TerminalHost> host;
                try {
                    // Only building the host is inside the try: a refusal ends with its reason on
                    // stderr and status 1, before runCadencer starts.
                    host.emplace();
                } catch (const cadencer::TerminalRefused& refused) {
                    std::fprintf(stderr, "cadencer: %s\n", refused.what());
                    return 1;
                }
                return cadencer::runCadencer(*host, cadencer::systemFileCalls());
            },
    };
    // The arguments go on unchanged, with the program's name still first.
    return cadencer::runCadencerProgram(argc, argv, platform);
}
