#include "support/faulty_file_calls.h"

namespace cadencer::testing {

bool FaultyFileCalls::fails(const char* name) {
    calls.emplace_back(name);
    const bool byNumber = static_cast<int>(calls.size()) - 1 == failCall;
    const bool byName = !failNamed.empty() && failNamed == name;
    if (!byNumber && !byName) return false;
    failNamed.clear();
    errno = failErrno;
    return true;
}

// A close that fails still releases the descriptor, as on Linux.
int FaultyFileCalls::close(int fd) {
    if (fails("close")) {
        systemFileCalls().close(fd);
        errno = failErrno;
        return -1;
    }
    return systemFileCalls().close(fd);
}

int FaultyFileCalls::open(const char* path, int flags, mode_t mode) {
    return fails("open") ? -1 : systemFileCalls().open(path, flags, mode);
}
ssize_t FaultyFileCalls::read(int fd, void* buffer, std::size_t count) {
    return fails("read") ? -1 : systemFileCalls().read(fd, buffer, count);
}
ssize_t FaultyFileCalls::write(int fd, const void* buffer, std::size_t count) {
    return fails("write") ? -1 : systemFileCalls().write(fd, buffer, count);
}
int FaultyFileCalls::fsync(int fd) { return fails("fsync") ? -1 : systemFileCalls().fsync(fd); }
int FaultyFileCalls::fchmod(int fd, mode_t mode) { return fails("fchmod") ? -1 : systemFileCalls().fchmod(fd, mode); }
int FaultyFileCalls::fchown(int fd, uid_t owner, gid_t group) {
    return fails("fchown") ? -1 : systemFileCalls().fchown(fd, owner, group);
}
int FaultyFileCalls::rename(const char* from, const char* to) {
    return fails("rename") ? -1 : systemFileCalls().rename(from, to);
}
int FaultyFileCalls::unlink(const char* path) { return fails("unlink") ? -1 : systemFileCalls().unlink(path); }
int FaultyFileCalls::lstat(const char* path, struct stat* status) {
    return fails("lstat") ? -1 : systemFileCalls().lstat(path, status);
}
int FaultyFileCalls::stat(const char* path, struct stat* status) {
    return fails("stat") ? -1 : systemFileCalls().stat(path, status);
}
int FaultyFileCalls::access(const char* path, int mode) {
    return fails("access") ? -1 : systemFileCalls().access(path, mode);
}
ssize_t FaultyFileCalls::readlink(const char* path, char* buffer, std::size_t size) {
    return fails("readlink") ? -1 : systemFileCalls().readlink(path, buffer, size);
}
int FaultyFileCalls::flock(int fd, int operation) {
    return fails("flock") ? -1 : systemFileCalls().flock(fd, operation);
}

}  // namespace cadencer::testing
