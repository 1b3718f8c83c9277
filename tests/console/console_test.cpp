#include "console/console.h"

#include <gtest/gtest.h>

#include "support/error_of.h"
#include "support/screen_text.h"
#include "support/sim_host.h"
#include "text/run_error.h"

namespace cadencer {
namespace {

using namespace testing;
using namespace std::chrono_literals;

// About 18.2 of these make a second, so a wait of 18 ticks lasts 988.66 ms, a little less than the
// second asked for.
constexpr Instant tick = 54'925'493ns;

TEST(ConsoleArguments, OutOfRangePositionsAndColoursAreError5AndChangeNothing) {
    SimHost host;
    Console console(host, systemFileCalls());
    console.locate(10, 20);
    console.setColor(2, 0);
    const struct {
        const char* name;
        std::function<void()> step;
    } cases[] = {
        {"row 26", [&] { console.locate(26, 1); }},
        {"row 0", [&] { console.locate(0, 1); }},
        {"column 0", [&] { console.locate(1, 0); }},
        {"column 81", [&] { console.locate(1, 81); }},
        {"visibility 2", [&] { console.locate(1, 1, 2); }},
        {"foreground 32", [&] { console.setColor(32, 0); }},
        {"foreground -1", [&] { console.setColor(-1, 0); }},
        {"background 16", [&] { console.setColor(7, 16); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf(c.step), 5);
        EXPECT_EQ(console.screen().cursorRow(), 10);
        EXPECT_EQ(console.screen().cursorColumn(), 20);
        EXPECT_EQ(console.screen().colors(), (Colors{2, 0}));
    }
    console.setColor(31, 15);
    EXPECT_EQ(console.screen().colors(), (Colors{31, 15}));
    console.locate(25, 80, 1);
    EXPECT_TRUE(console.screen().cursorVisible());
}

TEST(ConsoleNumbers, NumbersCarryATrailingBlankThatTheNextOneCovers) {
    SimHost host;
    Console console(host, systemFileCalls());
    console.locate(21, 26);
    console.printNumber(9, LineBreak::No);
    console.locate(21, 28);
    console.printNumber(8, LineBreak::No);
    EXPECT_EQ(console.screen().rowText(21), at(26, " 9 8 "));
    console.locate(5, 1);
    console.printNumber(-1, LineBreak::No);
    EXPECT_EQ(console.screen().rowText(5), row80("-1 "));
}

TEST(WaitTicks, EighteenTicksASecondPlusAFifthRounded) {
    const struct {
        long seconds;
        // The count is seconds * 18 + seconds / 5, rounded: 3 gives 54.6 and so 55, 4 gives 72.8
        // and so 73, 7 gives 127.4 and so 127. Both -1 and 131072 give 0.
        long ticks;
    } cases[] = {{1, 18}, {2, 36}, {3, 55}, {4, 73}, {5, 91}, {7, 127}, {8, 146},
                 {0, 0},  {-1, 0}, {131071, 2385492}, {131072, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(waitTicks(c.seconds), c.ticks);
    }
}

TEST(SleepSeconds, LastsItsTicksWithoutAKey) {
    SimHost host;
    Console console(host, systemFileCalls());
    console.sleepSeconds(1);
    EXPECT_EQ(host.now(), 18 * tick);
    console.sleepSeconds(5);
    EXPECT_EQ(host.now(), (18 + 91) * tick);
}

TEST(SleepSeconds, ZeroIgnoresAKeyTypedBeforeAndEndsForShiftAlone) {
    SimHost host;
    host.keyAt(0s, character('x'));
    host.keyAt(3s, modifierKey(Key::Shift, /*released=*/true));
    host.keyAt(5s, modifierKey(Key::Shift));
    Console console(host, systemFileCalls());
    console.sleepSeconds(0);
    EXPECT_EQ(host.now(), 5s) << "letting a key go does not end the wait, pressing Shift does";
    ASSERT_EQ(console.typeAhead().size(), 1u) << "Shift goes into no type-ahead";
    EXPECT_EQ(console.typeAhead()[0], "x");
}

TEST(SleepSeconds, AKeyEndsTheWaitAndStaysInTheTypeAhead) {
    SimHost host;
    host.keyAt(300ms, character('y'));
    Console console(host, systemFileCalls());
    console.sleepSeconds(1);
    EXPECT_EQ(host.now(), 300ms);
    ASSERT_EQ(console.typeAhead().size(), 1u);
    EXPECT_EQ(console.typeAhead()[0], "y");
}

TEST(TypeAhead, HoldsFifteenKeysAndDropsTheRest) {
    SimHost host;
    for (int i = 0; i < 20; ++i) host.keyAt(0s, character(static_cast<char>('a' + i)));
    Console console(host, systemFileCalls());
    console.pollEvents();
    ASSERT_EQ(console.typeAhead().size(), 15u);
    EXPECT_EQ(console.typeAhead().back(), "o");
}

TEST(TakeKey, TakesKeysInTheOrderTheyCameWithoutEndingOnShiftOrALock) {
    SimHost host;
    host.keyAt(1s, modifierKey(Key::Shift));
    host.keyAt(2s, lockKey(Key::CapsLock));
    host.keyAt(3s, character('a'));
    host.keyAt(3s, escapeKey());
    host.keyAt(4s, character('b'));
    Console console(host, systemFileCalls());
    EXPECT_EQ(console.takeKey(), "a");
    EXPECT_EQ(host.now(), 3s);
    EXPECT_EQ(console.takeKey(), "\x1b") << "an Esc with no trap armed is a key like any other";
    EXPECT_EQ(console.takeKey(), "b");
    EXPECT_TRUE(console.typeAhead().empty());
}

TEST(TakeKey, BreakStillEndsTheProgram) {
    SimHost host;
    host.keyAt(1s, breakKey());
    host.keyAt(3s, character('x'));
    Console console(host, systemFileCalls());
    EXPECT_THROW(console.takeKey(), ProgramEnd);
    EXPECT_EQ(host.shown().rowText(1), row80("*Break*"));
}

TEST(TakeKey, ARaisedCapacityKeepsAWholeBurst) {
    for (const std::size_t capacity : {std::size_t{15}, std::size_t{100}}) {
        SCOPED_TRACE(capacity);
        SimHost host;
        for (int i = 0; i < 40; ++i) host.keyAt(0s, character(static_cast<char>('A' + i)));
        host.keyAt(1s, character('~'));
        Console console(host, systemFileCalls());
        console.setTypeAheadCapacity(capacity);
        console.pollEvents();  // the burst arrives while the screen is drawn
        std::string taken;
        while (taken.empty() || taken.back() != '~') taken += console.takeKey();
        std::string burst;
        for (int i = 0; i < static_cast<int>(std::min<std::size_t>(capacity, 40)); ++i) burst += static_cast<char>('A' + i);
        EXPECT_EQ(taken, burst + "~");
    }
}

struct TrapFixture : ::testing::Test {
    SimHost host;
    Console console{host, systemFileCalls()};
    int handlerRuns = 0;
    void define() {
        console.defineEscTrap([this] { ++handlerRuns; });
    }
};

TEST_F(TrapFixture, ArmedEscEndsTheWaitAndTheHandlerRunsAtTheNextBoundary) {
    host.keyAt(500ms, escapeKey());
    define();
    console.armEscTrap();
    // Esc at 500 ms cuts the 36 ticks short. The wait only notes the press; running the handler is
    // left to pollEvents.
    console.sleepSeconds(2);
    EXPECT_EQ(host.now(), 500ms);
    EXPECT_EQ(handlerRuns, 0) << "not inside the wait";
    console.pollEvents();
    EXPECT_EQ(handlerRuns, 1);
    EXPECT_TRUE(console.typeAhead().empty()) << "the trap takes the press";
    console.pollEvents();
    EXPECT_EQ(handlerRuns, 1) << "the flag is cleared";
    EXPECT_EQ(console.escTrapState(), EscTrapState::Armed);
}

TEST_F(TrapFixture, EscWithALockOnOrAModifierHeldIsAnOrdinaryKey) {
    KeyEvent reportedNumLock = escapeKey();
    reportedNumLock.reportsLocks = true;
    reportedNumLock.numLock = true;
    const struct {
        const char* name;
        std::vector<KeyEvent> keys;
    } cases[] = {
        {"Num Lock pressed before", {lockKey(Key::NumLock), escapeKey()}},
        {"Caps Lock pressed before", {lockKey(Key::CapsLock), escapeKey()}},
        {"Num Lock reported by the terminal", {reportedNumLock}},
        {"Shift held", {escapeKey(Modifiers{true, false, false})}},
        {"Ctrl held", {escapeKey(Modifiers{false, true, false})}},
        {"Alt held", {escapeKey(Modifiers{false, false, true})}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimHost localHost;
        for (const KeyEvent& key : c.keys) localHost.keyAt(1s, key);
        Console local(localHost, systemFileCalls());
        int runs = 0;
        local.clearKeyboardFlags();
        local.defineEscTrap([&runs] { ++runs; });
        local.armEscTrap();
        local.sleepSeconds(2);
        EXPECT_EQ(localHost.now(), 1s) << "it still ends the wait";
        local.pollEvents();
        EXPECT_EQ(runs, 0);
        ASSERT_EQ(local.typeAhead().size(), 1u);
        EXPECT_EQ(local.typeAhead()[0], "\x1b");
    }
}

TEST_F(TrapFixture, ScrollLockAndInsertMakeNoDifference) {
    host.keyAt(0s, lockKey(Key::ScrollLock));
    host.keyAt(0s, lockKey(Key::Insert));
    host.keyAt(1s, escapeKey());
    define();
    console.armEscTrap();
    console.sleepSeconds(2);
    console.pollEvents();
    EXPECT_EQ(handlerRuns, 1);
}

TEST_F(TrapFixture, ClearingTheKeyboardFlagsTurnsLocksOff) {
    host.keyAt(0s, lockKey(Key::NumLock));
    host.keyAt(1s, escapeKey());
    console.pollEvents();
    // Num Lock was turned on by the poll above. Without this call Esc would be an ordinary key,
    // and the handler would not run.
    console.clearKeyboardFlags();
    define();
    console.armEscTrap();
    console.sleepSeconds(2);
    console.pollEvents();
    EXPECT_EQ(handlerRuns, 1);
}

TEST_F(TrapFixture, EscBeforeArmingNeverFiresTheHandler) {
    host.keyAt(0s, escapeKey());
    define();
    // Esc is read while the trap is defined but disarmed, so it goes into the type-ahead. Arming
    // later does not look back at keys already taken.
    console.pollEvents();
    console.armEscTrap();
    console.pollEvents();
    console.sleepSeconds(1);
    console.pollEvents();
    EXPECT_EQ(handlerRuns, 0);
    EXPECT_EQ(console.typeAhead().size(), 1u);
}

TEST_F(TrapFixture, APressWhileHeldIsRememberedUntilTheHandlerReturns) {
    host.keyAt(1s, escapeKey());
    host.keyAt(1500ms, escapeKey());
    console.defineEscTrap([this] {
        ++handlerRuns;
        // The first run makes a nested wait from 1 s to the second Esc at 1500 ms. The trap is
        // Held meanwhile, so the poll inside does not start the handler again. The second run
        // skips this block and just counts.
        if (handlerRuns == 1) {
            console.sleepSeconds(2);  // the second press ends this wait...
            console.pollEvents();     // ...and is not delivered while held
            EXPECT_EQ(handlerRuns, 1);
            EXPECT_EQ(console.escTrapState(), EscTrapState::Held);
        }
    });
    console.armEscTrap();
    console.sleepSeconds(5);
    console.pollEvents();
    EXPECT_EQ(handlerRuns, 1);
    EXPECT_EQ(console.escTrapState(), EscTrapState::Armed);
    // The return of the handler armed the trap again with the second press still noted, and this
    // poll delivers it.
    console.pollEvents();
    EXPECT_EQ(handlerRuns, 2) << "delivered at the boundary after the handler returned";
    EXPECT_EQ(host.now(), 1500ms);
}

TEST(EscTrapStates, DisarmingForgetsAPressNotYetActedUpon) {
    int runs = 0;
    EscTrap trap;
    EXPECT_FALSE(trap.take()) << "undefined: Esc is an ordinary key";
    trap.define([&runs] { ++runs; });
    EXPECT_EQ(trap.state(), EscTrapState::Disarmed);
    EXPECT_FALSE(trap.take());
    trap.arm();
    // take() tells whether the trap claims an Esc press, which it does only once armed. due() then
    // tells that the handler still has to run.
    EXPECT_TRUE(trap.take());
    EXPECT_TRUE(trap.due());
    trap.disarm();
    // Arming again must not bring back the press made before disarm().
    trap.arm();
    EXPECT_FALSE(trap.due());
    EXPECT_EQ(runs, 0);
}

TEST_F(TrapFixture, TheTrapIsNotDeliveredWhileSuppressedOrHeldOff) {
    host.keyAt(1s, escapeKey());
    define();
    console.armEscTrap();
    {
        Console::InterruptHold hold(console);
        console.sleepSeconds(2);
        console.pollEvents();
        EXPECT_EQ(handlerRuns, 0);
    }
    console.pollEvents();
    EXPECT_EQ(handlerRuns, 1) << "acted upon once the hold ends";

    // Once the error handler has suppressed it, a press is never delivered.
    host.keyAt(4s, escapeKey());
    console.armEscTrap();
    console.suppressEscTrap();
    console.sleepSeconds(2);
    console.pollEvents();
    EXPECT_EQ(handlerRuns, 1) << "suppressed for good";
}

TEST(Break, EndsTheProgramWithItsTwoMessagesAfterAKey) {
    SimHost host;
    host.keyAt(0s, character('a'));
    host.keyAt(1s, breakKey());
    host.keyAt(1100ms, character('b'));  // typed during the moment: thrown away
    host.keyAt(2s, modifierKey(Key::Shift));
    host.keyAt(3s, character('c'));
    Console console(host, systemFileCalls());
    console.locate(5, 1);
    console.printText("before", LineBreak::No);
    bool ended = false;
    try {
        console.sleepSeconds(5);
        console.pollEvents();
    } catch (const ProgramEnd&) {
        ended = true;
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(host.now(), 3s) << "Shift alone does not end it";
    EXPECT_EQ(host.shown().rowText(5), row80("before*Break*"));
    EXPECT_EQ(host.shown().rowText(6), row80("Hit any key to return to system"));
    EXPECT_EQ(host.shown().cursorRow(), 7);
    EXPECT_EQ(host.shown().cursorColumn(), 1);
    EXPECT_TRUE(console.typeAhead().empty());
}

TEST(Break, TheLastWaitEndsOnAnyKeyPressButAShiftOrLockKeyAlone) {
    const struct {
        const char* name;
        KeyEvent key;
    } cases[] = {
        {"Ctrl+C", breakKey()}, {"Ctrl+S", pauseKey()}, {"Insert", lockKey(Key::Insert)}, {"a letter", character('c')},
        {"a termination", terminateEvent()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimHost host;
        host.keyAt(1s, breakKey());
        host.keyAt(2s, modifierKey(Key::Shift));
        host.keyAt(3s, lockKey(Key::CapsLock));
        host.keyAt(4s, c.key);
        Console console(host, systemFileCalls());
        EXPECT_THROW(
            {
                console.sleepSeconds(5);
                console.pollEvents();
            },
            ProgramEnd);
        EXPECT_EQ(host.now(), 4s);
        EXPECT_EQ(host.shown().rowText(2), row80("Hit any key to return to system"));
        EXPECT_EQ(host.shown().cursorRow(), 3);
    }
}

TEST(Break, ATerminationDuringTheMomentEndsItWithoutAKey) {
    SimHost host;
    host.keyAt(1s, breakKey());
    host.keyAt(1100ms, terminateEvent());
    Console console(host, systemFileCalls());
    // The host throws if the program waits for a key it will never get.
    EXPECT_THROW(
        {
            console.sleepSeconds(5);
            console.pollEvents();
        },
        ProgramEnd);
    EXPECT_EQ(host.shown().rowText(2), row80("Hit any key to return to system"));
    EXPECT_EQ(host.shown().cursorRow(), 3);
}

TEST(Break, PrinterEchoTakesBothMessagesWithTheirLineEnds) {
    SimHost host;
    host.keyAt(1s, printScreenKey());
    host.keyAt(2s, breakKey());
    host.keyAt(3s, character('q'));
    Console console(host, systemFileCalls());
    console.sleepSeconds(2);
    console.printText("echoed", LineBreak::No);
    EXPECT_THROW(
        {
            console.sleepSeconds(5);
            console.pollEvents();
        },
        ProgramEnd);
    EXPECT_EQ(host.printed, "echoed*Break*\r\nHit any key to return to system\r\n");
}

// What the console took for itself or emptied does not reach the system's
// type-ahead when the run is over; the keys it kept do, in order.
TEST(EndOfRun, TheSystemGetsBackOnlyTheKeysTheConsoleKept) {
    struct Case {
        const char* name;
        std::vector<std::pair<Instant, KeyEvent>> keys;
        TypeAhead kept;
    };
    const Case cases[] = {
        {"typed ahead", {{0s, character('a')}, {1s, character('b')}}, {"a", "b"}},
        {"Break empties it", {{0s, character('a')}, {1s, breakKey()}, {3s, character('c')}}, {}},
        {"the armed trap's Esc", {{0s, character('x')}, {1s, escapeKey()}}, {"x"}},
        {"Pause's key is consumed", {{0s, pauseKey()}, {1s, character('z')}, {2s, character('y')}}, {"y"}},
        {"shift keys are none", {{0s, modifierKey(Key::Shift)}, {1s, lockKey(Key::NumLock)}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimHost host;
        for (const auto& [at, key] : c.keys) host.keyAt(at, key);
        {
            Console console(host, systemFileCalls());
            console.defineEscTrap([] { throw ProgramEnd{}; });
            console.armEscTrap();
            try {
                for (int wait = 0; wait < 4; ++wait) console.sleepSeconds(1);
                console.pollEvents();
            } catch (const ProgramEnd&) {
            }
            EXPECT_FALSE(host.keyboardGivenBack.has_value()) << "not before the end";
        }
        ASSERT_TRUE(host.keyboardGivenBack.has_value());
        EXPECT_EQ(*host.keyboardGivenBack, c.kept);
    }
}

TEST(Pause, HoldsUntilAKeyOtherThanShiftOrALockAndConsumesIt) {
    SimHost host;
    host.keyAt(1s, pauseKey());
    host.keyAt(2s, modifierKey(Key::Shift));
    host.keyAt(3s, lockKey(Key::CapsLock));
    host.keyAt(4s, lockKey(Key::Insert));
    host.keyAt(5s, character('z'));
    Console console(host, systemFileCalls());
    console.sleepSeconds(10);
    EXPECT_EQ(host.now(), 1s);
    console.pollEvents();
    EXPECT_EQ(host.now(), 5s);
    EXPECT_TRUE(console.typeAhead().empty()) << "the resuming key is consumed";
}

TEST(Pause, ALockKeyPressedWhileHeldStillCounts) {
    SimHost host;
    host.keyAt(1s, pauseKey());
    host.keyAt(2s, lockKey(Key::CapsLock));
    host.keyAt(3s, character('r'));
    host.keyAt(4s, escapeKey());
    Console console(host, systemFileCalls());
    int runs = 0;
    console.defineEscTrap([&runs] { ++runs; });
    console.armEscTrap();
    console.sleepSeconds(10);
    console.pollEvents();
    console.sleepSeconds(10);
    console.pollEvents();
    EXPECT_EQ(runs, 0) << "Caps Lock is on: Esc is an ordinary key";
    EXPECT_EQ(console.typeAhead().size(), 1u);
}

TEST(Pause, BreakWhileHeldOnlyResumes) {
    SimHost host;
    host.keyAt(1s, pauseKey());
    host.keyAt(2s, breakKey());
    Console console(host, systemFileCalls());
    console.sleepSeconds(10);
    EXPECT_NO_THROW(console.pollEvents());
    EXPECT_EQ(host.now(), 2s);
    EXPECT_NO_THROW(console.pollEvents());
}

TEST(PrinterEcho, CtrlPrintScreenTogglesEchoAtTheNextBoundary) {
    SimHost host;
    host.keyAt(1s, printScreenKey());
    host.keyAt(2500ms, printScreenKey());
    Console console(host, systemFileCalls());
    console.printText("unseen", LineBreak::Yes);
    console.sleepSeconds(2);
    console.printText("echoed", LineBreak::Yes);
    console.printNumber(7, LineBreak::No);
    console.sleepSeconds(2);
    console.printText("unseen again", LineBreak::No);
    EXPECT_EQ(host.printed, "echoed\r\n 7 ");
    EXPECT_EQ(console.typeAhead().size(), 2u) << "the key also goes on into the type-ahead";
}

TEST(Terminate, EndsAtTheNextBoundaryUnlessHeldOff) {
    SimHost host;
    host.keyAt(1s, terminateEvent());
    Console console(host, systemFileCalls());
    {
        Console::InterruptHold hold(console);
        console.sleepSeconds(2);
        EXPECT_NO_THROW(console.pollEvents());
    }
    EXPECT_THROW(console.pollEvents(), ProgramEnd);
}

TEST(Clock, TimerToTheHundredthAndDateAsTenCharacters) {
    SimHost lateHost(WallClock{1999, 12, 31, 23, 59, 59, 99});
    Console late(lateHost, systemFileCalls());
    EXPECT_FLOAT_EQ(late.timerSeconds(), 86399.99f);
    EXPECT_EQ(late.systemDate(), "12-31-1999");
    late.sleepSeconds(1);
    EXPECT_LT(late.timerSeconds(), 1.0f) << "back to 0 at midnight";
    EXPECT_EQ(late.systemDate(), "01-01-2000");

    SimHost host(WallClock{1994, 3, 7, 1, 2, 3, 45});
    Console console(host, systemFileCalls());
    EXPECT_FLOAT_EQ(console.timerSeconds(), 3723.45f);
    EXPECT_EQ(console.systemDate(), "03-07-1994");
}

TEST(RunCommand, ShowsTheCursorWhileItRunsAndHandsOverTheTypeAhead) {
    SimHost host;
    host.keyAt(0s, character('k'));
    bool visibleWhileRunning = false;
    host.interpreter = [&](const std::string&, const std::string&, Screen& screen) {
        visibleWhileRunning = screen.cursorVisible();
        screen.moveCursor(25, 3);  // the command left the cursor on row 25
        return 0;
    };
    Console console(host, systemFileCalls());
    console.pollEvents();
    console.runCommand("C:");   // carried out without the interpreter:
    console.runCommand("cd ");  // the type-ahead waits for the command
    console.runCommand("echo hi");
    EXPECT_TRUE(visibleWhileRunning);
    EXPECT_FALSE(console.screen().cursorVisible());
    EXPECT_EQ(console.screen().cursorRow(), 24);
    EXPECT_EQ(console.screen().cursorColumn(), 1);
    ASSERT_EQ(host.typeAheadGiven.size(), 1u);
    EXPECT_EQ(host.typeAheadGiven[0], TypeAhead{"k"});
    EXPECT_TRUE(console.typeAhead().empty());
}

TEST(RunCommand, AnInterpreterThatCannotStartRaisesItsNumber) {
    SimHost host;
    host.interpreter = [](const std::string&, const std::string&, Screen&) { return 7; };
    Console console(host, systemFileCalls());
    EXPECT_EQ(errorOf([&] { console.runCommand("echo hi"); }), 7);
    EXPECT_EQ(errorOf([&] { console.runCommand(std::string(125, 'x')); }), 5) << "a line too long for the interpreter";
    EXPECT_EQ(host.interpreterLines.size(), 1u);
}

}  // namespace
}  // namespace cadencer
