// A step run as an ordinary user, for the rules that root is not held to.
#pragma once

#include <functional>

namespace cadencer::testing {

// Runs the step in a child process as an ordinary user: nobody (65534) when
// the tests run as root, who may read and write anything, else the user
// itself. Returns the step's result as the child's exit status; 100 when
// the child could not become that user.
int asOrdinaryUser(const std::function<int()>& step);

}  // namespace cadencer::testing
