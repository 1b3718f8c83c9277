// The start is a protocol between three processes over close-on-exec pipes:
// the interpreter writes only the errno of a failed chdir or exec; the
// starter reports the interpreter's id as soon as it is forked, then 0 or
// that errno, and later the interpreter's wait status, so that the program
// learns how the interpreter ended although it is not its parent.
#include "terminal/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "posix/retried.h"
#include "posix/system_errors.h"
#include "terminal/signals.h"
#include "terminal/write_all.h"

namespace cadencer {
namespace {

constexpr int cannotStart = 5;
// The starter waits this long at most for the type-ahead to reach the terminal.
constexpr int typeAheadWaitMs = 1000;
// Where there is no descriptor for a process's end, it is asked this often.
constexpr auto endPollInterval = std::chrono::milliseconds(50);
// How long the starter of a program that is gone gives the command after
// each of SIGHUP and SIGTERM.
constexpr int orphanGraceMs = 500;

// Set in the starter when the program is gone: its terminal hung up, or
// the kernel said that its parent died.
volatile std::sig_atomic_t programGone = 0;
void onProgramGone(int) { programGone = 1; }

// The system's words for the last failure to start a command.
thread_local std::string lastStartFailure;

int startFailure(int errnoValue) {
    lastStartFailure = std::strerror(errnoValue);
    return errorNumberOf(errnoValue, Failing::StartInterpreter);
}

// A plain record as its bytes, for the pipes between the processes.
template <typename Record>
void writeRecord(int fd, const Record& record) {
    writeAll(fd, std::string_view(reinterpret_cast<const char*>(&record), sizeof record));
}

// Reads up to `size` bytes, until end of file; returns how many came.
std::size_t readAll(int fd, void* data, std::size_t size) {
    char* bytes = static_cast<char*>(data);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t read = ::read(fd, bytes + got, size - got);
        if (read < 0 && errno == EINTR) continue;
        if (read <= 0) break;
        got += static_cast<std::size_t>(read);
    }
    return got;
}

pid_t waitFor(pid_t pid, int options, int* status = nullptr) {
    for (;;) {
        const pid_t got = ::waitpid(pid, status, options);
        if (got >= 0 || errno != EINTR) return got;
    }
}

// The terminal's modes while the type-ahead arrives: no echo, and every byte
// kept as input (no line editing, signal or flow-control character), so
// that the starter can count them in.
termios receivingModes(termios modes) {
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    return modes;
}

// Waits until `length` bytes of input lie in the terminal's queue.
void awaitTypeAhead(std::size_t length) {
    if (length == 0) return;
    // With VMIN set, poll reports input only once that much has come in.
    termios modes{};
    if (retried([&] { return ::tcgetattr(STDIN_FILENO, &modes); }) != 0) return;
    modes.c_cc[VMIN] = static_cast<cc_t>(std::min<std::size_t>(length, 255));
    retried([&] { return ::tcsetattr(STDIN_FILENO, TCSANOW, &modes); });
    for (int waited = 0; waited < typeAheadWaitMs; waited += 10) {
        int queued = 0;
        if (::ioctl(STDIN_FILENO, FIONREAD, &queued) == 0 && static_cast<std::size_t>(queued) >= length) return;
        pollfd input{STDIN_FILENO, POLLIN, 0};
        ::poll(&input, 1, 10);
    }
}

[[noreturn]] void becomeInterpreter(const ChildLaunch& launch, int failureFd) {
    // The starter's handler goes first, while every signal is still held;
    // SIGTTOU stays ignored until the interpreter has the terminal's
    // foreground, in a group of its own.
    resetSignalsInChild(SIGTTOU, false);
    ::setpgid(0, 0);
    ::tcsetpgrp(STDIN_FILENO, ::getpid());
    resetSignalsInChild();
    ::setenv("TERM", "xterm", 1);
    ::unsetenv("LINES");
    ::unsetenv("COLUMNS");
    if (!launch.directory.empty() && ::chdir(launch.directory.c_str()) != 0) {
        const int failure = errno;
        writeRecord(failureFd, failure);
        ::_exit(127);
    }
    std::vector<char*> arguments{const_cast<char*>(launch.program.c_str()), const_cast<char*>("-c"),
                                 const_cast<char*>(launch.commandLine.c_str()), nullptr};
    ::execvp(launch.program.c_str(), arguments.data());
    const int failure = errno;
    writeRecord(failureFd, failure);
    ::_exit(127);
}

// Waits up to `ms` for the interpreter's end; true once it has ended, its
// wait status in `status`.
bool awaitInterpreter(pid_t interpreter, int& status, int ms) {
    for (int waited = 0;; waited += 10) {
        if (waitFor(interpreter, WNOHANG, &status) != 0) return true;
        if (waited >= ms) return false;
        ::poll(nullptr, 0, 10);
    }
}

// The program is gone, so no one else will end the command: its group gets
// SIGHUP, then SIGTERM and SIGKILL after short graces, as the program's own
// end would do.
void endOrphanedCommand(pid_t interpreter, int& status) {
    for (int signal : {SIGHUP, SIGTERM}) {
        ::kill(-interpreter, signal);
        if (awaitInterpreter(interpreter, status, orphanGraceMs)) {
            ::kill(-interpreter, SIGKILL);  // what it left behind in its group
            return;
        }
    }
    ::kill(-interpreter, SIGKILL);
    waitFor(interpreter, 0, &status);
}

// Notes the program's end in the starter: the hang-up of its terminal, and
// the signal the kernel sends when the starter's parent dies.
void watchForTheProgramsEnd(pid_t program) {
    struct sigaction action {};
    action.sa_handler = onProgramGone;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGHUP, &action, nullptr);  // no SA_RESTART: the wait is cut short
    ::prctl(PR_SET_PDEATHSIG, SIGHUP);
    if (::getppid() != program) programGone = 1;  // it died before the call
}

