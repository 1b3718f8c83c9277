// The two ways a run leaves its sequence early.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace cadencer {

// A run-time failure with its error number, caught once by the error handler.
// Where the program knows more than the number says, it says what failed
// ("could not write temp.dat") and the system's reason ("Permission denied").
class RunError : public std::runtime_error {
public:
    explicit RunError(int number, std::string failed = {}, std::string reason = {})
        : std::runtime_error("error " + std::to_string(number)),
          number_(number),
          failed_(std::move(failed)),
          reason_(std::move(reason)) {}
    int number() const { return number_; }
    const std::string& failed() const { return failed_; }
    const std::string& reason() const { return reason_; }

private:
    int number_;
    std::string failed_;
    std::string reason_;
};

// The program ends now (termination handler, failure screens, Break, a
// termination signal). Thrown so that every guard on the way out restores
// what it holds; main catches it and exits with status 0.
struct ProgramEnd {
    enum class Why { Ended, Break };
    Why why = Why::Ended;
};

}  // namespace cadencer
