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
// printed at the cursor as "Unrecoverable error: " and the number. The end
// it throws says the number again with what failed: the cause given, else
// what the number means ("Unrecoverable error: 61: the disk is full").
[[noreturn]] void handleError(Console& console, int errorNumber, const std::string& cause = {});
// The failure's own cause, with the start directory named where it names
// one of its files.
[[noreturn]] void handleError(Console& console, const RunError& error, const std::string& directory);

// Entered through the Esc trap: says the cycle ends, waits a second, ends.
[[noreturn]] void terminateCycle(Console& console);

}  // namespace cadencer
