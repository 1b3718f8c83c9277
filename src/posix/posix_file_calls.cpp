// The file calls on POSIX: descriptors, the *at calls relative to a
// directory descriptor, flock, and errno turned into error numbers.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "files/file_calls.h"
#include "posix/system_errors.h"

namespace cadencer {
namespace {

// With noFile as the directory, the *at calls take names relative to the current directory.
int fdOf(FileHandle handle) { return handle == noFile ? AT_FDCWD : static_cast<int>(handle); }

// Must come straight after the call that failed, before anything else can change errno.
int failure() { return errorNumberOf(errno); }

// Makes the call again for as long as a signal cuts it short.
template <class Call>
auto retried(Call call) {
    decltype(call()) result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

FileFacts factsOf(const struct stat& status) {
    FileFacts facts;
    if (S_ISREG(status.st_mode)) {
        facts.kind = FileKind::Regular;
    } else if (S_ISDIR(status.st_mode)) {
        facts.kind = FileKind::Directory;
    } else {
        facts.kind = FileKind::Other;
    }
    // Read-only means that nobody has a write bit: 0444 is, 0644 is not.
    facts.readOnly = (status.st_mode & 0222) == 0;
    // Drops the file type and keeps the permission, set-id and sticky bits, so 0100644 becomes
    // 0644.
    facts.permissions = status.st_mode & 07777;
    facts.owner = status.st_uid;
    facts.group = status.st_gid;
    return facts;
}

int openDirectoryAt(int base, const std::string& path) {
    const int fd = ::openat(base, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A directory the user may enter but not list still holds files to open.
    if (fd < 0 && errno == EACCES) return ::openat(base, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return fd;
}

// Opens the path one name at a time, each relative to the directory before.
int openDirectoryByParts(int base, const std::string& path) {
    // For "/a/b" this opens "/", then "a" in it, then "b" in that. A path of slashes alone returns
    // this first descriptor.
    int at = ::openat(base, path.starts_with('/') ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    std::size_t start = 0;
    while (at >= 0) {
        start = path.find_first_not_of('/', start);
        if (start == std::string::npos) break;
        const std::size_t end = std::min(path.find('/', start), path.size());
        // True when only slashes follow, so "a/b/" ends at "b".
        const bool last = path.find_first_not_of('/', end) == std::string::npos;
        const std::string name = path.substr(start, end - start);
        // Directories on the way are only passed through, so O_PATH is enough; the last one is
        // opened for listing where that is allowed.
        const int next = last ? openDirectoryAt(at, name) : ::openat(at, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        // Closing the parent may change errno, which the caller still needs if this open failed.
        const int saved = errno;
        ::close(at);
        errno = saved;
        at = next;
        if (last) return at;
        start = end;
    }
    return at;
}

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

    int lockDirectory(FileHandle directory, FileHandle& lock) override {
        // A descriptor of its own, so that closing it is what releases the lock.
        const int fd = ::openat(fdOf(directory), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return failure();
        // LOCK_NB makes a lock held elsewhere fail at once instead of waiting for it.
        if (retried([fd] { return ::flock(fd, LOCK_EX | LOCK_NB); }) != 0) {
            const int number = failure();
            ::close(fd);
            return number;
        }
        lock = fd;
        return 0;
    }

    int inspect(FileHandle directory, const std::string& name, FileFacts& facts) override {
        struct stat status {};
        // Links are followed. A missing name is no error: it gives default facts and 0, so a link
        // that leads nowhere looks missing too.
        if (::fstatat(fdOf(directory), name.c_str(), &status, 0) != 0) {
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
        // Looks at the link itself, not at what it leads to. An empty target with 0 means that the
        // name is missing or is not a link.
        if (::fstatat(fdOf(directory), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT ? 0 : failure();
        if (!S_ISLNK(status.st_mode)) return 0;
        std::string buffer(4096, '\0');
        const ssize_t length = ::readlinkat(fdOf(directory), name.c_str(), buffer.data(), buffer.size());
        if (length < 0) return failure();
        // readlinkat adds no zero at the end, so its result alone tells how long the target is.
        buffer.resize(static_cast<std::size_t>(length));
        target = buffer;
        return 0;
    }

    int mayWrite(FileHandle directory, const std::string& name) override {
        return ::faccessat(fdOf(directory), name.c_str(), W_OK, 0) == 0 ? 0 : failure();
    }

    int openForReading(FileHandle directory, const std::string& name, FileHandle& file, FileFacts& facts) override {
        // Without O_NONBLOCK, opening a named pipe that has no writer would wait; O_NOCTTY keeps a
        // terminal from becoming the controlling one.
        const int fd = ::openat(fdOf(directory), name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return failure();
        struct stat status {};
        // Asking the descriptor, not the name, gives the facts of the file that was opened even if
        // the name is replaced meanwhile.
        if (::fstat(fd, &status) != 0) {
            const int number = failure();
            ::close(fd);
            return number;
        }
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

    // O_EXCL makes this fail with an error when the name exists, so no file is overwritten. Mode
    // 0600 keeps the new file to its owner until setPermissions is called.
    int createNew(FileHandle directory, const std::string& name, FileHandle& file) override {
        const int fd =
            ::openat(fdOf(directory), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return failure();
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

    int setPermissions(FileHandle file, const FileFacts& like) override {
        mode_t mode = static_cast<mode_t>(like.permissions);
        if (like.kind == FileKind::Missing) {
            // What creating the file with 0666 would have given it.
            const mode_t mask = ::umask(0);
            ::umask(mask);
            // fchmod does not apply the umask, so it is taken off here: 022 gives 0644. The umask
            // can only be read by setting it, hence the two calls above.
            mode = 0666 & ~mask;
        }
        return ::fchmod(static_cast<int>(file), mode) == 0 ? 0 : failure();
    }

    int setOwner(FileHandle file, const FileFacts& like) override {
        // Only root can give a file away.
        if (::geteuid() != 0) return 0;
        return ::fchown(static_cast<int>(file), like.owner, like.group) == 0 ? 0 : failure();
    }

    // fsync returns only after the system has passed the data on to the storage device, or with an
    // error.
    int flush(FileHandle file) override { return ::fsync(static_cast<int>(file)) == 0 ? 0 : failure(); }

    // Not retried on EINTR: on Linux the descriptor is released all the same.
    int close(FileHandle file) override { return ::close(static_cast<int>(file)) == 0 ? 0 : failure(); }

    int replace(FileHandle directory, const std::string& from, const std::string& to) override {
        // The rename puts the new file in place of an existing `to` in one step, so a reader finds
        // either the old file or the new one.
        return ::renameat(fdOf(directory), from.c_str(), fdOf(directory), to.c_str()) == 0 ? 0 : failure();
    }

    int remove(FileHandle directory, const std::string& name) override {
        return ::unlinkat(fdOf(directory), name.c_str(), 0) == 0 ? 0 : failure();
    }
};

}  // namespace

FileCalls& systemFileCalls() {
    // Made on the first call and shared by later ones; it keeps no state of its own, as the
    // handles stay with the callers.
    static PosixFileCalls calls;
    return calls;
}

}  // namespace cadencer
