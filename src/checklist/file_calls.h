// The file system calls the checklist store makes, behind one interface so
// that tests can make any one of them fail.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace cadencer {

class FileCalls {
public:
    virtual ~FileCalls() = default;
    // Each returns what the system call returns and sets errno alike.
    virtual int open(const char* path, int flags, mode_t mode) = 0;
    virtual ssize_t read(int fd, void* buffer, std::size_t count) = 0;
    virtual ssize_t write(int fd, const void* buffer, std::size_t count) = 0;
    virtual int fsync(int fd) = 0;
    virtual int fchmod(int fd, mode_t mode) = 0;
    virtual int fchown(int fd, uid_t owner, gid_t group) = 0;
    virtual int close(int fd) = 0;
    virtual int rename(const char* from, const char* to) = 0;
    virtual int unlink(const char* path) = 0;
    virtual int lstat(const char* path, struct stat* status) = 0;
    virtual int stat(const char* path, struct stat* status) = 0;
    virtual int access(const char* path, int mode) = 0;
    virtual ssize_t readlink(const char* path, char* buffer, std::size_t size) = 0;
    virtual int flock(int fd, int operation) = 0;
};

// The real system calls.
FileCalls& systemFileCalls();

}  // namespace cadencer
