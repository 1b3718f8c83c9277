// The launcher's working values, kept in the run-wide record.
#pragma once

#include <string>

namespace cadencer {

struct LauncherValues {
    std::string driveText;         // first two characters of the command in hand
    std::string commandDirectory;  // the command's text before its last backslash
    float countdownColumn = 0;
    float countdownNumber = 0;
};

}  // namespace cadencer
