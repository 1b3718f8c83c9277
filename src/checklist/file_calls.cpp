/*
 * Passes each file call straight to the system and returns its result, so errno is left as the
 * call set it. Nothing is retried or looped here: interrupted calls and short reads or writes come
 * back to the caller. One shared object serves the program, reached as FileCalls through
 * systemFileCalls.
 */
#include "checklist/file_calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>

namespace cadencer {
namespace {

class SystemFileCalls final : public FileCalls {
public:
    // The leading :: picks the system function; without it the method would call itself. The mode
    // counts only when the flags can create a file.
    int open(const char* path, int flags, mode_t mode) override { return ::open(path, flags, mode); }
    ssize_t read(int fd, void* buffer, std::size_t count) override { return ::read(fd, buffer, count); }
    ssize_t write(int fd, const void* buffer, std::size_t count) override { return ::write(fd, buffer, count); }
    int fsync(int fd) override { return ::fsync(fd); }
    int fchmod(int fd, mode_t mode) override { return ::fchmod(fd, mode); }
    int fchown(int fd, uid_t owner, gid_t group) override { return ::fchown(fd, owner, group); }
    int close(int fd) override { return ::close(fd); }
    int rename(const char* from, const char* to) override { return ::rename(from, to); }
    int unlink(const char* path) override { return ::unlink(path); }
    int lstat(const char* path, struct stat* status) override { return ::lstat(path, status); }
    int stat(const char* path, struct stat* status) override { return ::stat(path, status); }
    int access(const char* path, int mode) override { return ::access(path, mode); }
    // The count returned is the length: readlink adds no closing NUL and cuts a longer target to
    // size.
    ssize_t readlink(const char* path, char* buffer, std::size_t size) override {
        return ::readlink(path, buffer, size);
    }
    int flock(int fd, int operation) override { return ::flock(fd, operation); }
};

}  // namespace

FileCalls& systemFileCalls() {
    static SystemFileCalls calls;
    return calls;
}

}  // namespace cadencer
