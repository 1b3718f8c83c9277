// The file calls on Windows: HANDLEs, names joined to the full path of a
// directory held open, MoveFileExW for the atomic rename, a lock file that
// no one else may open for the directory lock, and GetLastError turned into
// error numbers.
#include <windows.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "text/error_numbers.h"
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

// The code of the last failure, for the system's words for it.
thread_local DWORD lastError = 0;

int failureOf(DWORD error) {
    lastError = error;
    return errorNumberOfWindowsError(error);
}
int lastFailure() { return failureOf(GetLastError()); }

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

// The path a name finally leads to, links followed, without the \\?\ prefix.
int finalPathOf(const std::wstring& path, std::wstring& finalPath) {
    const HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return lastFailure();
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    DWORD length = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
    if (length >= buffer.size()) {
        buffer.resize(length + 1);
        length = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
    }
    const int failure = length == 0 || length >= buffer.size() ? lastFailure() : 0;
    CloseHandle(handle);
    if (failure != 0) return failure;
    finalPath.assign(buffer.data(), length);
    if (finalPath.starts_with(L"\\\\?\\UNC\\")) {
        finalPath = L"\\\\" + finalPath.substr(8);
    } else if (finalPath.starts_with(L"\\\\?\\")) {
        finalPath = finalPath.substr(4);
    }
    return 0;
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
            lastError = 0;  // no failure of the system's, so no words of its own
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
            if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return failureOf(error);
            facts = FileFacts{};
            return 0;
        }
        facts = factsOf(handle);
        CloseHandle(handle);
        return 0;
    }

    // A link (a symbolic link, or under Wine the Unix one) is told by where
    // the name finally leads: elsewhere than the name in its own folder. The
    // target is the path it leads to, with forward slashes, as the writer
    // above joins and splits paths.
    int linkTarget(FileHandle directory, const std::string& name, std::string& target) override {
        target.clear();
        const std::wstring full = fullPathOf(pathIn(directory, name));
        std::wstring leadsTo;
        if (const int failure = finalPathOf(full, leadsTo)) {
            return failure == pathNotFound || failure == fileNotFound ? 0 : failure;
        }
        const std::size_t backslash = full.rfind(L'\\');
        std::wstring folder;
        if (backslash == std::wstring::npos || finalPathOf(full.substr(0, backslash + 1), folder) != 0) return 0;
        if (!folder.ends_with(L'\\')) folder += L'\\';
        if (CompareStringOrdinal(leadsTo.c_str(), -1, (folder + full.substr(backslash + 1)).c_str(), -1, TRUE) ==
            CSTR_EQUAL)
            return 0;
        for (wchar_t& c : leadsTo)
            if (c == L'\\') c = L'/';
        target = narrowOf(leadsTo);
        return 0;
    }

    // A directory opens only with backup semantics; a read-only file is
    // refused its write access either way.
    int mayWrite(FileHandle directory, const std::string& name) override {
        const HANDLE handle = CreateFileW(pathIn(directory, name).c_str(), GENERIC_WRITE, shareAll, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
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

    // With only FILE_APPEND_DATA, every write lands at the end of the file whole.
    int openForAppending(FileHandle directory, const std::string& name, FileHandle& file, bool& created) override {
        const std::wstring path = pathIn(directory, name);
        constexpr DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
        created = false;
        HANDLE handle = CreateFileW(path.c_str(), FILE_APPEND_DATA | SYNCHRONIZE, sharing, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND) {
            handle = CreateFileW(path.c_str(), FILE_APPEND_DATA | SYNCHRONIZE, sharing, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
            created = handle != INVALID_HANDLE_VALUE;
        }
        if (handle == INVALID_HANDLE_VALUE) return lastFailure();
        if (factsOf(handle).kind != FileKind::Regular) {
            CloseHandle(handle);
            lastError = 0;  // no failure of the system's, so no words of its own
            return deviceIoError;
        }
        file = fileOf(handle);
        return 0;
    }

    int write(FileHandle file, const char* bytes, std::size_t size, std::size_t& written) override {
        DWORD wrote = 0;
        if (!WriteFile(handleOf(file), bytes, static_cast<DWORD>(size), &wrote, nullptr)) return lastFailure();
        written = wrote;
        return 0;
    }

    // Setting the end takes the room up to it (the valid data stays short,
    // so nothing is written); the file's position stays where it was.
    int reserve(FileHandle file, std::uint64_t size) override {
        LARGE_INTEGER length{};
        if (!GetFileSizeEx(handleOf(file), &length)) return lastFailure();
        return static_cast<std::uint64_t>(length.QuadPart) >= size ? 0 : setLength(file, size);
    }

    int setLength(FileHandle file, std::uint64_t size) override {
        FILE_END_OF_FILE_INFO end{};
        end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
        return SetFileInformationByHandle(handleOf(file), FileEndOfFileInfo, &end, sizeof end) ? 0 : lastFailure();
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

    std::string lastFailureText() override { return lastError == 0 ? std::string() : textOfWindowsError(lastError); }
    std::string_view lineEnd() const override { return "\r\n"; }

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
