// The error numbers of Windows' failure codes (GetLastError), in one
// table, and the system's words for them.
#pragma once

#include <string>

namespace cadencer {

int errorNumberOfWindowsError(unsigned long code);

// The system's words for a failure code, in the console's code page (that
// of standard error, where they are shown), without the closing period and
// line break; empty where the system has none.
std::string textOfWindowsError(unsigned long code);

}  // namespace cadencer
