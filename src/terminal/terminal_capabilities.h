// What the terminal named by TERM can do, from its terminfo entry, read once.
#pragma once

#include <string>

namespace cadencer {

struct TerminalCapabilities {
    // Whether TERM has a terminfo entry; without one the rest is what every
    // current terminal does (plain ECMA-48 and xterm sequences).
    bool described = false;
    // The cursor can be placed (cup); a terminal that cannot is no screen.
    bool addressesCursor = true;
    // Erased cells take the current background colour (bce).
    bool backColorErase = true;
    // It shows at least the eight colours (colors).
    bool showsColours = true;
    // Entering and leaving the alternate screen (smcup, rmcup); empty where
    // there is none.
    std::string enterAlternateScreen;
    std::string leaveAlternateScreen;
};

// TERM's capabilities, looked up the first time and kept for the run.
const TerminalCapabilities& terminalCapabilities();
// The capabilities of a terminal type, looked up now; for tests.
TerminalCapabilities capabilitiesOf(const char* terminalType);

}  // namespace cadencer