// The starter: leader of the terminal's session, so that the interpreter's
// end is no session end. It holds nothing of the program's but the report
// pipe, and when the program dies, it ends the command.
[[noreturn]] void runStarter(int slave, const termios& modes, const ChildLaunch& launch, int reportFd, pid_t program) {
    // Signals stay held until the starter's own are set: SIGTTOU ignored (it
    // hands the foreground on and takes it back), SIGPIPE too (a report to a
    // program that is gone fails, and that is all), and the program's end noted.
    resetSignalsInChild(SIGTTOU, false);
    ::signal(SIGPIPE, SIG_IGN);
    watchForTheProgramsEnd(program);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (::login_tty(slave) != 0) ::_exit(127);
    if (reportFd != 3) {
        ::dup2(reportFd, 3);
        ::close(reportFd);
    }
    ::closefrom(4);  // the directory lock and every other descriptor of the program's

    awaitTypeAhead(launch.typeAhead.size());
    // Back to the usual modes: what came in stays as input, already unechoed.
    retried([&] { return ::tcsetattr(STDIN_FILENO, TCSANOW, &modes); });

    // The report comes in two parts: the interpreter's id once it is forked,
    // then 0 or the errno of its failure to start. The interpreter waits for
    // the first part to be sent (until `go` closes), so that a command that
    // ends the starter at once still leaves the program knowing it ran.
    int failurePipe[2];
    int go[2];
    if (retried([&] { return ::pipe2(failurePipe, O_CLOEXEC); }) != 0 ||
        retried([&] { return ::pipe2(go, O_CLOEXEC); }) != 0) {
        const int failure = errno;
        writeRecord(3, pid_t{-1});
        writeRecord(3, failure);
        ::_exit(127);
    }
    pid_t interpreter = -1;
    {
        const SignalsHeld held;
        interpreter = ::fork();
        if (interpreter == 0) {
            ::close(failurePipe[0]);
            ::close(go[1]);
            ::close(3);
            char byte = 0;
            while (::read(go[0], &byte, 1) < 0 && errno == EINTR) {
            }
            ::close(go[0]);
            becomeInterpreter(launch, failurePipe[1]);
        }
    }
    const int forkFailure = errno;
    ::close(failurePipe[1]);
    ::close(go[0]);
    int failure = interpreter < 0 ? forkFailure : 0;
    if (interpreter > 0) ::setpgid(interpreter, interpreter);
    writeRecord(3, interpreter);
    ::close(go[1]);
    if (interpreter > 0 && readAll(failurePipe[0], &failure, sizeof failure) != sizeof failure) failure = 0;
    ::close(failurePipe[0]);
    writeRecord(3, failure);
    // How the interpreter ended follows its start on the same pipe.
    int status = 0;
    bool ended = interpreter <= 0;
    while (!ended) {
        if (programGone) {
            endOrphanedCommand(interpreter, status);
            ::_exit(0);
        }
        const pid_t got = ::waitpid(interpreter, &status, 0);
        ended = got == interpreter || (got < 0 && errno != EINTR);
        if (got == interpreter) writeRecord(3, status);
    }
    ::close(3);
    // The foreground back to this group, whose only member ends now.
    ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
    ::_exit(0);
}

}  // namespace

