// Whole-file reading, deleting and the one atomic writer, in a directory
// held open, with failures raised as error numbers; and the lock that lets
// one run at a time work in a directory.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "files/file_calls.h"

namespace cadencer {

// A directory held open while the guard lives. Raises the error number
// when it cannot be opened.
class Directory {
public:
    Directory(FileCalls& calls, const std::string& path);
    Directory(FileCalls& calls, const Directory& base, const std::string& path);
    ~Directory();
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;
    FileHandle handle() const { return handle_; }
    // True once a DirectoryLock found that the file system has no locks:
    // other runs may be at work here, so a new file under a fixed name may
    // be theirs. A directory opened from such a one is taken to be alike.
    bool withoutLocks() const { return withoutLocks_; }

private:
    friend class DirectoryLock;
    FileCalls& calls_;
    FileHandle handle_ = noFile;
    mutable bool withoutLocks_ = false;
};

// Far more than the checklist's ten entries can hold in any form.
constexpr std::size_t longestTextFile = 1024 * 1024;

struct FileContent {
    std::string bytes;
    bool complete = true;  // false: the file is longer than the bytes read
};

// Reads up to `limit` bytes. Error 53 when the file cannot be opened or is
// not a regular file (75 when access is refused, 70 when it is locked).
// Every failure but a name that is not there says what failed and why.
FileContent readWholeFile(FileCalls& calls, const Directory& directory, const std::string& name,
                          std::size_t limit = longestTextFile);

// Error 53 when the file is not there, 75 when the deletion is refused.
void deleteFile(FileCalls& calls, const Directory& directory, const std::string& name);

// The fixed name of the new file that replaceFile writes beside `name`.
std::string newFileNameOf(const std::string& name);

// Removes what a replaceFile of `name` ended part-way left behind; raises
// the failure when something is there that cannot be removed. In a
// directory without locks it may be another run's, and stays.
void removeLeftNewFile(FileCalls& calls, const Directory& directory, const std::string& name);

// What the name stands for, once symbolic links are followed, when it is
// no file that can be read and replaced: "a directory", "a named pipe
// (FIFO)", "a symbolic link to ../node, which is a device", "a symbolic
// link to x.cfg, which does not exist". Empty for a regular file and for a
// name that is free.
std::string notAFile(FileCalls& calls, const Directory& directory, const std::string& name);

// True when nothing at all, not even a link, stands under the name.
bool isFree(FileCalls& calls, const Directory& directory, const std::string& name);

// What gives way to the new content.
enum class Replacing {
    // The file's content: its permission bits are kept, a symbolic link
    // stays a link to it, and a file with no write permission bit, or one
    // the user may not write, is refused with error 75 before anything is
    // written. So is a name that is no file (notAFile): a link is followed
    // only to a regular file.
    Content,
    // Whatever the name stands for, a link or a read-only file included: a
    // new file takes its place, never written through a link.
    Name,
};

// Replaces the file as one step: the bytes go to a new file beside it,
// under a fixed name, which is flushed to disk and renamed over the old one
// only when complete, so the file always holds either its old or its new
// content. In a directory without locks, a new file already under that
// name may be another run's: it is left alone, and the replacement refused
// with error 70.
//
// Returns, where the directory could not be flushed after the rename (the
// new content is in place, but the rename may not survive a crash), a
// sentence that says so; else nothing.
std::string replaceFile(FileCalls& calls, const Directory& directory, const std::string& name,
                        const std::string& bytes, Replacing replacing = Replacing::Content);

// The room that a replaceFile of `name`'s content will need, taken before
// the content is known: its new file made now, so that whatever would keep
// it from being made fails now (a left-over that cannot be removed, a
// directory that takes no new file, a name that is no file), and the disk's
// room for `size` bytes taken for it (error 61 when there is none), so that
// no write made meanwhile, the log's included, can take it away. A file
// that may not be written is left to the replacement to refuse. The new
// file goes when the room does, unless it has replaced the file. The
// directory must outlive the room.
class ReplacementRoom {
public:
    ReplacementRoom(FileCalls& calls, const Directory& directory, const std::string& name, std::size_t size);
    ~ReplacementRoom();
    ReplacementRoom(const ReplacementRoom&) = delete;
    ReplacementRoom& operator=(const ReplacementRoom&) = delete;

    // As replaceFile of the name's content, into the new file made at the
    // start, which takes no more room than was taken for it unless the
    // bytes are more. Once only.
    std::string replaceWith(const std::string& bytes);

private:
    FileCalls& calls_;
    std::string name_;
    std::string target_;                 // what the name stands for
    std::unique_ptr<Directory> beside_;  // the target's directory, where it is in another
    const Directory* directory_;         // where the target's last part is
    std::string last_;
    std::string newName_;
    FileHandle file_ = noFile;
    std::size_t size_;
};

// Holds an advisory lock on the directory while it lives, so that one run
// at a time works in it. Error 70 when another run holds it; on a file
// system without locks it holds nothing (held() is false) and the run goes
// on without it, and the directory is marked withoutLocks; any other
// failure is raised, so that no second run gets in.
class DirectoryLock {
public:
    DirectoryLock(FileCalls& calls, const Directory& directory);
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;
    bool held() const { return lock_ != noFile; }

private:
    FileCalls& calls_;
    FileHandle lock_ = noFile;
};

}  // namespace cadencer
