/*
 * Runs showWelcome on a simulated host and checks the finished screen, the moment at which each
 * dot appears, and that neither keys nor jumps of the clock upset the ten-second pause. Each test
 * clears the console and then shows the welcome, which returns when the pause is over, so
 * host.now() gives its length without real waiting.
 */
#include "driver/welcome.h"

#include <gtest/gtest.h>

#include <map>

#include "console/console.h"
#include "driver/run_state.h"
#include "launcher/banner.h"
#include "support/screen_text.h"
#include "support/sim_host.h"

namespace cadencer {
namespace {

using namespace testing;
using namespace std::chrono_literals;

// Members are built in the order they are declared, so host has to stay before console, which is
// constructed from it.
struct WelcomeRun {
    SimHost host;
    Console console{host, systemFileCalls()};
    RunState state;
    explicit WelcomeRun(WallClock start = WallClock{1994, 3, 15, 8, 0, 0, 0}) : host(start) {}
};

TEST(Welcome, ReverseVideoBannerAndElevenGreenDots) {
    WelcomeRun run;
    run.console.clearScreen();
    showWelcome(run.console, run.state);
    const Screen& screen = run.console.screen();
    for (int row = 1; row <= 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(screen.rowText(row), welcomeBanner()[static_cast<std::size_t>(row - 1)]);
        EXPECT_TRUE(rowColors(screen, row, 0, 7)) << "reverse video across the full width";
    }
    for (int row = 4; row <= 23; ++row) {
        EXPECT_EQ(screen.rowText(row), row80(""));
        EXPECT_TRUE(rowColors(screen, row, 7, 0));
    }
    EXPECT_EQ(screen.rowText(24), at(30, "Pausing..........."));
    // The seven letters of Pausing fill columns 30 to 36 and the eleven dots columns 37 to 47; the
    // colour must not spill over on either side.
    EXPECT_TRUE(cellColors(screen, 24, 30, 47, 2, 0));
    EXPECT_TRUE(cellColors(screen, 24, 1, 29, 7, 0));
    EXPECT_TRUE(cellColors(screen, 24, 48, 80, 7, 0));
    EXPECT_EQ(screen.rowText(25), row80(""));
    EXPECT_FALSE(screen.cursorVisible());
    EXPECT_GE(run.host.now(), 10s);
    EXPECT_LT(run.host.now(), 10s + 20ms);
}

TEST(Welcome, TheFirstDotIsDrawnAtOnceAndEachLaterOneNearItsSecond) {
    WelcomeRun run;
    std::map<int, Instant> firstShown;  // dot column -> virtual time it first showed
    run.host.onPresent = [&](const Screen& screen, Instant now) {
        for (int column = 37; column <= 47; ++column)
            if (screen.cell(24, column).glyph == U'.' && !firstShown.count(column)) firstShown[column] = now;
    };
    run.console.clearScreen();
    showWelcome(run.console, run.state);
    ASSERT_EQ(firstShown.size(), 11u);
    EXPECT_EQ(firstShown[37], 0ns);
    for (int k = 1; k <= 10; ++k) {
        SCOPED_TRACE(k);
        // The dot column is the elapsed time rounded: a new one each half past a second.
        const Instant due = std::chrono::milliseconds(1000 * k - 500);
        // For k = 3 the dot in column 40 is due at 2500 ms and may come from 2490 to 2520 ms.
        EXPECT_GE(firstShown[37 + k], due - 10ms);
        EXPECT_LE(firstShown[37 + k], due + 20ms);
    }
}

TEST(Welcome, KeysDuringThePauseNeitherShortenNorEndIt) {
    WelcomeRun run;
    run.host.keyAt(2s, escapeKey());
    run.host.keyAt(3s, character('q'));
    run.console.clearScreen();
    run.console.defineEscTrap([] { FAIL() << "the trap is not armed during the welcome"; });
    showWelcome(run.console, run.state);
    EXPECT_GE(run.host.now(), 10s);
    // Both keys are still waiting unread, so whatever runs next can receive them.
    EXPECT_EQ(run.console.typeAhead().size(), 2u);
}

TEST(Welcome, APauseAcrossMidnightStillLastsTenSeconds) {
    // Midnight falls five seconds into the pause, where a time counted in seconds of the day drops
    // back to zero.
    WelcomeRun run(WallClock{1994, 3, 15, 23, 59, 55, 0});
    run.console.clearScreen();
    showWelcome(run.console, run.state);
    EXPECT_EQ(run.console.screen().rowText(24), at(30, "Pausing..........."));
    EXPECT_GE(run.host.now(), 10s);
    // Near 86400 the single-precision timer steps by about 8 ms.
    EXPECT_LT(run.host.now(), 10s + 30ms);
}

TEST(Welcome, AClockSetBackWhilePausingDoesNotPushTheDotOffTheRow) {
    WelcomeRun run;
    run.host.setClockAt(3s, -std::chrono::hours(1));  // as at the end of summer time
    run.console.clearScreen();
    EXPECT_NO_THROW(showWelcome(run.console, run.state));
    // The string counts from 0, so position 29 is column 30. A negative elapsed time must not draw
    // a dot over the word.
    EXPECT_EQ(run.console.screen().rowText(24).substr(29, 7), "Pausing");
    EXPECT_EQ(run.console.screen().cell(24, 48).glyph, U' ') << "no dot beyond column 47";
}

TEST(Welcome, ThePauseYieldsInsteadOfSpinning) {
    WelcomeRun run;
    run.console.clearScreen();
    showWelcome(run.console, run.state);
    // Each pass gives the processor back until the dot next moves.
    EXPECT_LT(run.host.presentCount(), 500);
}

}  // namespace
}  // namespace cadencer
