/*
 * Maps Windows failure codes to the program's own error numbers, several codes sharing one number.
 */
#include "windows/system_errors.h"

#include <windows.h>

#include "console/error_numbers.h"

namespace cadencer {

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
    // Another process's hold on a file ends up here, such as opening a lock file that is already
    // open unshared.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return fileLocked;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
    case ERROR_NOT_ENOUGH_QUOTA:
        return diskFull;
    case ERROR_TOO_MANY_OPEN_FILES:
        return tooManyFiles;
    // Codes without a case of their own count as a device error, so a failure never comes back as
    // 0 by omission.
    default:
        return deviceIoError;
    }
}

}  // namespace cadencer