int ChildProcess::start(const ChildLaunch& launch, int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    int slave = -1;
    if (retried([&] { return ::openpty(&master_, &slave, nullptr, nullptr, &size); }) != 0) return startFailure(errno);
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    termios modes{};
    retried([&] { return ::tcgetattr(slave, &modes); });
    // Nothing here could bring a stopped command back (there is no job
    // control to resume it), so Ctrl+Z is an ordinary byte for the command.
    modes.c_cc[VSUSP] = _POSIX_VDISABLE;
    const termios receiving = receivingModes(modes);
    retried([&] { return ::tcsetattr(slave, TCSANOW, launch.typeAhead.empty() ? &modes : &receiving); });
    int reportPipe[2];
    if (retried([&] { return ::pipe2(reportPipe, O_CLOEXEC); }) != 0) {
        const int failure = errno;
        ::close(slave);
        return startFailure(failure);
    }
    const pid_t program = ::getpid();
    int forkFailure = 0;
    {
        // No handler of the program's may run in the child, where it would
        // act on the program's terminal.
        const SignalsHeld held;
        starter_ = ::fork();
        if (starter_ == 0) {
            ::close(master_);
            ::close(reportPipe[0]);
            runStarter(slave, modes, launch, reportPipe[1], program);
        }
        forkFailure = errno;
    }
    ::close(slave);
    ::close(reportPipe[1]);
    if (starter_ < 0) {
        ::close(reportPipe[0]);
        return startFailure(forkFailure);
    }
    ended_ = false;
    // glibc 2.36 declares pidfd_open without C linkage for C++; the call itself is plain.
    pidFd_ = static_cast<int>(::syscall(SYS_pidfd_open, starter_, 0));
    if (pidFd_ >= 0) ::fcntl(pidFd_, F_SETFD, FD_CLOEXEC);

    writeAll(master_, launch.typeAhead);
    pid_t interpreter = -1;
    const bool forked = readAll(reportPipe[0], &interpreter, sizeof interpreter) == sizeof interpreter;
    int failure = 0;
    // A starter gone after the fork was ended by the command it started: the
    // command ran (no failure is told), and how it ended is not known.
    if (forked) readAll(reportPipe[0], &failure, sizeof failure);
    statusFd_ = reportPipe[0];
    if (!forked || failure != 0 || interpreter <= 0) {
        waitForEnd(std::chrono::milliseconds::max());
        if (!forked) {
            lastStartFailure = "the starter ended before it could start it";
            return cannotStart;
        }
        return startFailure(failure != 0 ? failure : EAGAIN);
    }
    group_ = interpreter;
    return 0;
}

std::string ChildProcess::startFailureText() { return lastStartFailure; }

ChildProcess::~ChildProcess() {
    if (!ended_) end(std::chrono::milliseconds(0));
    if (pidFd_ >= 0) ::close(pidFd_);
    if (statusFd_ >= 0) ::close(statusFd_);
    if (master_ >= 0) ::close(master_);
}

std::optional<int> ChildProcess::interpreterStatus() {
    if (!hasEnded() || statusFd_ < 0) return std::nullopt;
    int status = 0;
    const bool reported = readAll(statusFd_, &status, sizeof status) == sizeof status;
    ::close(statusFd_);
    statusFd_ = -1;
    if (reported) status_ = status;
    return status_;
}

bool ChildProcess::hasEnded() {
    if (!ended_ && waitFor(starter_, WNOHANG) == starter_) ended_ = true;
    return ended_;
}

// Waits up to `timeout` for the starter's end, and reaps it.
bool ChildProcess::waitForEnd(std::chrono::milliseconds timeout) {
    if (ended_) return true;
    if (timeout == std::chrono::milliseconds::max()) {
        waitFor(starter_, 0);
        ended_ = true;
        return true;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!hasEnded()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        if (pidFd_ >= 0) {
            pollfd ended{pidFd_, POLLIN, 0};
            ::poll(&ended, 1, static_cast<int>(std::min<long long>(left.count(), 1'000'000)));
        } else {
            ::poll(nullptr, 0, static_cast<int>(std::min(left, std::chrono::milliseconds(endPollInterval)).count()));
        }
    }
    return true;
}

void ChildProcess::signalGroup(int signal) const {
    if (group_ > 0) ::kill(-group_, signal);
}

void ChildProcess::end(std::chrono::milliseconds grace) {
    for (int signal : {SIGHUP, SIGTERM}) {
        if (hasEnded()) return;
        signalGroup(signal);
        if (waitForEnd(grace)) return;
    }
    signalGroup(SIGKILL);
    if (!hasEnded()) ::kill(starter_, SIGKILL);
    waitForEnd(std::chrono::milliseconds::max());
}

}  // namespace cadencer
