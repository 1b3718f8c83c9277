// Writing a whole run of bytes to a descriptor, the one loop the terminal
// host, the child's terminal and the starter process share.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string_view>

namespace cadencer {

// Writes every byte, again where a signal cut a write short; returns how
// many went out, fewer only when the descriptor takes no more (a terminal
// that hung up). Safe in a forked child: it calls nothing but write.
inline std::size_t writeAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR) continue;
            break;
        }
        done += static_cast<std::size_t>(written);
    }
    return done;
}

}  // namespace cadencer
