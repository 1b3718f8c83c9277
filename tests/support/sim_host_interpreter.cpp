/*
 * Forwards to the program's own terminal code, so that tests on the simulated host can run a
 * command line through the real interpreter, with only the directory set in its session.
 */
#include "support/sim_host_interpreter.h"

#include "terminal/child_terminal.h"
#include "terminal/interpreter.h"

namespace cadencer::testing {

std::string platformInterpreterProgram() { return interpreterProgram(); }

InterpreterRun runRealInterpreter(const std::string& commandLine, Screen& screen, const TypeAhead& keys,
                       const std::string& directory) {
    ChildSession session;
    session.directory = directory;
    return runOnChildTerminal(interpreterProgram(), commandLine, screen, keys, session);
}

}  // namespace cadencer::testing
