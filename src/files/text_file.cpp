// The atomic writer's protocol: a new file under a fixed name beside the
// target, written, given the old file's permissions, flushed, then renamed
// over it; a link is followed only to a regular file. Also whole-file
// reading, deleting and the directory lock.
#include "files/text_file.h"

#include "text/error_numbers.h"
#include "text/run_error.h"

namespace cadencer {
namespace {

// Raises the failure of a call, with what failed and the system's reason.
void check(FileCalls& calls, int number, const std::string& failed) {
    if (number != 0) throw RunError(number, failed, calls.lastFailureText());
}

// Closes a file on every way out of a scope.
class OpenFile {
public:
    OpenFile(FileCalls& calls, FileHandle file) : calls_(calls), file_(file) {}
    ~OpenFile() {
        if (file_ != noFile) calls_.close(file_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    // Closes now and reports the failure of close, which can carry a late write error.
    void close(const std::string& failed) {
        const FileHandle file = file_;
        file_ = noFile;
        check(calls_, calls_.close(file), failed);
    }

private:
    FileCalls& calls_;
    FileHandle file_;
};

std::string directoryPartOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash == 0 ? 1 : slash);
}

std::string lastPartOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a name finally stands for: a symbolic link is followed to its target.
std::string resolvedTarget(FileCalls& calls, const Directory& directory, std::string path) {
    for (int depth = 0; depth < 40; ++depth) {
        std::string target;
        check(calls, calls.linkTarget(directory.handle(), path, target), "could not follow the link " + path);
        if (target.empty()) return path;
        const std::string part = directoryPartOf(path);
        path = target.starts_with('/') || part.empty() ? target : part + "/" + target;
    }
    throw RunError(pathNotFound, "could not follow the link " + path, "a loop of symbolic links");
}

std::string kindText(FileKind kind) {
    switch (kind) {
    case FileKind::Directory:
        return "a directory";
    case FileKind::Pipe:
        return "a named pipe (FIFO)";
    case FileKind::Device:
        return "a device";
    case FileKind::Socket:
        return "a socket";
    default:
        return "something other than a file";
    }
}

// Empty when a file can be read and replaced at `target` (which `name`
// stands for); else what stands there.
std::string notAFileText(const std::string& name, const std::string& target, FileKind kind) {
    const bool link = target != name;
    if (kind == FileKind::Regular || (kind == FileKind::Missing && !link)) return "";
    if (!link) return kindText(kind);
    return "a symbolic link to " + target + ", which " +
           (kind == FileKind::Missing ? std::string("does not exist") : "is " + kindText(kind));
}

void writeAll(FileCalls& calls, FileHandle file, const std::string& bytes, const std::string& failed) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        std::size_t written = 0;
        check(calls, calls.write(file, bytes.data() + done, bytes.size() - done, written), failed);
        if (written == 0) throw RunError(deviceIoError, failed, "nothing more could be written");
        done += written;
    }
}

// Opens the directory of `target` (which `name` stands for), with `target`'s
// last part, and calls `work` with them.
template <class Work>
void inDirectoryOf(FileCalls& calls, const Directory& directory, const std::string& target, Work work) {
    const std::string part = directoryPartOf(target);
    if (part.empty()) {
        work(directory, target);
        return;
    }
    const Directory beside(calls, directory, part);
    work(beside, lastPartOf(target));
}

// Writes the new file in the directory and renames it over `name`, which
// stands for `target` when it is reached through a link. `failed` says what
// failed, for every failure.
void replaceIn(FileCalls& calls, const Directory& directory, const std::string& name, const std::string& target,
               const std::string& shownName, const std::string& bytes, Replacing replacing) {
    const std::string failed = "could not write " + shownName;
    FileFacts facts;
    if (replacing == Replacing::Content) {
        check(calls, calls.inspect(directory.handle(), name, facts), failed);
        // Never a device, a pipe or a directory, nor a new file at the end of a link.
        if (const std::string what = notAFileText(shownName, target, facts.kind); !what.empty())
            throw RunError(accessRefused, failed, "it is " + what);
    }
    const bool existed = facts.kind != FileKind::Missing;
    if (existed) {
        // No write bit at all is read-only, also for root, who could write it anyway.
        if (facts.readOnly) throw RunError(accessRefused, failed, "it is read-only");
        check(calls, calls.mayWrite(directory.handle(), name), failed);
    }

    const std::string newName = newFileNameOf(name);
    removeLeftNewFile(calls, directory, name);
    FileHandle file = noFile;
    check(calls, calls.createNew(directory.handle(), newName, file), failed);
    try {
        OpenFile guard(calls, file);
        writeAll(calls, file, bytes, failed);
        check(calls, calls.setPermissions(file, facts), failed);
        // Giving the file back to its owner is for those allowed to; others keep it as theirs.
        if (existed) calls.setOwner(file, facts);
        check(calls, calls.flush(file), failed);
        guard.close(failed);
        check(calls, calls.replace(directory.handle(), newName, name), failed);
    } catch (...) {
        calls.remove(directory.handle(), newName);
        throw;
    }
    // The rename is durable once the directory is flushed; the new content is
    // in place either way, so a directory that cannot be flushed is no failure.
    calls.flush(directory.handle());
}

}  // namespace

