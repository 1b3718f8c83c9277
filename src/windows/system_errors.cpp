// The GetLastError table, and the system's words for a failure.
#include "windows/system_errors.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "text/error_numbers.h"

namespace cadencer {

// Reduces a Windows failure code to one of a few error numbers, and separately fetches the
// system's message for the same code. The mapping is many to one, so a caller that wants the exact
// message must keep the original code. The two functions share no state.
int errorNumberOfWindowsError(unsigned long code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
        return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
    case ERROR_BAD_NETPATH:
        return pathNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_CURRENT_DIRECTORY:
        return accessRefused;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return fileLocked;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
    case ERROR_NOT_ENOUGH_QUOTA:
        return diskFull;
    case ERROR_TOO_MANY_OPEN_FILES:
        return tooManyFiles;
    default:
        // Any unlisted code lands here, even 0 for success, so call this only after a failure.
        return deviceIoError;
    }
}

std::string textOfWindowsError(unsigned long error) {
    wchar_t* words = nullptr;
    // The system allocates the buffer and stores its address in `words`, hence the cast. Ignoring
    // inserts leaves marks such as %1 as they are, since no arguments are passed.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<wchar_t*>(&words), 0, nullptr);
    std::wstring wide = length > 0 && words != nullptr ? std::wstring(words, length) : std::wstring();
    LocalFree(words);
    // "Access is denied." with its CR LF becomes "Access is denied".
    while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' ' || wide.back() == L'.'))
        wide.pop_back();
    if (wide.empty()) return {};
    // Without a console the output code page is 0, so the OEM one serves.
    const UINT codePage = GetConsoleOutputCP() != 0 ? GetConsoleOutputCP() : CP_OEMCP;
    // This first call only measures; a failure gives 0 and so an empty text.
    const int size = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(std::max(size, 0)), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr, nullptr);
    return text;
}

}  // namespace cadencer
