// The two ways a run leaves its sequence early: a numbered failure, and the
// end of the program with what its last screen said.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace cadencer {

// A run-time failure with its error number, caught once by the error handler.
// Where the program knows more than the number says, it says what failed
// and why, in one of two forms:
//   a file of the start directory: "could not write temp.dat" and the
//     system's reason ("Permission denied"), said as
//     "could not write temp.dat in /home/u/jobs: Permission denied";
//     or the file and what is wrong with it: "cadencer.cfg", "is empty",
//     said as "cadencer.cfg in /home/u/jobs is empty";
//   a statement whole: "the interval of entry 2 (line 8) is 1E40, larger
//     than any number of days".
class RunError : public std::runtime_error {
public:
    explicit RunError(int number, std::string failed = {}, std::string reason = {})
        : std::runtime_error("error " + std::to_string(number)),
          number_(number),
          failed_(std::move(failed)),
          reason_(std::move(reason)) {}
    static RunError ofFile(int number, std::string name, std::string predicate) {
        RunError error(number, std::move(name));
        error.predicate_ = std::move(predicate);
        return error;
    }
    static RunError stated(int number, std::string statement) {
        RunError error(number, std::move(statement));
        error.whole_ = true;
        return error;
    }
    int number() const { return number_; }
    const std::string& failed() const { return failed_; }
    const std::string& reason() const { return reason_; }

    // What failed in words, with the start directory's name where it names
    // one of its files; empty when the failure says nothing but its number.
    std::string cause(const std::string& directory) const {
        if (failed_.empty() || whole_) return failed_;
        std::string text = failed_ + " in " + (directory.empty() ? "the start directory" : directory);
        if (!predicate_.empty()) text += " " + predicate_;
        if (!reason_.empty()) text += ": " + reason_;
        return text;
    }

private:
    int number_;
    std::string failed_;
    std::string reason_;
    std::string predicate_;
    bool whole_ = false;
};

// The program ends now. Thrown so that every guard on the way out restores
// what it holds; the run's driver catches it, says its words again once the
// terminal is the user's, and keeps a record of a run that stopped.
struct ProgramEnd {
    enum class Why {
        Ended,          // a termination from outside (a signal, Esc while the terminal was too small)
        FailureScreen,  // one of the failure screens
        Error,          // "Unrecoverable error: N"
        Escape,         // the Esc trap's termination of the cycle
        Break,          // Ctrl+Break
    };
    Why why = Why::Ended;
    // The error number, for Error and for a failure screen that one raised.
    int errorNumber = 0;
    // What the last screen said, one line of it a fact, without its padding.
    std::vector<std::string> words;
};

}  // namespace cadencer