Directory::Directory(FileCalls& calls, const std::string& path) : calls_(calls) {
    check(calls_, calls_.openDirectory(noFile, path, handle_), "could not open the directory " + path);
}

Directory::Directory(FileCalls& calls, const Directory& base, const std::string& path) : calls_(calls) {
    check(calls_, calls_.openDirectory(base.handle(), path, handle_), "could not open the directory " + path);
}

Directory::~Directory() {
    if (handle_ != noFile) calls_.close(handle_);
}

FileContent readWholeFile(FileCalls& calls, const Directory& directory, const std::string& name, std::size_t limit) {
    const std::string failed = "could not read " + name;
    FileHandle file = noFile;
    FileFacts facts;
    if (const int number = calls.openForReading(directory.handle(), name, file, facts); number != 0) {
        // A name that is simply not there needs no more words than the number.
        if (number == fileNotFound) throw RunError(fileNotFound);
        throw RunError(number == accessRefused || number == fileLocked ? number : fileNotFound, failed,
                       calls.lastFailureText());
    }
    OpenFile guard(calls, file);
    // A pipe or a device would never end, or not soon: it is no file to read.
    if (facts.kind != FileKind::Regular)
        throw RunError(fileNotFound, failed, "it is " + kindText(facts.kind) + ", not a file");
    FileContent content;
    char buffer[8192];
    for (;;) {
        std::size_t got = 0;
        check(calls, calls.read(file, buffer, sizeof buffer, got), failed);
        if (got == 0) break;
        if (content.bytes.size() + got > limit) {
            content.bytes.append(buffer, limit - content.bytes.size());
            content.complete = false;
            break;
        }
        content.bytes.append(buffer, got);
    }
    return content;
}

void deleteFile(FileCalls& calls, const Directory& directory, const std::string& name) {
    check(calls, calls.remove(directory.handle(), name), "could not delete " + name);
}

std::string newFileNameOf(const std::string& name) {
    const std::string part = directoryPartOf(name);
    return (part.empty() ? "" : part + "/") + "." + lastPartOf(name) + ".new";
}

void removeLeftNewFile(FileCalls& calls, const Directory& directory, const std::string& name) {
    const std::string newName = newFileNameOf(name);
    const int number = calls.remove(directory.handle(), newName);
    if (number != 0 && number != fileNotFound)
        throw RunError(number, "could not remove the left-over " + newName, calls.lastFailureText());
}

std::string notAFile(FileCalls& calls, const Directory& directory, const std::string& name) {
    const std::string target = resolvedTarget(calls, directory, name);
    FileFacts facts;
    check(calls, calls.inspect(directory.handle(), target, facts), "could not look at " + name);
    return notAFileText(name, target, facts.kind);
}

bool isFree(FileCalls& calls, const Directory& directory, const std::string& name) {
    const std::string failed = "could not look at " + name;
    std::string target;
    check(calls, calls.linkTarget(directory.handle(), name, target), failed);
    if (!target.empty()) return false;
    FileFacts facts;
    check(calls, calls.inspect(directory.handle(), name, facts), failed);
    return facts.kind == FileKind::Missing;
}

void replaceFile(FileCalls& calls, const Directory& directory, const std::string& name, const std::string& bytes,
                 Replacing replacing) {
    const std::string target = replacing == Replacing::Content ? resolvedTarget(calls, directory, name) : name;
    inDirectoryOf(calls, directory, target, [&](const Directory& beside, const std::string& last) {
        replaceIn(calls, beside, last, target, name, bytes, replacing);
    });
}

void checkReplaceable(FileCalls& calls, const Directory& directory, const std::string& name) {
    const std::string failed = "could not write " + name;
    const std::string target = resolvedTarget(calls, directory, name);
    inDirectoryOf(calls, directory, target, [&](const Directory& beside, const std::string& last) {
        FileFacts facts;
        check(calls, calls.inspect(beside.handle(), last, facts), failed);
        if (const std::string what = notAFileText(name, target, facts.kind); !what.empty())
            throw RunError(accessRefused, failed, "it is " + what);
        removeLeftNewFile(calls, beside, last);
        const std::string newName = newFileNameOf(last);
        FileHandle file = noFile;
        check(calls, calls.createNew(beside.handle(), newName, file), failed);
        const int closed = calls.close(file);
        check(calls, calls.remove(beside.handle(), newName), failed);
        check(calls, closed, failed);
    });
}

DirectoryLock::DirectoryLock(FileCalls& calls, const Directory& directory) : calls_(calls) {
    const int number = calls_.lockDirectory(directory.handle(), lock_);
    if (number == fileLocked) {
        const std::string holder = calls_.lastFailureText();
        throw RunError::stated(fileLocked, "another run of Cadencer, or listedit saving, holds this directory" +
                                               (holder.empty() ? std::string() : " (" + holder + ")"));
    }
    if (number == featureUnavailable) {
        lock_ = noFile;
        return;
    }
    check(calls_, number, "could not lock the directory");
}

DirectoryLock::~DirectoryLock() {
    if (lock_ != noFile) calls_.close(lock_);
}

}  // namespace cadencer
