#include "files/text_file.h"

#include <optional>

#include "console/error_numbers.h"
#include "console/run_error.h"

namespace cadencer {
namespace {

void check(int number) {
    if (number != 0) throw RunError(number);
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
    void close() {
        const FileHandle file = file_;
        file_ = noFile;
        check(calls_.close(file));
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
        check(calls.linkTarget(directory.handle(), path, target));
        if (target.empty()) return path;
        const std::string part = directoryPartOf(path);
        path = target.starts_with('/') || part.empty() ? target : part + "/" + target;
    }
    throw RunError(pathNotFound);  // a loop of links
}

void writeAll(FileCalls& calls, FileHandle file, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        std::size_t written = 0;
        check(calls.write(file, bytes.data() + done, bytes.size() - done, written));
        if (written == 0) throw RunError(deviceIoError);
        done += written;
    }
}

// Writes the new file in the directory and renames it over `name`.
void replaceIn(FileCalls& calls, const Directory& directory, const std::string& name, const std::string& bytes,
               Replacing replacing) {
    FileFacts facts;
    if (replacing == Replacing::Content) check(calls.inspect(directory.handle(), name, facts));
    const bool existed = facts.kind != FileKind::Missing;
    if (existed) {
        // No write bit at all is read-only, also for root, who could write it anyway.
        if (facts.readOnly) throw RunError(accessRefused);
        check(calls.mayWrite(directory.handle(), name));
    }

    const std::string newName = newFileNameOf(name);
    removeLeftNewFile(calls, directory, name);
    FileHandle file = noFile;
    check(calls.createNew(directory.handle(), newName, file));
    try {
        OpenFile guard(calls, file);
        writeAll(calls, file, bytes);
        check(calls.setPermissions(file, facts));
        // Giving the file back to its owner is for those allowed to; others keep it as theirs.
        if (existed) calls.setOwner(file, facts);
        check(calls.flush(file));
        guard.close();
        check(calls.replace(directory.handle(), newName, name));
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
    check(calls_.openDirectory(noFile, path, handle_));
}

Directory::Directory(FileCalls& calls, const Directory& base, const std::string& path) : calls_(calls) {
    check(calls_.openDirectory(base.handle(), path, handle_));
}

Directory::~Directory() {
    if (handle_ != noFile) calls_.close(handle_);
}

FileContent readWholeFile(FileCalls& calls, const Directory& directory, const std::string& name, std::size_t limit) {
    FileHandle file = noFile;
    FileFacts facts;
    if (const int number = calls.openForReading(directory.handle(), name, file, facts); number != 0)
        throw RunError(number == accessRefused || number == fileLocked ? number : fileNotFound);
    OpenFile guard(calls, file);
    // A pipe or a device would never end, or not soon: it is no file to read.
    if (facts.kind != FileKind::Regular) throw RunError(fileNotFound);
    FileContent content;
    char buffer[8192];
    for (;;) {
        std::size_t got = 0;
        check(calls.read(file, buffer, sizeof buffer, got));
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
    check(calls.remove(directory.handle(), name));
}

std::string newFileNameOf(const std::string& name) {
    const std::string part = directoryPartOf(name);
    return (part.empty() ? "" : part + "/") + "." + lastPartOf(name) + ".new";
}

void removeLeftNewFile(FileCalls& calls, const Directory& directory, const std::string& name) {
    const int number = calls.remove(directory.handle(), newFileNameOf(name));
    if (number != 0 && number != fileNotFound) throw RunError(number);
}

void replaceFile(FileCalls& calls, const Directory& directory, const std::string& name, const std::string& bytes,
                 Replacing replacing) {
    const std::string target = replacing == Replacing::Content ? resolvedTarget(calls, directory, name) : name;
    const std::string part = directoryPartOf(target);
    if (part.empty()) {
        replaceIn(calls, directory, target, bytes, replacing);
        return;
    }
    const Directory beside(calls, directory, part);
    replaceIn(calls, beside, lastPartOf(target), bytes, replacing);
}

DirectoryLock::DirectoryLock(FileCalls& calls, const Directory& directory) : calls_(calls) {
    if (calls_.lockDirectory(directory.handle(), lock_) == fileLocked) throw RunError(fileLocked);
}

DirectoryLock::~DirectoryLock() {
    if (lock_ != noFile) calls_.close(lock_);
}

}  // namespace cadencer
