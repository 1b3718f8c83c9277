// COMSPEC, else /bin/sh, for the interpreter's program.
#include "terminal/interpreter.h"

#include <cstdlib>

namespace cadencer {

std::string interpreterProgram() {
    const char* comspec = std::getenv("COMSPEC");
    // An empty COMSPEC still counts as set.
    return comspec != nullptr ? comspec : "/bin/sh";
}

}  // namespace cadencer
