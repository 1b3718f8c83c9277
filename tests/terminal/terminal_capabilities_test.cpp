// What the system's terminfo entries say, for the terminal types a run meets.
#include "terminal/terminal_capabilities.h"

#include <gtest/gtest.h>

namespace cadencer {
namespace {

TEST(TerminalCapabilities, AreReadFromTheTypesEntry) {
    struct Case {
        const char* type;
        // False for a type without an entry, the empty name included. Such a type is still taken
        // to address the cursor, erase in colour and show colours, but gets no alternate screen;
        // "dumb" has an entry, and that entry denies all of these.
        bool described;
        bool addressesCursor;
        bool backColorErase;
        bool alternateScreen;
        bool showsColours;
    };
    for (const Case& c : {
             Case{"xterm", true, true, true, true, true},
             Case{"screen", true, true, false, true, true},      // GNU screen by default
             Case{"screen-bce", true, true, true, true, true},   // with defbce on
             Case{"linux", true, true, true, false, true},       // the Linux console
             Case{"vt100", true, true, false, false, false},
             Case{"dumb", true, false, false, false, false},
             Case{"no-such-terminal-type", false, true, true, false, true},
             Case{"", false, true, true, false, true},
         }) {
        SCOPED_TRACE(c.type);
        const TerminalCapabilities capabilities = capabilitiesOf(c.type);
        EXPECT_EQ(capabilities.described, c.described);
        EXPECT_EQ(capabilities.addressesCursor, c.addressesCursor);
        EXPECT_EQ(capabilities.backColorErase, c.backColorErase);
        EXPECT_EQ(!capabilities.enterAlternateScreen.empty(), c.alternateScreen);
        // The two sequences come as a pair: a screen that could be entered but not left would stay
        // behind after the run.
        EXPECT_EQ(capabilities.enterAlternateScreen.empty(), capabilities.leaveAlternateScreen.empty());
        EXPECT_EQ(capabilities.showsColours, c.showsColours);
    }
    // Compares just the first 8 bytes, the length of this sequence, because an entry may add more
    // after it.
    EXPECT_EQ(capabilitiesOf("xterm").enterAlternateScreen.substr(0, 8), "\x1b[?1049h");
    EXPECT_EQ(capabilitiesOf("xterm").leaveAlternateScreen.substr(0, 8), "\x1b[?1049l");
}

}  // namespace
}  // namespace cadencer
