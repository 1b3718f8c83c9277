// The one way a system call is made again when a signal cuts it short.
#pragma once

#include <cerrno>

namespace cadencer {

// Makes the call again for as long as it fails with EINTR. Not for close:
// on Linux the descriptor is released even when close reports EINTR, so a
// second close could release another thread's new descriptor. Safe in a
// forked child: it calls nothing but the call.
template <class Call>
auto retried(Call call) {
    decltype(call()) result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

}  // namespace cadencer
