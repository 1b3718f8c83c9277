// Texts between the program's 8-bit strings and the UTF-16 of Windows.
#pragma once

#include <string>
#include <string_view>

namespace cadencer {

// A text that is valid UTF-8 is decoded as such; any other is in the
// system's ANSI code page, as files written by Windows programs are.
std::wstring wideOf(std::string_view text);

// UTF-8, as the program keeps names and directories.
std::string narrowOf(std::wstring_view text);

}  // namespace cadencer
