// Reading TERM's terminfo entry through libtinfo.
#include "terminal/terminal_capabilities.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>

namespace cadencer {
namespace {

// A string capability without its padding (`$<5>`), which only a terminal
// at a few hundred baud needs; empty where the entry has none.
std::string stringCapability(const char* name) {
    const char* value = ::tigetstr(const_cast<char*>(name));
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
    std::string text;
    for (const char* at = value; *at != '\0'; ++at) {
        if (at[0] == '$' && at[1] == '<') {
            const char* end = at + 2;
            while (*end != '\0' && *end != '>') ++end;
            if (*end == '>') {
                at = end;
                continue;
            }
        }
        text += *at;
    }
    return text;
}

}  // namespace

TerminalCapabilities capabilitiesOf(const char* terminalType) {
    TerminalCapabilities capabilities;
    if (terminalType == nullptr || *terminalType == '\0') return capabilities;
    int status = 0;
    // The status argument keeps setupterm from writing or exiting on an
    // unknown type.
    if (::setupterm(const_cast<char*>(terminalType), STDOUT_FILENO, &status) != OK) {
        // 1: the entry says it is a hardcopy terminal.
        if (status == 1) {
            capabilities.described = true;
            capabilities.addressesCursor = false;
        }
        return capabilities;
    }
    capabilities.described = true;
    capabilities.addressesCursor = !stringCapability("cup").empty();
    capabilities.backColorErase = ::tigetflag(const_cast<char*>("bce")) > 0;
    capabilities.showsColours = ::tigetnum(const_cast<char*>("colors")) >= 8;
    capabilities.enterAlternateScreen = stringCapability("smcup");
    capabilities.leaveAlternateScreen = stringCapability("rmcup");
    // One without the other is no way back.
    if (capabilities.enterAlternateScreen.empty() || capabilities.leaveAlternateScreen.empty()) {
        capabilities.enterAlternateScreen.clear();
        capabilities.leaveAlternateScreen.clear();
    }
    ::del_curterm(cur_term);
    cur_term = nullptr;
    return capabilities;
}

const TerminalCapabilities& terminalCapabilities() {
    static const TerminalCapabilities capabilities = capabilitiesOf(std::getenv("TERM"));
    return capabilities;
}

}  // namespace cadencer
