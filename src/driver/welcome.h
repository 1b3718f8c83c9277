// The welcome screen and its ten-second pause.
#pragma once

namespace cadencer {

class Console;
struct RunState;

void showWelcome(Console& console, RunState& state);

}  // namespace cadencer
