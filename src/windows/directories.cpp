// Each drive's directory, as cmd.exe keeps them.
#include "windows/directories.h"

#include <windows.h>

#include <cwctype>
#include <vector>

namespace cadencer {
namespace {

// Keeps one directory per drive in two places: the process's own current directory for the current
// drive, and a variable such as "=D:" for another. Changing a directory expands and completes the
// path, checks it on the disk and writes one of those two places; selecting a drive reads the
// variable back and moves the process there. Both work on state shared by the whole process, so no
// object is needed between calls.
wchar_t driveOf(const std::wstring& path) {
    return path.size() >= 2 && path[1] == L':' ? static_cast<wchar_t>(std::towupper(path[0])) : 0;
}

std::wstring driveVariable(wchar_t drive) { return std::wstring(L"=") + drive + L":"; }

// Returns empty both for a variable that is not set and for an empty one. The call reports the
// length without the terminator when the value fits, but the size needed when it doesn't, so only
// a length below the buffer size is a result. It loops because the value may grow between two
// calls.
std::wstring variable(const std::wstring& name) {
    std::vector<wchar_t> value(MAX_PATH + 1);
    for (;;) {
        const DWORD length = GetEnvironmentVariableW(name.c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (length == 0) return L"";
        if (length < value.size()) return std::wstring(value.data(), length);
        value.resize(length + 1);
    }
}

std::wstring fullPathOf(const std::wstring& path) {
    std::vector<wchar_t> full(MAX_PATH + 1);
    for (;;) {
        const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) return L"";
        if (length < full.size()) return std::wstring(full.data(), length);
        full.resize(length + 1);
    }
}

// The path with each part in the letter case it has on the disk, and the
// drive letter in capitals, as cmd.exe writes a directory it changed to.
std::wstring diskCaseOf(const std::wstring& path) {
    std::vector<wchar_t> longPath(MAX_PATH + 1);
    DWORD length = GetLongPathNameW(path.c_str(), longPath.data(), static_cast<DWORD>(longPath.size()));
    if (length >= longPath.size()) {
        longPath.resize(length + 1);
        length = GetLongPathNameW(path.c_str(), longPath.data(), static_cast<DWORD>(longPath.size()));
    }
    // Where the lookup fails, the path keeps the letter case it came with.
    std::wstring result = length > 0 && length < longPath.size() ? std::wstring(longPath.data(), length) : path;
    if (driveOf(result) != 0) result[0] = driveOf(result);
    return result;
}

bool isDirectory(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

std::wstring currentWindowsDirectory() {
    std::vector<wchar_t> path(MAX_PATH + 1);
    for (;;) {
        const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(path.size()), path.data());
        if (length == 0) return L"";
        if (length < path.size()) return std::wstring(path.data(), length);
        path.resize(length + 1);
    }
}

bool selectWindowsDrive(wchar_t letter) {
    const wchar_t drive = static_cast<wchar_t>(std::towupper(letter));
    // Read before the move, since afterwards the directory being left could no longer be asked
    // for.
    const std::wstring current = currentWindowsDirectory();
    const wchar_t currentDrive = driveOf(current);
    if (drive == currentDrive) return true;
    std::wstring target = variable(driveVariable(drive));
    if (target.empty() || !isDirectory(target)) target = std::wstring(1, drive) + L":\\";
    if (!SetCurrentDirectoryW(target.c_str())) return false;
    // The drive left keeps its directory for a later return, as cmd.exe's do.
    if (currentDrive != 0) SetEnvironmentVariableW(driveVariable(currentDrive).c_str(), current.c_str());
    return true;
}

std::wstring withVariablesExpanded(const std::wstring& text) {
    if (text.find(L'%') == std::wstring::npos) return text;
    std::vector<wchar_t> expanded(text.size() + MAX_PATH + 1);
    for (;;) {
        const DWORD length = ExpandEnvironmentStringsW(text.c_str(), expanded.data(), static_cast<DWORD>(expanded.size()));
        if (length == 0) return text;
        // Unlike the calls above, this one counts the terminator in its result, so a length equal
        // to the buffer size still fits.
        if (length <= expanded.size()) return std::wstring(expanded.data());
        expanded.resize(length);
    }
}

bool changeWindowsDirectory(const std::wstring& path) {
    const std::wstring given = fullPathOf(withVariablesExpanded(path));
    if (given.empty() || !isDirectory(given)) return false;
    const std::wstring full = diskCaseOf(given);
    const wchar_t drive = driveOf(full);
    // A path without a drive letter, such as a network share, has no variable to go into and so
    // becomes the process's directory. With C: current, d:\data only sets "=D:", and
    // selectWindowsDrive picks it up later.
    if (drive == 0 || drive == driveOf(currentWindowsDirectory())) return SetCurrentDirectoryW(full.c_str()) != 0;
    return SetEnvironmentVariableW(driveVariable(drive).c_str(), full.c_str()) != 0;
}

}  // namespace cadencer
