// Standard output and standard error on Windows: to a console as wide
// characters (WriteConsoleW), so that any text shows right whatever the
// console's code page; to a file or pipe as the UTF-8 bytes themselves.
// Line feeds become CR LF either way.
#pragma once

#include <string>
#include <string_view>

#include "text/standard_streams.h"

namespace cadencer {

void writeStandardText(StandardStream stream, std::string_view text);

// The text as the console is given it: valid UTF-8 decoded, any other text
// each byte as its code page 437 glyph (as the screens show it), and CR LF
// line ends.
std::wstring consoleTextOf(std::string_view text);

// The bytes a file or pipe is given: the text with CR LF line ends.
std::string redirectedTextOf(std::string_view text);

}  // namespace cadencer
