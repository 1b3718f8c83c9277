// How a command carried out by the interpreter came to its end, as a host
// reports it when the interpreter has ended.
#pragma once

#include <string>

namespace cadencer {

struct CommandEnd {
    enum class Way {
        Exited,    // `number` is the interpreter's exit status
        Killed,    // by the signal `number`
        RunEnded,  // the run was ended while it ran: `cause` says how
        Untold,    // it ended, but how could not be learnt
    };
    enum class Cause { Terminate, HangUp, TerminalLost };
    Way way = Way::Exited;
    int number = 0;
    Cause cause = Cause::Terminate;

    bool succeeded() const { return way == Way::Exited && number == 0; }
    bool operator==(const CommandEnd&) const = default;
};

// What starting the interpreter came to: the error number of a failure to
// start it with the system's words for it, or 0 and how the command ended.
struct InterpreterRun {
    int error = 0;
    CommandEnd end;
    std::string failure;  // "No such file or directory"
};

}  // namespace cadencer
