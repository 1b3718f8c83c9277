// The two ways a run leaves its sequence early.
#pragma once

#include <stdexcept>
#include <string>

namespace cadencer {

// A run-time failure with its error number, caught once by the error handler.
class RunError : public std::runtime_error {
public:
    explicit RunError(int number) : std::runtime_error("error " + std::to_string(number)), number_(number) {}
    int number() const { return number_; }

private:
    int number_;
};

// The program ends now (termination handler, failure screens, Break, a
// termination signal). Thrown so that every guard on the way out restores
// what it holds; main catches it and exits with status 0.
struct ProgramEnd {};

}  // namespace cadencer
