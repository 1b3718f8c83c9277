// The Linux terminal host on a pseudo-terminal of the test's own.
#include "terminal/terminal_host.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/failing_system_calls.h"
#include "terminal/terminal_capabilities.h"

namespace cadencer {
namespace {

// Never negative, but the compiler cannot know that.
volatile int floor = 0;

// Recurses until the stack is gone.
[[gnu::noinline]] int overflow(int depth) {
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (depth < floor) return 0;
    return overflow(depth + 1) + frame[0];
}

std::string modesOf(int fd) {
    termios modes{};
    ::tcgetattr(fd, &modes);
    return std::to_string(modes.c_iflag) + " " + std::to_string(modes.c_oflag) + " " + std::to_string(modes.c_lflag) +
           " " + std::to_string(modes.c_cflag);
}

TEST(TerminalHostDeathTest, AStackOverflowStillGivesTheTerminalBack) {
    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const std::string before = modesOf(slave);
    EXPECT_EXIT(
        {
            ::dup2(slave, STDIN_FILENO);
            ::dup2(slave, STDOUT_FILENO);
            TerminalHost host;
            overflow(0);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    EXPECT_EQ(modesOf(slave), before);
    ::close(master);
    ::close(slave);
}

// What a child on the pseudo-terminal's slave side tells the test.
enum Told : char { Raw = 'r', NotATerminal = 'n', Refused = 'x' };

// Reads what the terminal was sent while the test waits, so that no write
// of the host's can fill the pseudo-terminal; returns the child's word.
char awaitWord(int master, int words) {
    for (;;) {
        pollfd fds[2] = {{master, POLLIN, 0}, {words, POLLIN, 0}};
        if (::poll(fds, 2, 10'000) <= 0) return 0;
        char buffer[4096];
        if (fds[0].revents & POLLIN) [[maybe_unused]] ssize_t shown = ::read(master, buffer, sizeof buffer);
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char word = 0;
            return ::read(words, &word, 1) == 1 ? word : 0;
        }
    }
}

// The host's life on a pseudo-terminal, in a child, with the terminal's
// calls failing as `faults` says: the child tells whether the terminal was
// raw while the host lived, then waits for the test to let it end. Its exit
// status is 3 where no call failed (none of that number was made).
struct HostLife {
    std::string modesBefore;
    std::string modesWhileRunning;
    std::string modesAfter;
    char told = 0;
    int status = -1;
};

HostLife liveHost(const std::vector<std::string>& names, int errnoValue, int only) {
    HostLife life;
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return life;
    life.modesBefore = modesOf(slave);
    int words[2];
    int go[2];
    if (::pipe(words) != 0 || ::pipe(go) != 0) return life;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(master);
        ::dup2(slave, STDIN_FILENO);
        ::dup2(slave, STDOUT_FILENO);
        terminalCapabilities();  // terminfo's own calls, made once, before any fails
        bool failed = false;
        char word = NotATerminal;
        {
            testing::FailingSystemCalls faults(names, errnoValue, only);
            if (isTerminal(STDIN_FILENO)) {
                try {
                    TerminalHost host;
                    word = Raw;
                    [[maybe_unused]] ssize_t told = ::write(words[1], &word, 1);
                    [[maybe_unused]] ssize_t waited = ::read(go[0], &word, 1);
                    word = 0;
                } catch (const TerminalRefused& refused) {
                    word = std::strcmp(refused.what(), "cannot read the terminal's modes: Input/output error") == 0
                               ? Refused
                               : 0;
                }
            }
            failed = !faults.failed.empty();
        }
        if (word != 0) [[maybe_unused]] ssize_t told = ::write(words[1], &word, 1);
        ::_exit(failed ? 0 : 3);
    }
    ::close(words[1]);
    ::close(go[0]);
    life.told = awaitWord(master, words[0]);
    if (life.told == Raw) {
        life.modesWhileRunning = modesOf(slave);
        [[maybe_unused]] ssize_t let = ::write(go[1], "g", 1);
    }
    ::close(go[1]);
    while (awaitWord(master, words[0]) != 0) {
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    life.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    life.modesAfter = modesOf(slave);
    for (int fd : {master, slave, words[0]}) ::close(fd);
    return life;
}

void noteUser(int) {}

// Runs `step` in a child on a pseudo-terminal of its own; its exit status.
int onATerminal(const std::function<int()>& step) {
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(master);
        ::dup2(slave, STDIN_FILENO);
        ::dup2(slave, STDOUT_FILENO);
        ::_exit(step());
    }
    ::close(slave);
    char buffer[4096];
    while (::read(master, buffer, sizeof buffer) > 0) {
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(master);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void (*handlerOf(int signal))(int) {
    struct sigaction action {};
    ::sigaction(signal, nullptr, &action);
    return action.sa_handler;
}

// What the program found is what it leaves: SIGPIPE, ignored while the
// host lives, is not left ignored for what runs after; a handler of its own
// and an ignored signal are given back as they were.
TEST(TerminalHost, EverySignalsActionIsGivenBackAsItWasFound) {
    const int status = onATerminal([] {
        ::signal(SIGUSR1, noteUser);
        ::signal(SIGQUIT, SIG_IGN);
        int wrong = 0;
        {
            TerminalHost host;
            if (handlerOf(SIGPIPE) != SIG_IGN) wrong |= 1;
            if (handlerOf(SIGQUIT) != SIG_IGN) wrong |= 2;  // ignored at the start: no end of the run's
        }
        if (handlerOf(SIGPIPE) != SIG_DFL) wrong |= 4;
        if (handlerOf(SIGUSR1) != noteUser) wrong |= 8;
        if (handlerOf(SIGQUIT) != SIG_IGN) wrong |= 16;
        if (handlerOf(SIGTSTP) != SIG_DFL) wrong |= 32;
        return wrong;
    });
    EXPECT_EQ(status, 0) << "1: SIGPIPE not ignored while the host lived, 2: an ignored SIGQUIT caught, "
                            "4: SIGPIPE left ignored, 8: a handler not given back, 16: SIGQUIT not ignored after, "
                            "32: SIGTSTP left caught";
}

// A wait whose poll fails for another reason than a signal ends the run, as
// a lost terminal does, instead of trying again for ever.
TEST(TerminalHost, AWaitThatCannotPollEndsTheRun) {
    const int status = onATerminal([] {
        TerminalHost host;
        ::alarm(30);  // a wait that never ends is ended here
        std::optional<KeyEvent> key;
        {
            const testing::FailingSystemCalls faults({"poll"}, ENOMEM, testing::FailingSystemCalls::every);
            key = host.nextKey(never);
        }
        return key && key->key == Key::Terminate ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

// Whichever of the terminal's calls a signal cuts short, it is made again:
// the terminal is raw while the host lives, and has the modes it had once
// the host is gone (never all-zero ones that were not read).
TEST(TerminalHost, EveryTerminalCallThatASignalCutsShortIsMadeAgain) {
    int cut = 0;
    for (;; ++cut) {
        SCOPED_TRACE(cut);
        const HostLife life = liveHost({"tcgetattr", "tcsetattr", "isatty"}, EINTR, cut);
        if (life.status == 3) break;
        ASSERT_EQ(life.status, 0);
        ASSERT_EQ(life.told, Raw) << "the program would say that it needs a terminal";
        EXPECT_NE(life.modesWhileRunning, life.modesBefore) << "raw while the host lives";
        EXPECT_EQ(life.modesAfter, life.modesBefore);
    }
    EXPECT_GE(cut, 4) << "isatty, the modes read, raw mode set, the modes given back";
}

// Modes that cannot be read are never given back: the start is refused
// with the reason, and the terminal keeps its modes.
TEST(TerminalHost, ModesThatCannotBeReadRefuseTheStart) {
    const HostLife life = liveHost({"tcgetattr"}, EIO, 0);
    EXPECT_EQ(life.status, 0);
    EXPECT_EQ(life.told, Refused);
    EXPECT_EQ(life.modesAfter, life.modesBefore);
}

}  // namespace
}  // namespace cadencer
