/*
 * Checks how errno values from failed system calls become the program's own error numbers. Without
 * a second argument the general table holds; naming the call that failed changes some entries, so
 * EAGAIN is 70 in general and for a lock, but 7 when an interpreter cannot start.
 */
#include "posix/system_errors.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace cadencer {
namespace {

TEST(SystemErrors, OneTableForTheNumbers) {
    const struct {
        int errnoValue;
        int number;
    } cases[] = {{ENOENT, 53}, {EACCES, 75}, {EPERM, 75},  {EROFS, 75},       {EAGAIN, 70},
                 {ETXTBSY, 70}, {ENOSPC, 61}, {EDQUOT, 61}, {EFBIG, 61},       {ENAMETOOLONG, 76},
                 {EMFILE, 67},  {EIO, 57}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.errnoValue);
        EXPECT_EQ(errorNumberOf(c.errnoValue), c.number);
    }
}

TEST(SystemErrors, AnInterpreterThatCannotStartIs7ForWantOfMemoryElse5) {
    const struct {
        int errnoValue;
        int number;
    } cases[] = {{ENOMEM, 7}, {EAGAIN, 7}, {ENOENT, 5}, {EACCES, 5}, {ENOEXEC, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.errnoValue);
        EXPECT_EQ(errorNumberOf(c.errnoValue, Failing::StartInterpreter), c.number);
    }
}

TEST(SystemErrors, ALockIs73OnlyWhereTheFileSystemHasNoLocks) {
    const struct {
        int errnoValue;
        int number;
    } cases[] = {{ENOLCK, 73}, {ENOSYS, 73}, {EOPNOTSUPP, 73}, {EAGAIN, 70}, {EIO, 57}, {EACCES, 75}, {EROFS, 75}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.errnoValue);
        EXPECT_EQ(errorNumberOf(c.errnoValue, Failing::Lock), c.number);
    }
    // Number 73 belongs to locks: the same ENOSYS gives 57 elsewhere, as EIO does.
    EXPECT_EQ(errorNumberOf(ENOSYS), 57) << "from any other call, a failure like another";
}

}  // namespace
}  // namespace cadencer
