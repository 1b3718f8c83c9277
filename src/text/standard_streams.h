// Standard output and standard error as both programs write them: a UTF-8
// text handed to a writer that each system's entry point may give its own
// (a Windows console takes wide characters).
#pragma once

#include <functional>
#include <string_view>

namespace cadencer {

enum class StandardStream { Output, Error };

// Writes a UTF-8 text, its lines ended by line feeds, to one of the two.
using StandardWriter = std::function<void(StandardStream, std::string_view)>;

// Through the C library's streams, byte for byte: what a terminal, a file
// and a pipe take on Linux.
void writeThroughStdio(StandardStream stream, std::string_view text);

}  // namespace cadencer
