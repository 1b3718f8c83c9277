// The simulated host's interpreter in the Windows build: cmd.exe by name.
// No test of the Windows build runs a real command on the simulated host;
// the Windows host's own tests start cmd.exe themselves.
#include "support/sim_host_interpreter.h"

#include <stdexcept>

#include "windows/interpreter.h"
#include "windows/wide_text.h"

namespace cadencer::testing {

std::string platformInterpreterProgram() { return narrowOf(windowsInterpreterProgram()); }

InterpreterRun runRealInterpreter(const std::string&, Screen&, const TypeAhead&, const std::string&) {
    throw std::logic_error("the simulated host runs no real command in the Windows build");
}

}  // namespace cadencer::testing
