// The early ends of a run: the error handler, the Esc trap's termination
// handler and the three failure screens. None of them returns.
#pragma once

namespace cadencer {

class Console;

[[noreturn]] void showFormatFailure(Console& console);
[[noreturn]] void showLoadingFailure(Console& console);
[[noreturn]] void showMissingConfiguration(Console& console);

// Error 53 shows the missing-configuration screen; any other number is
// printed at the cursor as "Unrecoverable error: " and the number.
[[noreturn]] void handleError(Console& console, int errorNumber);

// Entered through the Esc trap: says the cycle ends, waits a second, ends.
[[noreturn]] void terminateCycle(Console& console);

}  // namespace cadencer
