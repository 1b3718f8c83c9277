// The C library's streams as the standard writer.
#include "text/standard_streams.h"

#include <cstdio>

namespace cadencer {

void writeThroughStdio(StandardStream stream, std::string_view text) {
    std::FILE* file = stream == StandardStream::Output ? stdout : stderr;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fflush(file);
}

}  // namespace cadencer
