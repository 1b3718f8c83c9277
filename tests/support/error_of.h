// The error number a step raises, for tests of failures.
#pragma once

#include <functional>

#include "text/run_error.h"

namespace cadencer::testing {

// The number of the RunError the step raises; 0 when it raises none.
inline int errorOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const RunError& error) {
        return error.number();
    }
    return 0;
}

}  // namespace cadencer::testing
