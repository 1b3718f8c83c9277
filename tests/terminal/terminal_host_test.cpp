// The Linux terminal host on a pseudo-terminal of the test's own.
#include "terminal/terminal_host.h"

#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace cadencer
