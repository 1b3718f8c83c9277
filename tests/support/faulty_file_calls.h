// File system calls that pass through to the system, but for the one
// numbered call that a test makes fail.
#pragma once

#include <cerrno>
#include <string>
#include <vector>

#include "checklist/file_calls.h"

namespace cadencer::testing {

class FaultyFileCalls final : public FileCalls {
public:
    int failCall = -1;    // index of the call that fails, counting from 0; -1 for none
    std::string failNamed;  // or the first call of this name
    int failErrno = EIO;  // what that call sets errno to
    std::vector<std::string> calls;  // the names of the calls made, in order

    int open(const char* path, int flags, mode_t mode) override;
    ssize_t read(int fd, void* buffer, std::size_t count) override;
    ssize_t write(int fd, const void* buffer, std::size_t count) override;
    int fsync(int fd) override;
    int fchmod(int fd, mode_t mode) override;
    int fchown(int fd, uid_t owner, gid_t group) override;
    int close(int fd) override;
    int rename(const char* from, const char* to) override;
    int unlink(const char* path) override;
    int lstat(const char* path, struct stat* status) override;
    int stat(const char* path, struct stat* status) override;
    int access(const char* path, int mode) override;
    ssize_t readlink(const char* path, char* buffer, std::size_t size) override;
    int flock(int fd, int operation) override;

private:
    bool fails(const char* name);
};

}  // namespace cadencer::testing
