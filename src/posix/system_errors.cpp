// The errno table, with the numbers that depend on what was failing.
#include "posix/system_errors.h"

#include <cerrno>

#include "text/error_numbers.h"

namespace cadencer {
namespace {

struct Row {
    int errnoValue;
    int number;
};

// Codes of a file operation; any other is a device I/O error.
constexpr Row fileTable[] = {
    {ENOENT, fileNotFound},
    {EACCES, accessRefused},
    {EPERM, accessRefused},
    {EROFS, accessRefused},
    {EISDIR, accessRefused},
    {EAGAIN, fileLocked},  // EWOULDBLOCK too: a lock held by another
    {ETXTBSY, fileLocked},
    {ENOSPC, diskFull},
    {EFBIG, diskFull},  // past the size of file this process may make: no room, as on a full disk
#ifdef EDQUOT  // not in every C library
    {EDQUOT, diskFull},
#endif
    {ENAMETOOLONG, pathNotFound},
    {ENOTDIR, pathNotFound},
    {ELOOP, pathNotFound},
    {EMFILE, tooManyFiles},
    {ENFILE, tooManyFiles},
};

}  // namespace

int errorNumberOf(int errnoValue, Failing failing) {
    if (failing == Failing::StartInterpreter)
        return errnoValue == ENOMEM || errnoValue == EAGAIN ? outOfMemory : illegalFunctionCall;
    if (failing == Failing::Lock && (errnoValue == ENOLCK || errnoValue == ENOSYS || errnoValue == EOPNOTSUPP))
        return featureUnavailable;
    for (const Row& row : fileTable)
        if (row.errnoValue == errnoValue) return row.number;
    return deviceIoError;
}

}  // namespace cadencer
