// The file calls on Windows: HANDLEs, names joined to the full path of a
// directory held open, MoveFileExW for the atomic rename, a lock file that
// no one else may open for the directory lock, and GetLastError turned into
// error numbers.
#include <windows.h>

#include <map>
#include <vector>

#include "console/error_numbers.h"
#include "files/file_calls.h"
#include "windows/system_errors.h"
#include "windows/wide_text.h"

namespace cadencer {
namespace {

// The lock file that one run holds open, unshared, in its directory; the
// system deletes it when the run ends, however it ends.
constexpr wchar_t lockFileName[] = L"cadencer.lck";
constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The attributes a replacement takes over from the file it replaces.
constexpr DWORD keptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                 FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

int lastFailure() { return errorNumberOfWindowsError(GetLastError()); }

HANDLE handleOf(FileHandle file) { return reinterpret_cast<HANDLE>(file); }
FileHandle fileOf(HANDLE handle) { return reinterpret_cast<FileHandle>(handle); }

std::wstring fullPathOf(const std::wstring& path) {
    std::vector<wchar_t> full(MAX_PATH + 1);
    for (;;) {
        const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) return path;
        if (length < full.size()) return std::wstring(full.data(), length);
        full.resize(length + 1);
    }
}

bool isAbsolute(const std::wstring& name) {
    return (name.size() >= 2 && name[1] == L':') || name.starts_with(L"\\\\");
}

FileFacts factsOf(HANDLE handle) {
    FileFacts facts;
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        facts.kind = FileKind::Other;
        return facts;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle, &information)) {
        facts.kind = FileKind::Other;
        return facts;
    }
    const DWORD attributes = information.dwFileAttributes;
    facts.kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Directory : FileKind::Regular;
    facts.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    facts.permissions = attributes & keptAttributes;
    return facts;
}

class WindowsFileCalls final : public FileCalls {
public:
    int openDirectory(FileHandle base, const std::string& path, FileHandle& directory) override {
        const std::wstring full = fullPathOf(pathIn(base, path));
        const HANDLE handle =
            CreateFileW(full.c_str(), FILE_READ_ATTRIBUTES, shareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                        nullptr);
        if (handle == INVALID_HANDLE_VALUE) return lastFailure();
        if (factsOf(handle).kind != FileKind::Directory) {
            CloseHandle(handle);
            return pathNotFound;
        }
        // Odd numbers, which no HANDLE is, stand for directories.
        directory = nextDirectory_;
        nextDirectory_ += 2;
        directories_[directory] = OpenDirectory{full, handle};
        return 0;
    }

    int lockDirectory(FileHandle directory, FileHandle& lock) override {
        const std::wstring path = pathIn(directory, narrowOf(lockFileName));
        const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                          FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return lastFailure();
        lock = fileOf(handle);
        return 0;
    }

    int inspect(FileHandle directory, const std::string& name, FileFacts& facts) override {
        const HANDLE handle = CreateFileW(pathIn(directory, name).c_str(), FILE_READ_ATTRIBUTES, shareAll, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return errorNumberOfWindowsError(error);
            facts = FileFacts{};
            return 0;
        }
        facts = factsOf(handle);
        CloseHandle(handle);
        return 0;
    }

    // FIXME: a symbolic link to the checklist is replaced by a file of its
    // own; following it needs the target's folder as a directory of its own.
    int linkTarget(FileHandle, const std::string&, std::string& target) override {
        target.clear();
        return 0;
    }

    int mayWrite(FileHandle directory, const std::string& name) override {
        const HANDLE handle = CreateFileW(pathIn(directory, name).c_str(), GENERIC_WRITE, shareAll, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return lastFailure();
        CloseHandle(handle);
        return 0;
    }

    int openForReading(FileHandle directory, const std::string& name, FileHandle& file, FileFacts& facts) override {
        const HANDLE handle = CreateFileW(pathIn(directory, name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return lastFailure();
        facts = factsOf(handle);
        file = fileOf(handle);
        return 0;
    }

    int read(FileHandle file, char* buffer, std::size_t size, std::size_t& got) override {
        DWORD read = 0;
        if (!ReadFile(handleOf(file), buffer, static_cast<DWORD>(size), &read, nullptr)) return lastFailure();
        got = read;
        return 0;
    }

    int createNew(FileHandle directory, const std::string& name, FileHandle& file) override {
        const HANDLE handle = CreateFileW(pathIn(directory, name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return lastFailure();
        file = fileOf(handle);
        return 0;
    }

    int write(FileHandle file, const char* bytes, std::size_t size, std::size_t& written) override {
        DWORD wrote = 0;
        if (!WriteFile(handleOf(file), bytes, static_cast<DWORD>(size), &wrote, nullptr)) return lastFailure();
        written = wrote;
        return 0;
    }

    int setPermissions(FileHandle file, const FileFacts& like) override {
        // A new file is an ordinary one already; a hidden or system file's
        // replacement stays so.
        const DWORD attributes = like.kind == FileKind::Missing ? 0 : like.permissions;
        if ((attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) == 0) return 0;
        FILE_BASIC_INFO basic{};
        basic.FileAttributes = attributes;
        return SetFileInformationByHandle(handleOf(file), FileBasicInfo, &basic, sizeof basic) ? 0 : lastFailure();
    }

    // The user who rewrites a file owns the new one; giving it back needs a
    // privilege a run does not have.
    int setOwner(FileHandle, const FileFacts&) override { return 0; }

    int flush(FileHandle file) override {
        // A directory needs no flush: the rename was written through.
        if (directories_.count(file) != 0) return 0;
        return FlushFileBuffers(handleOf(file)) ? 0 : lastFailure();
    }

    int close(FileHandle file) override {
        if (const auto directory = directories_.find(file); directory != directories_.end()) {
            CloseHandle(directory->second.handle);
            directories_.erase(directory);
            return 0;
        }
        return CloseHandle(handleOf(file)) ? 0 : lastFailure();
    }

    int replace(FileHandle directory, const std::string& from, const std::string& to) override {
        return MoveFileExW(pathIn(directory, from).c_str(), pathIn(directory, to).c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
                   ? 0
                   : lastFailure();
    }

    int remove(FileHandle directory, const std::string& name) override {
        return DeleteFileW(pathIn(directory, name).c_str()) ? 0 : lastFailure();
    }

private:
    struct OpenDirectory {
        std::wstring path;
        HANDLE handle;
    };

    // The name joined to the directory's full path; relative to the current
    // directory for noFile.
    std::wstring pathIn(FileHandle directory, const std::string& name) const {
        std::wstring wide = wideOf(name);
        for (wchar_t& c : wide)
            if (c == L'/') c = L'\\';
        const auto found = directories_.find(directory);
        if (found == directories_.end() || isAbsolute(wide)) return wide;
        std::wstring path = found->second.path;
        if (!path.ends_with(L'\\')) path += L'\\';
        return path + wide;
    }

    std::map<FileHandle, OpenDirectory> directories_;
    FileHandle nextDirectory_ = 1;
};

}  // namespace

FileCalls& systemFileCalls() {
    static WindowsFileCalls calls;
    return calls;
}

}  // namespace cadencer
