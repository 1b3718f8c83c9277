/*
 * Folds errno values from file calls into the smaller set of error numbers, with 57 for whatever
 * has no case.
 */
#include "checklist/system_errors.h"

#include <cerrno>

namespace cadencer {

int errorNumberOf(int errnoValue) {
    switch (errnoValue) {
    case ENOENT:
        return fileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return permissionDenied;
    // On Linux a non-blocking flock on a file locked elsewhere fails with EAGAIN.
    case EAGAIN:
    case ETXTBSY:
        return fileLocked;
    case ENOSPC:
    case EDQUOT:
        return diskFull;
    case ENAMETOOLONG:
    case ENOTDIR:
    case ELOOP:
        return 76;  // path not found
    case EMFILE:
    case ENFILE:
        return 67;  // too many files
    case EISDIR:
        return 75;
    default:
        return 57;  // device I/O error
    }
}

}  // namespace cadencer
