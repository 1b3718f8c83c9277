// Whole-file reading, deleting and safe replacing, with failures raised as
// error numbers.
#pragma once

#include <string>

#include "checklist/file_calls.h"

namespace cadencer {

// Error 53 when the file cannot be opened (75 when access is refused).
std::string readWholeFile(FileCalls& calls, const std::string& name);

// Error 53 when the file is not there, 75 when the deletion is refused.
void deleteFile(FileCalls& calls, const std::string& name);

// Replaces the file's content as one step: the bytes go to a new file beside
// it, which is flushed to disk and renamed over the old one only when
// complete, so the file always holds either its old or its new content. The
// file's permission bits are kept and a symbolic link stays a link. A file
// with no write permission bit, or one the user may not write, is refused
// with error 75 before anything is written.
void replaceFile(FileCalls& calls, const std::string& name, const std::string& bytes);

// Holds an advisory lock on the current directory while it lives, so that
// one run at a time works in it. Error 70 when another run holds it.
class DirectoryLock {
public:
    explicit DirectoryLock(FileCalls& calls);
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

private:
    FileCalls& calls_;
    int fd_ = -1;
};

}  // namespace cadencer
