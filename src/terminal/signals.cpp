// The handlers only note and wake: the program's thread acts on what they
// noted. The one exception is a signal that ends the process, whose handler
// gives the terminal back itself before the signal takes its course.
#include "terminal/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "posix/retried.h"

namespace cadencer {
namespace {

NotedSignals notedSignals;
// The write end wakes a wait when a signal arrives.
int wakePipe[2] = {-1, -1};
void (*giveTerminalBack)() = nullptr;

// The actions found at the start, each given back at the end.
struct sigaction foundActions[NSIG];
bool replaced[NSIG];
stack_t foundStack{};

// The stack that a fatal signal's handler runs on, so that it runs after a
// stack overflow too.
alignas(16) char fatalStack[64 * 1024];

void wake() {
    const int saved = errno;
    if (wakePipe[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] ssize_t ignored = ::write(wakePipe[1], &byte, 1);
    }
    errno = saved;
}

void onInterrupt(int) {
    notedSignals.interrupt = 1;
    wake();
}

void onTerminate(int signal) {
    notedSignals.terminate = signal;
    wake();
}

void onResize(int) {
    notedSignals.resize = 1;
    wake();
}

void onStop(int) {
    notedSignals.stop = 1;
    wake();
}

void onResume(int) {
    notedSignals.resume = 1;
    wake();
}

// A signal that ends the process: the terminal is given back, then the
// signal takes its default course (a core dump, the shell's report).
void onFatal(int signal) {
    if (giveTerminalBack != nullptr) giveTerminalBack();
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Every signal whose default action ends the process, apart from those the
// run handles or ignores itself and those no handler can catch.
std::vector<int> fatalSignals() {
    std::vector<int> signals{SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGABRT, SIGQUIT,   SIGUSR1, SIGUSR2, SIGALRM,
                             SIGVTALRM, SIGPROF, SIGXCPU, SIGTRAP, SIGSYS,  SIGSTKFLT, SIGPWR,  SIGIO};
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
    return signals;
}

void take(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Calls cut short by a signal go on; the wake pipe still ends a wait.
    action.sa_flags = handler == onFatal ? SA_RESETHAND | SA_ONSTACK : SA_RESTART;
    if (::sigaction(signal, &action, &foundActions[signal]) == 0) replaced[signal] = true;
}

}  // namespace

SignalHandlers::SignalHandlers(void (*giveBack)()) {
    notedSignals = NotedSignals{};
    giveTerminalBack = giveBack;
    if (retried([] { return ::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK); }) != 0) wakePipe[0] = wakePipe[1] = -1;
    stack_t stack{};
    stack.ss_sp = fatalStack;
    stack.ss_size = sizeof fatalStack;
    ::sigaltstack(&stack, &foundStack);
    take(SIGINT, onInterrupt);
    take(SIGTERM, onTerminate);
    take(SIGHUP, onTerminate);
    take(SIGWINCH, onResize);
    take(SIGTSTP, onStop);
    take(SIGCONT, onResume);
    take(SIGPIPE, SIG_IGN);
    take(SIGXFSZ, SIG_IGN);
    for (int signal : fatalSignals()) {
        // One that was ignored when the program started would not end it.
        struct sigaction found {};
        if (::sigaction(signal, nullptr, &found) == 0 && found.sa_handler == SIG_IGN) continue;
        take(signal, onFatal);
    }
}

SignalHandlers::~SignalHandlers() {
    for (int signal = 1; signal < NSIG; ++signal) {
        if (!replaced[signal]) continue;
        ::sigaction(signal, &foundActions[signal], nullptr);
        replaced[signal] = false;
    }
    ::sigaltstack(&foundStack, nullptr);
    giveTerminalBack = nullptr;
    for (int& fd : wakePipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

NotedSignals& SignalHandlers::noted() { return notedSignals; }

int SignalHandlers::wakeFd() const { return wakePipe[0]; }

void SignalHandlers::drainWake() {
    char buffer[64];
    while (wakePipe[0] >= 0 && ::read(wakePipe[0], buffer, sizeof buffer) > 0) {
    }
}

void SignalHandlers::stopNow() {
    struct sigaction stopping {};
    stopping.sa_handler = SIG_DFL;
    sigemptyset(&stopping.sa_mask);
    struct sigaction ours {};
    ::sigaction(SIGTSTP, &stopping, &ours);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigset_t before;
    ::pthread_sigmask(SIG_UNBLOCK, &stop, &before);
    ::raise(SIGTSTP);  // stopped here, until continued
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ::sigaction(SIGTSTP, &ours, nullptr);
    notedSignals.stop = 0;
    notedSignals.resume = 0;
}

SignalsHeld::SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous_);
}

SignalsHeld::~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

void resetSignalsInChild(int keepIgnored, bool unblock) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal) {
        action.sa_handler = signal == keepIgnored ? SIG_IGN : SIG_DFL;
        ::sigaction(signal, &action, nullptr);
    }
    if (!unblock) return;
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace cadencer
