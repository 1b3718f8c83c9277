// The file calls on POSIX: descriptors, the *at calls relative to a
// directory descriptor, flock, and errno turned into error numbers. Every
// call but close is made again where a signal cut it short.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <map>

#include "files/file_calls.h"
#include "posix/retried.h"
#include "posix/system_errors.h"

namespace cadencer {
namespace {

// Kept for good once made: removing it would let a run lock a new file of
// that name while another run still holds the old one.
constexpr const char* lockFileName = ".cadencer.lock";

// With noFile as the directory, the *at calls take names relative to the current directory.
int fdOf(FileHandle handle) { return handle == noFile ? AT_FDCWD : static_cast<int>(handle); }

int lastFailure = 0;  // the errno of the last call that failed

int failure(Failing failing = Failing::FileCall) {
    lastFailure = errno;
    return errorNumberOf(errno, failing);
}

FileFacts factsOf(const struct stat& status) {
    FileFacts facts;
    if (S_ISREG(status.st_mode)) {
        facts.kind = FileKind::Regular;
    } else if (S_ISDIR(status.st_mode)) {
        facts.kind = FileKind::Directory;
    } else if (S_ISFIFO(status.st_mode)) {
        facts.kind = FileKind::Pipe;
    } else if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) {
        facts.kind = FileKind::Device;
    } else if (S_ISSOCK(status.st_mode)) {
        facts.kind = FileKind::Socket;
    } else {
        facts.kind = FileKind::Other;
    }
    facts.readOnly = (status.st_mode & 0222) == 0;
    facts.permissions = status.st_mode & 07777;
    facts.owner = status.st_uid;
    facts.group = status.st_gid;
    return facts;
}

int openAt(int base, const char* path, int flags, mode_t mode = 0) {
    return retried([&] { return ::openat(base, path, flags, mode); });
}

// Closes a descriptor that failed us, keeping the errno of that failure.
void closeKeepingErrno(int fd) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
}

// The status of a descriptor just opened; where it cannot be had, the
// descriptor is closed and the failure's number returned.
int statusOfOpened(int fd, struct stat& status) {
    if (retried([&] { return ::fstat(fd, &status); }) == 0) return 0;
    const int number = failure();
    ::close(fd);
    return number;
}

