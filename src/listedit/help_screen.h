// The help screen: every key of each screen, in the words its table gives.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "listedit/key_table.h"

namespace cadencer {

class Console;

// Each screen's keys under its heading; any key goes back.
void showHelp(Console& console, const std::vector<std::pair<std::string, std::vector<KeyWords>>>& screens);

}  // namespace cadencer
