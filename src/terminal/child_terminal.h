// Runs the interpreter on a 25x80 pseudo-terminal of the program's own and
// shows what it writes in the screen model, through a terminal emulator
// loaded with the model's cells and cursor first.
#pragma once

#include <functional>
#include <string>

#include "console/glyphs.h"
#include "console/host.h"
#include "console/screen.h"

namespace cadencer {

struct ChildSession {
    // Keys typed while the child runs are read from here and relayed to it; -1 for none.
    int keyboardFd = -1;
    // Readable when something outside asks for attention (a signal came); -1 for none.
    int wakeFd = -1;
    // Called with the model as the child's output arrives.
    std::function<void(const Screen&)> show;
    // What the wake-up asks for: nothing, the model shown again in full, or
    // the end of the child and the wait.
    enum class Wake { Nothing, Redraw, End };
    std::function<Wake()> onWake;
    // Where the child starts; empty for the program's current directory.
    std::string directory;
    // The character set the child writes in: the terminal's.
    TextEncoding encoding;
};

// Starts `program -c commandLine` with the type-ahead waiting as its input,
// unechoed, and returns when the program has ended (not what it left in the
// background). It sleeps until the child writes, a key arrives or the wake
// descriptor is readable. Returns how it ended (a run ended by the wake-up
// counts as a termination), or the error 7 when the system lacks memory or
// processes for it, or 5 when it cannot be started for another reason.
InterpreterRun runOnChildTerminal(const std::string& program, const std::string& commandLine, Screen& screen,
                       const TypeAhead& typeAhead, const ChildSession& session);

}  // namespace cadencer
