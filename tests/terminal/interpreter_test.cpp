/*
 * Checks that interpreterProgram reads COMSPEC anew on each call: "/bin/sh" while it is unset, its
 * value once it is set.
 */
#include "terminal/interpreter.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace cadencer {
namespace {

// Restores COMSPEC as the test found it.
struct ComspecGuard {
    ComspecGuard() {
        if (const char* value = std::getenv("COMSPEC")) saved = value;
    }
    ~ComspecGuard() {
        if (saved.empty()) {
            ::unsetenv("COMSPEC");
        } else {
            ::setenv("COMSPEC", saved.c_str(), 1);
        }
    }
    std::string saved;
};

TEST(InterpreterProgram, ComspecWhenSetElseTheShell) {
    // Stands before the first change, so its destructor puts the old value back.
    ComspecGuard guard;
    ::unsetenv("COMSPEC");
    EXPECT_EQ(interpreterProgram(), "/bin/sh");
    ::setenv("COMSPEC", "/bin/bash", 1);
    EXPECT_EQ(interpreterProgram(), "/bin/bash");
}

}  // namespace
}  // namespace cadencer
