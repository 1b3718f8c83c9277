// The current drive and each drive's current directory, kept as cmd.exe
// keeps them: the process's directory for the current drive, and the hidden
// "=X:" environment variables for the others, which a started cmd.exe
// inherits.
#pragma once

#include <string>

namespace cadencer {

std::wstring currentWindowsDirectory();

// Makes the drive current, in the directory it last had; false when there
// is no such drive (or no disk in it).
bool selectWindowsDrive(wchar_t letter);

// The text with %NAME% replaced by the environment variable's value, as
// cmd.exe does; a name that is not set stays as written.
std::wstring withVariablesExpanded(const std::wstring& text);

// Makes the path, its %NAME%s expanded, the current directory of the drive
// it names, of the current drive when it names none; the current drive
// stays. False when it is no directory.
bool changeWindowsDirectory(const std::wstring& path);

}  // namespace cadencer