int openDirectoryAt(int base, const std::string& path) {
    const int fd = openAt(base, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A directory the user may enter but not list still holds files to open.
    if (fd < 0 && errno == EACCES) return openAt(base, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return fd;
}

// Opens the path one name at a time, each relative to the directory before.
int openDirectoryByParts(int base, const std::string& path) {
    int at = openAt(base, path.starts_with('/') ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    std::size_t start = 0;
    while (at >= 0) {
        start = path.find_first_not_of('/', start);
        if (start == std::string::npos) break;
        const std::size_t end = std::min(path.find('/', start), path.size());
        const bool last = path.find_first_not_of('/', end) == std::string::npos;
        const std::string name = path.substr(start, end - start);
        const int next = last ? openDirectoryAt(at, name) : openAt(at, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        closeKeepingErrno(at);
        at = next;
        if (last) return at;
        start = end;
    }
    return at;
}

// The lock file, made where it is missing; -1 with errno set when it cannot
// be had.
int openLockFile(int directory) {
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = openAt(directory, lockFileName, O_RDWR | O_CREAT | flags, 0644);
    if (fd < 0 && errno == EACCES) {
        // Another user's lock file, which this one may only read.
        const int refused = errno;
        fd = openAt(directory, lockFileName, O_RDONLY | flags);
        if (fd < 0) errno = refused;
    }
    if (fd < 0) return -1;
    struct stat status {};
    if (retried([&] { return ::fstat(fd, &status); }) != 0) {
        closeKeepingErrno(fd);
        return -1;
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        errno = EPERM;  // something else than a file stands under its name
        return -1;
    }
    return fd;
}

// True when the open was refused for lack of permission: the other lock
// can still keep a second run out.
bool refused(int errnoValue) { return errnoValue == EACCES || errnoValue == EROFS; }

class PosixFileCalls final : public FileCalls {
public:
    int openDirectory(FileHandle base, const std::string& path, FileHandle& directory) override {
        int fd = openDirectoryAt(fdOf(base), path);
        // A path longer than the system takes in one call is followed a directory at a time.
        if (fd < 0 && errno == ENAMETOOLONG) fd = openDirectoryByParts(fdOf(base), path);
        if (fd < 0) return failure();
        directory = fd;
        return 0;
    }

    // Two locks, each on a descriptor of its own, so that closing them is
    // what releases them: the lock file, which needs only the right to write
    // and search the directory (mode 0333 is enough), and the directory
    // itself where it may be read, which is what keeps runs apart where the
    // lock file cannot be made. Either open may be refused while the other
    // succeeds; a run whose lock file open was refused meets another's
    // directory lock, and the other way round.
    int lockDirectory(FileHandle directory, FileHandle& lock) override {
        const int file = openLockFile(fdOf(directory));
        const int fileErrno = file < 0 ? errno : 0;
        const int itself = openAt(fdOf(directory), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int itselfErrno = itself < 0 ? errno : 0;
        int failed = 0;
        if (file < 0 && (!refused(fileErrno) || itself < 0)) {
            failed = fileErrno;
        } else if (itself < 0 && !refused(itselfErrno)) {
            failed = itselfErrno;
        }
        for (const int fd : {file, itself}) {
            if (failed == 0 && fd >= 0 && retried([fd] { return ::flock(fd, LOCK_EX | LOCK_NB); }) != 0)
                failed = errno;
        }
        if (failed != 0) {
            lockHolder_ = failed == EWOULDBLOCK && file >= 0 ? holderOf(file) : std::string();
            for (const int fd : {file, itself})
                if (fd >= 0) ::close(fd);
            errno = failed;
            const int number = failure(Failing::Lock);
            // A lock held by another has no words of the system's: only who holds it, where that is known.
            if (failed == EWOULDBLOCK) lastFailure = lockHolder_.empty() ? 0 : EWOULDBLOCK;
            return number;
        }
        lockHolder_.clear();
        if (file >= 0) noteHolder(file);
        lock = file >= 0 ? file : itself;
        if (file >= 0 && itself >= 0) partners_[file] = itself;
        return 0;
    }

    int inspect(FileHandle directory, const std::string& name, FileFacts& facts) override {
        struct stat status {};
        if (retried([&] { return ::fstatat(fdOf(directory), name.c_str(), &status, 0); }) != 0) {
            if (errno != ENOENT) return failure();
            facts = FileFacts{};
            return 0;
        }
        facts = factsOf(status);
        return 0;
    }

    int linkTarget(FileHandle directory, const std::string& name, std::string& target) override {
        target.clear();
        struct stat status {};
        if (retried([&] { return ::fstatat(fdOf(directory), name.c_str(), &status, AT_SYMLINK_NOFOLLOW); }) != 0)
            return errno == ENOENT ? 0 : failure();
        if (!S_ISLNK(status.st_mode)) return 0;
        std::string buffer(4096, '\0');
        const ssize_t length =
            retried([&] { return ::readlinkat(fdOf(directory), name.c_str(), buffer.data(), buffer.size()); });
        if (length < 0) return failure();
        buffer.resize(static_cast<std::size_t>(length));
        target = buffer;
        return 0;
    }

    int mayWrite(FileHandle directory, const std::string& name) override {
        return retried([&] { return ::faccessat(fdOf(directory), name.c_str(), W_OK, 0); }) == 0 ? 0 : failure();
    }

    int openForReading(FileHandle directory, const std::string& name, FileHandle& file, FileFacts& facts) override {
        const int fd = openAt(fdOf(directory), name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return failure();
        struct stat status {};
        if (const int number = statusOfOpened(fd, status)) return number;
        facts = factsOf(status);
        file = fd;
        return 0;
    }

    int read(FileHandle file, char* buffer, std::size_t size, std::size_t& got) override {
        const ssize_t result = retried([&] { return ::read(static_cast<int>(file), buffer, size); });
        if (result < 0) return failure();
        // Zero bytes with a return of 0 is the end of the file; fewer than `size` is no error.
        got = static_cast<std::size_t>(result);
        return 0;
    }

    int createNew(FileHandle directory, const std::string& name, FileHandle& file) override {
        const int fd =
            openAt(fdOf(directory), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return failure();
        file = fd;
        return 0;
    }

    int openForAppending(FileHandle directory, const std::string& name, FileHandle& file, bool& created) override {
        constexpr int flags = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        created = false;
        int fd = retried([&] { return ::openat(fdOf(directory), name.c_str(), flags); });
        if (fd < 0 && errno == ENOENT) {
            // O_EXCL also refuses a link that points at nothing.
            fd = retried([&] { return ::openat(fdOf(directory), name.c_str(), flags | O_CREAT | O_EXCL, 0600); });
            created = fd >= 0;
        }
        if (fd < 0) return failure();
        struct stat status {};
        if (const int number = statusOfOpened(fd, status)) return number;
        if (!S_ISREG(status.st_mode)) {
            lastFailure = 0;  // no failure of the system's, so no words of its own
            ::close(fd);
            return errorNumberOf(EIO);
        }
        file = fd;
        return 0;
    }

    int write(FileHandle file, const char* bytes, std::size_t size, std::size_t& written) override {
        const ssize_t result = retried([&] { return ::write(static_cast<int>(file), bytes, size); });
        if (result < 0) return failure();
        // May be less than `size`; the caller has to write the rest.
        written = static_cast<std::size_t>(result);
        return 0;
    }

    // posix_fallocate answers its failure instead of setting errno.
    int reserve(FileHandle file, std::uint64_t size) override {
        int answer = 0;
        do {
            answer = ::posix_fallocate(static_cast<int>(file), 0, static_cast<off_t>(size));
        } while (answer == EINTR);
        if (answer == 0) return 0;
        errno = answer;
        return failure();
    }

    int setLength(FileHandle file, std::uint64_t size) override {
        const off_t length = static_cast<off_t>(size);
        return retried([&] { return ::ftruncate(static_cast<int>(file), length); }) == 0 ? 0 : failure();
    }

    int setPermissions(FileHandle file, const FileFacts& like) override {
        mode_t mode = static_cast<mode_t>(like.permissions);
        if (like.kind == FileKind::Missing) {
            // What creating the file with 0666 would have given it.
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        // A file made like a read-only one (the run log beside a read-only
        // checklist) can still be written by its owner, or it would lock the
        // next run out of it.
        if (like.readOnly) mode |= S_IWUSR;
        return retried([&] { return ::fchmod(static_cast<int>(file), mode); }) == 0 ? 0 : failure();
    }

    int setOwner(FileHandle file, const FileFacts& like) override {
        // Only root can give a file away.
        if (::geteuid() != 0) return 0;
        return retried([&] { return ::fchown(static_cast<int>(file), like.owner, like.group); }) == 0 ? 0 : failure();
    }

    int flush(FileHandle file) override {
        return retried([&] { return ::fsync(static_cast<int>(file)); }) == 0 ? 0 : failure();
    }

    // Not made again on EINTR: on Linux the descriptor is released all the
    // same, so the close is done. A lock's second descriptor goes with it.
    int close(FileHandle file) override {
        if (const auto partner = partners_.extract(static_cast<int>(file))) ::close(partner.mapped());
        return ::close(static_cast<int>(file)) == 0 || errno == EINTR ? 0 : failure();
    }

    int replace(FileHandle directory, const std::string& from, const std::string& to) override {
        const int at = fdOf(directory);
        return retried([&] { return ::renameat(at, from.c_str(), at, to.c_str()); }) == 0 ? 0 : failure();
    }

    int remove(FileHandle directory, const std::string& name) override {
        return retried([&] { return ::unlinkat(fdOf(directory), name.c_str(), 0); }) == 0 ? 0 : failure();
    }

    std::string lastFailureText() override {
        if (lastFailure == EWOULDBLOCK && !lockHolder_.empty()) return lockHolder_;
        return lastFailure == 0 ? std::string() : std::strerror(lastFailure);
    }

private:
    // The lock file says which process holds it, for the one it keeps out;
    // a lock file this user may only read says nothing new.
    static void noteHolder(int file) {
        const std::string text = std::to_string(::getpid()) + "\n";
        if (::ftruncate(file, 0) == 0) {
            [[maybe_unused]] const ssize_t written = ::pwrite(file, text.data(), text.size(), 0);
        }
    }
    // "cadencer, process 1234" where the lock file names a process that runs.
    static std::string holderOf(int file) {
        char text[32] = {};
        const ssize_t got = ::pread(file, text, sizeof text - 1, 0);
        if (got <= 0) return {};
        char* end = nullptr;
        const long pid = std::strtol(text, &end, 10);
        if (pid <= 0 || end == text || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)) return {};
        std::string name;
        const int comm = ::open(("/proc/" + std::to_string(pid) + "/comm").c_str(), O_RDONLY | O_CLOEXEC);
        if (comm >= 0) {
            char buffer[64] = {};
            const ssize_t length = ::read(comm, buffer, sizeof buffer - 1);
            ::close(comm);
            if (length > 0) name.assign(buffer, static_cast<std::size_t>(length));
            while (!name.empty() && name.back() == '\n') name.pop_back();
        }
        return (name.empty() ? std::string() : name + ", ") + "process " + std::to_string(pid);
    }

    std::string lockHolder_;
    // A lock's descriptor and the second one that is closed with it.
    std::map<int, int> partners_;
};

}  // namespace

FileCalls& systemFileCalls() {
    // Made on the first call and shared by later ones; it keeps no state of its own, as the
    // handles stay with the callers.
    static PosixFileCalls calls;
    return calls;
}

}  // namespace cadencer
