// The early ends of a run: the error handler, the Esc trap's termination
// handler and the three failure screens. None of them returns.
#pragma once

#include <string>

namespace cadencer {

class Console;
class RunError;

[[noreturn]] void showFormatFailure(Console& console);
[[noreturn]] void showLoadingFailure(Console& console);
[[noreturn]] void showMissingConfiguration(Console& console);

// Error 53 shows the missing-configuration screen; any other number is
// printed at the cursor as "Unrecoverable error: " and the number.
[[noreturn]] void handleError(Console& console, int errorNumber);

// Where the failure says what failed, one line on standard error after the
// end says it, with the directory and the reason: "cadencer: could not
// write temp.dat in /home/u/jobs: Permission denied".
void reportCause(Console& console, const std::string& failed, const std::string& reason, const std::string& directory);
void reportCause(Console& console, const RunError& error, const std::string& directory);

// Entered through the Esc trap: says the cycle ends, waits a second, ends.
[[noreturn]] void terminateCycle(Console& console);

}  // namespace cadencer
