// File calls that pass through to the system's, but for the one numbered
// call (or the first of a name) that a test makes fail.
#pragma once

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "files/file_calls.h"

namespace cadencer::testing {

class FaultyFileCalls final : public FileCalls {
public:
    int failCall = -1;    // index of the call that fails, counting from 0; -1 for none
    std::string failNamed;  // or the first call of this name
    int failErrno = EIO;  // the system's code of that failure
    std::vector<std::string> calls;  // the names of the calls made, in order
    // Called with the name of each call before it is made.
    std::function<void(const std::string& call)> beforeCall;
    // Makes each flush that follows a replace, the directory's, fail with
    // the error (through beforeCall).
    void failDirectoryFlushes(int errnoValue);

    int openDirectory(FileHandle base, const std::string& path, FileHandle& directory) override;
    int lockDirectory(FileHandle directory, FileHandle& lock) override;
    int inspect(FileHandle directory, const std::string& name, FileFacts& facts) override;
    int linkTarget(FileHandle directory, const std::string& name, std::string& target) override;
    int mayWrite(FileHandle directory, const std::string& name) override;
    int openForReading(FileHandle directory, const std::string& name, FileHandle& file, FileFacts& facts) override;
    int read(FileHandle file, char* buffer, std::size_t size, std::size_t& got) override;
    int createNew(FileHandle directory, const std::string& name, FileHandle& file) override;
    int openForAppending(FileHandle directory, const std::string& name, FileHandle& file, bool& created) override;
    int write(FileHandle file, const char* bytes, std::size_t size, std::size_t& written) override;
    // Where set, a write of more bytes writes only this many, as when the
    // program is killed in the middle of it.
    std::optional<std::size_t> writeCutAt;
    int reserve(FileHandle file, std::uint64_t size) override;
    int setLength(FileHandle file, std::uint64_t size) override;
    int setPermissions(FileHandle file, const FileFacts& like) override;
    int setOwner(FileHandle file, const FileFacts& like) override;
    int flush(FileHandle file) override;
    int close(FileHandle file) override;
    int replace(FileHandle directory, const std::string& from, const std::string& to) override;
    int remove(FileHandle directory, const std::string& name) override;
    std::string lastFailureText() override { return lastFailureText_; }
    // The system's line end unless a test sets another.
    std::string lineEnding{systemFileCalls().lineEnd()};
    std::string_view lineEnd() const override { return lineEnding; }

private:
    // The error number of the failure when this call is the one to fail, else 0.
    int fails(const char* name);
    // What the system's call answered, noting the reason of a failure.
    int passed(int number);
    std::string lastFailureText_;
};

}  // namespace cadencer::testing
