// A fresh folder that is the current directory while the guard lives, for
// the tests that run under Windows.
#pragma once

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "windows/directories.h"

namespace cadencer::testing {

// Not copyable, because two guards would both restore the directory and delete the same folder.
class TempFolder {
public:
    TempFolder() {
        previous_ = currentWindowsDirectory();
        wchar_t base[MAX_PATH + 1];
        GetTempPathW(MAX_PATH + 1, base);
        // Process 42 starts at 42000 and goes on to 42001 if that name is taken. Creating the
        // folder is itself the check, so two processes cannot end up with the same one.
        for (unsigned n = GetCurrentProcessId() * 1000u;; ++n) {
            path_ = std::wstring(base) + L"cadencer-" + std::to_wstring(n);
            if (CreateDirectoryW(path_.c_str(), nullptr)) break;
        }
        SetCurrentDirectoryW(path_.c_str());
    }
    ~TempFolder() {
        // Windows will not delete the current directory of a running process, so the guard leaves
        // it first.
        SetCurrentDirectoryW(previous_.c_str());
        std::error_code ignored;
        // Read-only files resist deletion, and tests set that attribute, so it is cleared
        // throughout the tree beforehand.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
            SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::wstring& path() const { return path_; }

private:
    std::wstring path_;
    std::wstring previous_;
};

inline std::string fileText(const std::filesystem::path& path) {
    // Binary mode keeps each \r\n as two characters, so tests can compare exact bytes.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeText(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

}  // namespace cadencer::testing
