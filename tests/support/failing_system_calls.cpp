// The definitions of the system calls below take the place of the C
// library's in the test programs that use these faults; each passes through
// to the library's own call unless a FailingSystemCalls makes it fail.
#undef _FORTIFY_SOURCE
#include "support/failing_system_calls.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace cadencer::testing {

namespace {
// The one object the definitions below consult; while it is null each call goes through. A second
// object replaces the first, and the end of either sets null, so their lives must not overlap.
FailingSystemCalls* active = nullptr;
}  // namespace

const std::vector<std::string> FailingSystemCalls::all = {
    "openat", "fstatat", "fstat",  "readlinkat", "faccessat", "read",  "write",   "fchmod",
    "fchown", "fsync",   "close",  "renameat",   "unlinkat",  "flock", "openpty", "pipe2",
    "ftruncate", "posix_fallocate", "tcgetattr", "tcsetattr", "isatty", "poll"};

FailingSystemCalls::FailingSystemCalls(std::vector<std::string> names, int errnoValue, int only)
    : names_(std::move(names)), errnoValue_(errnoValue), only_(only) {
    active = this;
}

FailingSystemCalls::~FailingSystemCalls() { active = nullptr; }

// Decides one call and updates the state it decides by, so a definition must ask exactly once per
// call.
bool FailingSystemCalls::failsNow(const char* name) {
    // Names not asked for return before anything is counted, so they use up no turn.
    if (std::find(names_.begin(), names_.end(), name) == names_.end()) return false;
    bool fail = false;
    if (only_ == every) {
        fail = true;
    } else if (only_ >= 0) {
        // The count goes up whether or not the call fails. With the names read and write and only
        // 1, the calls read, write, read see 0, 1, 2, so just the write fails.
        fail = seen_++ == only_;
    } else {
        // A name stays in justFailed_ from its failure to its next call, which takes it out and
        // goes through. Three reads in a row fail, pass and fail; a write between them has its own
        // entry and changes nothing for read.
        const auto retry = std::find(justFailed_.begin(), justFailed_.end(), name);
        fail = retry == justFailed_.end();
        if (fail) {
            justFailed_.emplace_back(name);
        } else {
            justFailed_.erase(retry);
        }
    }
    if (fail) failed.emplace_back(name);
    return fail;
}

}  // namespace cadencer::testing

namespace {

using cadencer::testing::active;

// The C library's own call of that name.
template <class Function>
Function* libraryCall(const char* name) {
    // RTLD_NEXT searches the objects after this one, so it finds the library's function; a plain
    // call by name would come back to the definition here.
    return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

// True when the call fails now, with errno set.
bool failing(const char* name) {
    if (active == nullptr || !active->failsNow(name)) return false;
    // Set after failsNow, whose vector work may allocate and change errno.
    errno = active->errnoValue();
    return true;
}

}  // namespace

// The library's function is looked up once per definition, and before the failure is decided, so
// that nothing comes between setting errno and returning. It fits only calls that report failure
// as -1.
#define PASS_ON(name, ...)                                                        \
    static auto* const library = libraryCall<decltype(::name)>(#name);            \
    if (failing(#name)) return -1;                                                \
    return library(__VA_ARGS__)

extern "C" {

int openat(int fd, const char* path, int flags, ...) {
    mode_t mode = 0;
    // The mode is passed only when a file may be created; reading it otherwise is undefined.
    // O_TMPFILE includes the O_DIRECTORY bit, so the whole mask is compared, or opening a
    // directory would count as creating.
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    PASS_ON(openat, fd, path, flags, mode);
}

int fstatat(int fd, const char* __restrict path, struct stat* __restrict status, int flags) noexcept {
    PASS_ON(fstatat, fd, path, status, flags);
}
int fstat(int fd, struct stat* status) noexcept { PASS_ON(fstat, fd, status); }
ssize_t readlinkat(int fd, const char* __restrict path, char* __restrict buffer, size_t size) noexcept {
    PASS_ON(readlinkat, fd, path, buffer, size);
}
int faccessat(int fd, const char* path, int mode, int flags) noexcept { PASS_ON(faccessat, fd, path, mode, flags); }
ssize_t read(int fd, void* buffer, size_t size) { PASS_ON(read, fd, buffer, size); }
ssize_t write(int fd, const void* buffer, size_t size) { PASS_ON(write, fd, buffer, size); }
int fchmod(int fd, mode_t mode) noexcept { PASS_ON(fchmod, fd, mode); }
int fchown(int fd, uid_t owner, gid_t group) noexcept { PASS_ON(fchown, fd, owner, group); }
int fsync(int fd) { PASS_ON(fsync, fd); }
int renameat(int from, const char* oldName, int to, const char* newName) noexcept {
    PASS_ON(renameat, from, oldName, to, newName);
}
int unlinkat(int fd, const char* path, int flags) noexcept { PASS_ON(unlinkat, fd, path, flags); }
int flock(int fd, int operation) noexcept { PASS_ON(flock, fd, operation); }
int openpty(int* master, int* slave, char* name, const struct termios* modes, const struct winsize* size) noexcept {
    PASS_ON(openpty, master, slave, name, modes, size);
}
int pipe2(int fds[2], int flags) noexcept { PASS_ON(pipe2, fds, flags); }
int ftruncate(int fd, off_t length) noexcept { PASS_ON(ftruncate, fd, length); }
int poll(struct pollfd* fds, nfds_t count, int timeout) { PASS_ON(poll, fds, count, timeout); }
int tcgetattr(int fd, struct termios* modes) noexcept { PASS_ON(tcgetattr, fd, modes); }
int tcsetattr(int fd, int when, const struct termios* modes) noexcept { PASS_ON(tcsetattr, fd, when, modes); }

// It answers 0 for a failure, with errno set.
int isatty(int fd) noexcept {
    // PASS_ON would answer -1, which a caller testing for nonzero takes for a terminal.
    static auto* const library = libraryCall<decltype(::isatty)>("isatty");
    if (failing("isatty")) return 0;
    return library(fd);
}

// It answers its failure rather than setting errno.
int posix_fallocate(int fd, off_t offset, off_t length) {
    static auto* const library = libraryCall<decltype(::posix_fallocate)>("posix_fallocate");
    // Asks failsNow directly, since failing would set errno.
    if (active != nullptr && active->failsNow("posix_fallocate")) return active->errnoValue();
    return library(fd, offset, length);
}

// A close cut short has released the descriptor all the same.
int close(int fd) {
    static auto* const library = libraryCall<decltype(::close)>("close");
    if (active == nullptr || !active->failsNow("close")) return library(fd);
    // The real close may change errno, so the chosen error is set after it.
    const int errnoValue = active->errnoValue();
    library(fd);
    errno = errnoValue;
    return -1;
}

}  // extern "C"
