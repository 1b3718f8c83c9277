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

// One replacement of a file: the directory it lies in, its name there,
// what that name stands for when it is reached through a link, what the
// messages call it, how it is replaced, and the words for any failure.
struct Replacement {
    FileCalls& calls;
    const Directory& directory;
    std::string name;
    std::string target;
    std::string shownName;
    Replacing replacing;
    std::string failed;
};

// The facts of what the name is, once it is known that it may give way to
// new content; Missing where a new name is made.
FileFacts replacedFacts(const Replacement& file) {
    FileCalls& calls = file.calls;
    FileFacts facts;
    if (file.replacing == Replacing::Content) {
        check(calls, calls.inspect(file.directory.handle(), file.name, facts), file.failed);
        // Never a device, a pipe or a directory, nor a new file at the end of a link.
        if (const std::string what = notAFileText(file.shownName, file.target, facts.kind); !what.empty())
            throw RunError(accessRefused, file.failed, "it is " + what);
    }
    if (facts.kind != FileKind::Missing) {
        // No write bit at all is read-only, also for root, who could write it anyway.
        if (facts.readOnly) throw RunError(accessRefused, file.failed, "it is read-only");
        check(calls, calls.mayWrite(file.directory.handle(), file.name), file.failed);
    }
    return facts;
}

// Makes the new file of a replacement of `name`, after what an earlier one
// left behind is gone; where the directory has no locks, that may be
// another run's new file, which stays.
FileHandle makeNewFile(FileCalls& calls, const Directory& directory, const std::string& name,
                       const std::string& failed) {
    removeLeftNewFile(calls, directory, name);
    const std::string newName = newFileNameOf(name);
    FileHandle file = noFile;
    const int number = calls.createNew(directory.handle(), newName, file);
    if (number != 0 && directory.withoutLocks() && !isFree(calls, directory, newName))
        throw RunError(fileLocked, failed,
                       newName + " is there, and without file locks it may be another run's; remove it if none runs");
    check(calls, number, failed);
    return file;
}

// Writes `bytes` into the new file (made `reserved` bytes long where room
// was taken for it), gives it the permissions of what it replaces, flushes
// it and renames it over the name; removes it on any failure. Returns what
// replaceFile returns.
std::string fillAndRename(const Replacement& replacement, FileHandle file, std::size_t reserved,
                          const std::string& bytes, const FileFacts& facts) {
    FileCalls& calls = replacement.calls;
    const Directory& directory = replacement.directory;
    const std::string& name = replacement.name;
    const std::string& failed = replacement.failed;
    const std::string newName = newFileNameOf(name);
    try {
        OpenFile guard(calls, file);
        writeAll(calls, file, bytes, failed);
        if (reserved > bytes.size()) check(calls, calls.setLength(file, bytes.size()), failed);
        check(calls, calls.setPermissions(file, facts), failed);
        // Giving the file back to its owner is for those allowed to; others keep it as theirs.
        if (facts.kind != FileKind::Missing) calls.setOwner(file, facts);
        check(calls, calls.flush(file), failed);
        guard.close(failed);
        check(calls, calls.replace(directory.handle(), newName, name), failed);
    } catch (...) {
        calls.remove(directory.handle(), newName);
        throw;
    }
    // The rename is durable once the directory is flushed; the new content is
    // in place either way, so a directory that cannot be flushed fails nothing.
    if (calls.flush(directory.handle()) == 0) return "";
    const std::string reason = calls.lastFailureText();
    return replacement.shownName + " is saved, but its directory could not be flushed to disk" +
           (reason.empty() ? "" : " (" + reason + ")") + ", so a crash may yet bring back the old one";
}

// Writes the new file in the directory and renames it over the name.
std::string replaceIn(const Replacement& replacement, const std::string& bytes) {
    const FileFacts facts = replacedFacts(replacement);
    const FileHandle file = makeNewFile(replacement.calls, replacement.directory, replacement.name, replacement.failed);
    return fillAndRename(replacement, file, 0, bytes, facts);
}

}  // namespace

Directory::Directory(FileCalls& calls, const std::string& path) : calls_(calls) {
    check(calls_, calls_.openDirectory(noFile, path, handle_), "could not open the directory " + path);
}

Directory::Directory(FileCalls& calls, const Directory& base, const std::string& path)
    : calls_(calls), withoutLocks_(base.withoutLocks()) {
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
    if (directory.withoutLocks()) return;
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

std::string replaceFile(FileCalls& calls, const Directory& directory, const std::string& name,
                        const std::string& bytes, Replacing replacing) {
    const std::string target = replacing == Replacing::Content ? resolvedTarget(calls, directory, name) : name;
    std::string unflushed;
    inDirectoryOf(calls, directory, target, [&](const Directory& beside, const std::string& last) {
        unflushed = replaceIn(Replacement{calls, beside, last, target, name, replacing, "could not write " + name}, bytes);
    });
    return unflushed;
}

ReplacementRoom::ReplacementRoom(FileCalls& calls, const Directory& directory, const std::string& name,
                                 std::size_t size)
    : calls_(calls), name_(name), directory_(&directory), size_(size) {
    const std::string failed = "could not write " + name;
    target_ = resolvedTarget(calls, directory, name);
    last_ = target_;
    if (const std::string part = directoryPartOf(target_); !part.empty()) {
        beside_ = std::make_unique<Directory>(calls, directory, part);
        directory_ = beside_.get();
        last_ = lastPartOf(target_);
    }
    FileFacts facts;
    check(calls, calls.inspect(directory_->handle(), last_, facts), failed);
    if (const std::string what = notAFileText(name, target_, facts.kind); !what.empty())
        throw RunError(accessRefused, failed, "it is " + what);
    file_ = makeNewFile(calls, *directory_, last_, failed);
    newName_ = newFileNameOf(last_);
    if (const int number = calls.reserve(file_, size_); number != 0) {
        const std::string reason = calls.lastFailureText();
        calls.close(file_);
        calls.remove(directory_->handle(), newName_);
        file_ = noFile;
        throw RunError(number, "could not make room for the rewrite of " + name, reason);
    }
}

ReplacementRoom::~ReplacementRoom() {
    if (file_ == noFile) return;
    calls_.close(file_);
    calls_.remove(directory_->handle(), newName_);
}

std::string ReplacementRoom::replaceWith(const std::string& bytes) {
    const Replacement replacement{calls_, *directory_, last_, target_, name_, Replacing::Content, "could not write " + name_};
    const FileHandle file = file_;
    file_ = noFile;  // closed and renamed, or removed, from here on
    if (file == noFile) throw RunError(internalError, replacement.failed, "its room was used already");
    FileFacts facts;
    try {
        facts = replacedFacts(replacement);
    } catch (...) {
        calls_.close(file);
        calls_.remove(directory_->handle(), newName_);
        throw;
    }
    return fillAndRename(replacement, file, size_, bytes, facts);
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
        directory.withoutLocks_ = true;
        return;
    }
    check(calls_, number, "could not lock the directory");
}

DirectoryLock::~DirectoryLock() {
    if (lock_ != noFile) calls_.close(lock_);
}

}  // namespace cadencer
