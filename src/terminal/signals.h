// The program's signals in one place: the actions taken while a terminal
// host lives and the ones found before given back after it, what each
// signal noted for the program's thread, the pipe that wakes a wait when
// one comes, stopping for the shell, and signals held off across a fork.
#pragma once

#include <signal.h>

namespace cadencer {

// What the handlers noted; each is read on the program's thread.
struct NotedSignals {
    volatile sig_atomic_t interrupt = 0;  // SIGINT: Break
    volatile sig_atomic_t terminate = 0;  // SIGTERM or SIGHUP, the signal's number
    volatile sig_atomic_t resize = 0;     // SIGWINCH
    volatile sig_atomic_t stop = 0;       // SIGTSTP: the shell asks the program to stop
    volatile sig_atomic_t resume = 0;     // SIGCONT: continued after a stop, its own or another's
};

// While one lives: SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP and SIGCONT
// are noted and wake the wait; SIGPIPE and SIGXFSZ are ignored (a write
// then fails with EPIPE or EFBIG instead); every other signal that would
// end the process first calls `giveBack` (which may call only what is safe
// in a signal handler), on a stack of its own, so that a stack overflow
// still gives the terminal back. Its end gives back every action, and the
// signal stack, that it found. One at a time.
class SignalHandlers {
public:
    explicit SignalHandlers(void (*giveBack)());
    ~SignalHandlers();
    SignalHandlers(const SignalHandlers&) = delete;
    SignalHandlers& operator=(const SignalHandlers&) = delete;

    NotedSignals& noted();
    // Readable once a signal came; -1 where no pipe could be made (then a
    // signal is acted upon at the next key or deadline).
    int wakeFd() const;
    void drainWake();
    // Stops the process as SIGTSTP's own action would, and returns once it
    // is continued; the resume it brings is not noted.
    void stopNow();
};

// Blocks every signal while it lives, so that between a fork and the
// child's first steps no handler of the program's can run in the child.
class SignalsHeld {
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t previous_{};
};

// In a child forked while SignalsHeld: every signal's action back to its
// default (but `keepIgnored`, when not 0), then nothing blocked, unless
// `unblock` is false. Only calls that are safe after a fork.
void resetSignalsInChild(int keepIgnored = 0, bool unblock = true);

}  // namespace cadencer
