// The C library's file and terminal calls failing on demand, one level
// below the file calls: POSIX only, for the calls made again after a signal.
#pragma once

#include <cerrno>
#include <string>
#include <vector>

namespace cadencer::testing {

// While one lives, the named system calls fail with the error: those the
// platform's file calls make (openat, fstatat, fstat, readlinkat,
// faccessat, read, write, fchmod, fchown, fsync, close, renameat, unlinkat,
// flock, ftruncate, posix_fallocate), the terminal's (tcgetattr, tcsetattr,
// isatty), poll, the pseudo-terminal's open (openpty) and pipe2. With
// `only` -1 each call fails on its first try and a try made again at once
// goes through, as where a signal cuts a call short and it is made again;
// with `every`, every call fails; else only the call of that number
// (counting the named ones from 0) fails. A
// close that fails has released its descriptor all the same, as on Linux.
class FailingSystemCalls {
public:
    static constexpr int every = -2;
    explicit FailingSystemCalls(std::vector<std::string> names, int errnoValue = EINTR, int only = -1);
    ~FailingSystemCalls();
    FailingSystemCalls(const FailingSystemCalls&) = delete;
    FailingSystemCalls& operator=(const FailingSystemCalls&) = delete;

    // Every call that can be named.
    static const std::vector<std::string> all;
    // The calls that failed, in order.
    std::vector<std::string> failed;

    // Whether this call of the name fails now; for the calls themselves.
    bool failsNow(const char* name);
    int errnoValue() const { return errnoValue_; }

private:
    std::vector<std::string> names_;
    int errnoValue_;
    int only_;
    int seen_ = 0;
    std::vector<std::string> justFailed_;
};

}  // namespace cadencer::testing
