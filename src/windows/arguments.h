// The command line of either program on Windows, as UTF-8 (whatever the
// system's code page), with Windows' own way of asking for help ("/?")
// as the programs' "--help".
#pragma once

#include <string>
#include <vector>

namespace cadencer {

// The arguments after the program's name.
std::vector<std::string> programArguments(int argc, wchar_t** argv);

}  // namespace cadencer
