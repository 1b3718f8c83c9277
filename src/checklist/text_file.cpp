/*
 * Reads, deletes and replaces whole files through a FileCalls object and reports failures as
 * RunError numbers. A replacement follows links to the real target, takes over its mode or works
 * one out, fills a fresh file in the same directory and renames it over the target last. Until
 * that rename succeeds, a failure removes the new file and leaves the target as it was.
 * DirectoryLock stands apart and guards the current directory.
 */
#include "checklist/text_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "checklist/system_errors.h"
#include "console/run_error.h"

namespace cadencer {
namespace {

// Reads errno itself, so it has to come straight after the failed call, before anything else can
// change errno.
[[noreturn]] void raiseErrno() { throw RunError(errorNumberOf(errno)); }

int openFailureNumber(int errnoValue) {
    const int number = errorNumberOf(errnoValue);
    return number == permissionDenied || number == fileLocked ? number : fileNotFound;
}

// Closes a descriptor on every way out of a scope.
class FileDescriptor {
public:
    FileDescriptor(FileCalls& calls, int fd) : calls_(calls), fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) calls_.close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closes now and reports the failure of close, which can carry a late write error.
    void close() {
        const int fd = fd_;
        // Given up before the call, so that the destructor does not close the same number again
        // when raiseErrno throws.
        fd_ = -1;
        if (calls_.close(fd) != 0) raiseErrno();
    }

private:
    FileCalls& calls_;
    int fd_;
};

std::string directoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

// The file a name finally stands for: a symbolic link is followed to its target.
std::string resolvedTarget(FileCalls& calls, std::string path) {
    for (int depth = 0; depth < 40; ++depth) {
        struct stat status {};
        if (calls.lstat(path.c_str(), &status) != 0) {
            // A name that does not exist yet is a valid answer, also at the end of a dangling
            // link: the file is then created where the link points.
            if (errno == ENOENT) return path;
            raiseErrno();
        }
        if (!S_ISLNK(status.st_mode)) return path;
        std::string target(4096, '\0');
        const ssize_t length = calls.readlink(path.c_str(), target.data(), target.size());
        if (length < 0) raiseErrno();
        target.resize(static_cast<std::size_t>(length));
        // A relative target counts from the link's own directory: "d/link" to "../f" becomes
        // "d/../f".
        path = target.starts_with('/') ? target : directoryOf(path) + "/" + target;
    }
    errno = ELOOP;
    raiseErrno();
}

void writeAll(FileCalls& calls, int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A write may take fewer bytes than offered: after 4 of 10, the next call offers the 6
        // from offset 4.
        const ssize_t written = calls.write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR) continue;
            raiseErrno();
        }
        done += static_cast<std::size_t>(written);
    }
}

// Staying in the target's directory lets the later rename work within one file system.
std::string newFileName(const std::string& target) {
    static std::mt19937 random{std::random_device{}()};
    const std::string directory = directoryOf(target);
    const std::string base = target.substr(target.rfind('/') == std::string::npos ? 0 : target.rfind('/') + 1);
    return directory + "/." + base + ".new-" + std::to_string(random() % 1000000);
}

}  // namespace

std::string readWholeFile(FileCalls& calls, const std::string& name) {
    const int fd = calls.open(name.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) throw RunError(openFailureNumber(errno));
    FileDescriptor file(calls, fd);
    std::string bytes;
    char buffer[8192];
    for (;;) {
        const ssize_t got = calls.read(fd, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            // A directory can be opened for reading and fails only here, so it gets the number of
            // a missing file.
            if (errno == EISDIR) throw RunError(fileNotFound);
            raiseErrno();
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

void deleteFile(FileCalls& calls, const std::string& name) {
    if (calls.unlink(name.c_str()) != 0) throw RunError(errno == ENOENT ? fileNotFound : errorNumberOf(errno));
}

void replaceFile(FileCalls& calls, const std::string& name, const std::string& bytes) {
    const std::string target = resolvedTarget(calls, name);

    mode_t mode = 0;
    bool existed = false;
    struct stat status {};
    if (calls.stat(target.c_str(), &status) == 0) {
        existed = true;
        mode = status.st_mode & 07777;
        // No write bit at all is read-only, also for root, who could write it anyway.
        if ((mode & 0222) == 0) throw RunError(permissionDenied);
        if (calls.access(target.c_str(), W_OK) != 0) raiseErrno();
    } else if (errno != ENOENT) {
        raiseErrno();
    } else {
        // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives
        // 0644; fchmod ignores the mask, so it is applied here.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    std::string newName;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        newName = newFileName(target);
        fd = calls.open(newName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && (errno != EEXIST || attempt > 100)) raiseErrno();
    }
    try {
        // Declared inside the try block, so the descriptor is closed before the handler removes
        // the file.
        FileDescriptor file(calls, fd);
        writeAll(calls, fd, bytes);
        if (calls.fchmod(fd, mode) != 0) raiseErrno();
        // Only root can give the file back to its owner; others keep it as theirs.
        if (existed && ::geteuid() == 0) calls.fchown(fd, status.st_uid, status.st_gid);
        // Flushed before the rename, so that a crash cannot leave the target's name on unwritten
        // content.
        if (calls.fsync(fd) != 0) raiseErrno();
        file.close();
        if (calls.rename(newName.c_str(), target.c_str()) != 0) raiseErrno();
    } catch (...) {
        calls.unlink(newName.c_str());
        throw;
    }

    // The rename is durable once the directory is flushed; the new content is
    // in place either way, so a directory that cannot be flushed is no failure.
    const int directory = calls.open(directoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (directory >= 0) {
        calls.fsync(directory);
        calls.close(directory);
    }
}

DirectoryLock::DirectoryLock(FileCalls& calls) : calls_(calls) {
    fd_ = calls_.open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd_ < 0) raiseErrno();
    if (calls_.flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int number = errno == EWOULDBLOCK ? fileLocked : errorNumberOf(errno);
        // The destructor does not run for a constructor that throws, so the descriptor is closed
        // here, after errno has been read.
        calls_.close(fd_);
        throw RunError(number);
    }
}

DirectoryLock::~DirectoryLock() {
    if (fd_ >= 0) calls_.close(fd_);
}

}  // namespace cadencer
