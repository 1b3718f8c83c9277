// The file operations the program makes, as one seam to the platform. Each
// platform implements it in its own folder (src/posix/ for Linux); tests put
// one in between that makes any call fail. Nothing above it sees a system
// call or a system's failure code: every call answers 0 or an error number
// of text/error_numbers.h.
//
// Files are named relative to a directory held open (a FileHandle from
// openDirectory), so that the run finds its files in the directory it
// started in, whatever the current directory has become since.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cadencer {

// An open file or directory of the platform: a descriptor, a HANDLE.
using FileHandle = std::intptr_t;
constexpr FileHandle noFile = -1;

enum class FileKind { Missing, Regular, Directory, Pipe, Device, Socket, Other };

// What a name stands for, after symbolic links.
struct FileFacts {
    FileKind kind = FileKind::Missing;
    // No write permission at all, as the PC's read-only attribute.
    bool readOnly = false;
    // The platform's own permission bits and owner, handed on to a replacement.
    std::uint32_t permissions = 0;
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
};

class FileCalls {
public:
    virtual ~FileCalls() = default;

    // A directory by its path ("." for the current one), relative to `base`
    // (noFile: the current directory). Needs no read permission on it.
    virtual int openDirectory(FileHandle base, const std::string& path, FileHandle& directory) = 0;
    // An advisory lock on the directory, held until `lock` is closed and
    // never inherited by a started command: 70 when another run holds it,
    // 73 when the file system has no locks at all. It must hold also where
    // the directory may be written but not read.
    virtual int lockDirectory(FileHandle directory, FileHandle& lock) = 0;
    // What the name stands for; Missing, not a failure, when nothing.
    virtual int inspect(FileHandle directory, const std::string& name, FileFacts& facts) = 0;
    // The target of the symbolic link by that name; empty when it is none.
    virtual int linkTarget(FileHandle directory, const std::string& name, std::string& target) = 0;
    // 0 when the user may write the file, else why not (75).
    virtual int mayWrite(FileHandle directory, const std::string& name) = 0;
    // Opens for reading without ever blocking (a pipe, a device); `facts`
    // tell what was opened.
    virtual int openForReading(FileHandle directory, const std::string& name, FileHandle& file,
                               FileFacts& facts) = 0;
    // `got` is 0 at the end of the file.
    virtual int read(FileHandle file, char* buffer, std::size_t size, std::size_t& got) = 0;
    // Creates a file only where the name is free, never through a link,
    // open to its owner alone until setPermissions.
    virtual int createNew(FileHandle directory, const std::string& name, FileHandle& file) = 0;
    // Opens a regular file for writing at its end, every write landing
    // there whole; creates it where the name is free (never through a link),
    // open to its owner alone until setPermissions. Anything else by the
    // name, a link to anything but a regular file included, is refused.
    virtual int openForAppending(FileHandle directory, const std::string& name, FileHandle& file, bool& created) = 0;
    virtual int write(FileHandle file, const char* bytes, std::size_t size, std::size_t& written) = 0;
    // Takes the disk's room for the file's first `size` bytes, so that no
    // later write of them can find the disk full; the file is then at least
    // that long, its new bytes zero. What it writes from there still goes
    // from where it was.
    virtual int reserve(FileHandle file, std::uint64_t size) = 0;
    // Cuts the file (or lengthens it) to `size` bytes.
    virtual int setLength(FileHandle file, std::uint64_t size) = 0;
    // The permissions of `like`; a new file's default ones when `like` is Missing.
    virtual int setPermissions(FileHandle file, const FileFacts& like) = 0;
    // The owner of `like`, where the user may give a file away.
    virtual int setOwner(FileHandle file, const FileFacts& like) = 0;
    // Waits until what was written, or a directory's renames, are on the disk.
    virtual int flush(FileHandle file) = 0;
    virtual int close(FileHandle file) = 0;
    // Renames `from` to `to` in the directory, replacing `to` as one step.
    virtual int replace(FileHandle directory, const std::string& from, const std::string& to) = 0;
    virtual int remove(FileHandle directory, const std::string& name) = 0;

    // The system's own words for why the last call that failed did
    // ("Permission denied"), for a message; empty where it has none.
    virtual std::string lastFailureText() { return {}; }

    // How the lines of a text the program writes for people (cadencer.log)
    // end on this system: a line feed, or CR LF on Windows.
    virtual std::string_view lineEnd() const { return "\n"; }
};

// The platform's own file calls.
FileCalls& systemFileCalls();

}  // namespace cadencer
