/*
 * Plays the notice shown before a due entry runs, on a simulated host whose clock and keys are
 * scripted, and compares the screen cell by cell. showDueEntry draws the heading and the entry's
 * lines, then either counts down from 9 to 0 or, for a command starting with a: or b: in lower
 * case, waits for a key. Ordinary keys cut a wait short and stay in the type-ahead, while Esc with
 * the trap armed ends the cycle through ProgramEnd. Times are exact sums of timer ticks, so a
 * change to any wait shows up here.
 */
#include "launcher/due_entry_screen.h"

#include <gtest/gtest.h>

#include <map>

#include "checklist/checklist_entry.h"
#include "console/console.h"
#include "driver/failure_screens.h"
#include "launcher/banner.h"
#include "launcher/launcher_values.h"
#include "support/screen_text.h"
#include "support/sim_host.h"
#include "text/run_error.h"

namespace cadencer {
namespace {

using namespace testing;
using namespace std::chrono_literals;

// One second of the countdown is 18 of these, 988,658,874 ns, so a little less than a true second.
constexpr Instant tick = 54'925'493ns;

// The middle line fills all 80 columns, so a screen that wrapped after the last column would push
// the third line off row 17.
ChecklistEntry noticeEntry(const std::string& command) {
    ChecklistEntry entry;
    entry.screenLines = {fixedText("Weekly check of drive C:", 80), std::string(80, '#'),
                         fixedText("Press Esc to skip it this time.", 80)};
    entry.command = fixedText(command, 80);
    return entry;
}

// One notice from start to end. The host is declared before the console because the console is
// built on it, and members are initialised in the order of declaration. The trap handler captures
// this, so a Notice must stay where it was constructed.
struct Notice {
    SimHost host;
    Console console{host, systemFileCalls()};
    LauncherValues values;
    bool ended = false;
    Notice() { console.defineEscTrap([this] { terminateCycle(console); }); }
    // Ending the cycle arrives as ProgramEnd and is only noted in ended, so a test can go on to
    // look at the screen and the clock.
    void show(const ChecklistEntry& entry) {
        try {
            showDueEntry(console, entry, values);
            console.pollEvents();  // the step boundary that follows
        } catch (const ProgramEnd&) {
            ended = true;
        }
    }
};

// Rows 1 to 18, the same on every notice.
void expectHeadingAndLines(const Screen& screen) {
    const std::map<int, std::string> rows{
        {7, noticeBanner()[0]},
        {9, noticeBanner()[1]},
        {10, noticeBanner()[2]},
        {15, "Weekly check of drive C:"},
        {16, std::string(80, '#')},
        {17, "Press Esc to skip it this time."},
    };
    // Rows missing from the map must be blank, which catches stray text as well as wrong text.
    for (int row = 1; row <= 18; ++row) {
        SCOPED_TRACE(row);
        const auto text = rows.find(row);
        EXPECT_EQ(screen.rowText(row), row80(text == rows.end() ? "" : text->second));
    }
}

void expectNormalColoursEverywhere(const Screen& screen) {
    for (int row = 1; row <= 25; ++row) EXPECT_TRUE(rowColors(screen, row, 7, 0)) << row;
}

TEST(DueEntryScreen, TheCountdownScreenCellByCell) {
    Notice notice;
    std::map<std::string, Instant> numberShown;
    // Runs at every present and keeps the time each number was first seen; the count check stops
    // later presents from overwriting it.
    notice.host.onPresent = [&](const Screen& screen, Instant now) {
        const std::string row = screen.rowText(21);
        for (int n = 0; n <= 9; ++n) {
            // A zero-based index into the row: 9 stands at 26, 8 at 28 and 0 at 44. Screen columns
            // count from 1, so the 9 is in column 27.
            const std::size_t column = static_cast<std::size_t>(26 + 2 * (9 - n));
            if (row[column] == static_cast<char>('0' + n) && !numberShown.count(std::to_string(n)))
                numberShown[std::to_string(n)] = now;
        }
    };
    notice.show(noticeEntry("C:\\TOOLS\\CHECK.EXE"));
    const Screen& screen = notice.console.screen();
    expectHeadingAndLines(screen);
    EXPECT_EQ(screen.rowText(19), at(16, "<Countdown to initiation, Press Esc to exit>"));
    EXPECT_EQ(screen.rowText(20), row80(""));
    EXPECT_EQ(screen.rowText(21), at(26, " 9 8 7 6 5 4 3 2 1 0 "));
    EXPECT_EQ(screen.rowText(22), row80(""));
    expectNormalColoursEverywhere(screen);
    EXPECT_EQ(screen.cursorRow(), 21);
    // The 21 characters that start in column 26 end in column 46, and the cursor rests just after
    // them.
    EXPECT_EQ(screen.cursorColumn(), 47);
    EXPECT_FALSE(screen.cursorVisible());
    EXPECT_EQ(notice.values.driveText, "C:");
    EXPECT_EQ(notice.console.escTrapState(), EscTrapState::Armed);

    EXPECT_EQ(numberShown["9"], 0ns);
    // The 9 is there at once and each later number follows 18 ticks after the one before, so the 0
    // comes after nine such waits, at about 8.898 s.
    EXPECT_EQ(numberShown["0"], 9 * 18 * tick);
    EXPECT_EQ(notice.host.now(), 10 * 18 * tick) << "a second after the 0";
}

TEST(DueEntryScreen, DiskPromptsForLowerCaseDrivesAOrB) {
    for (char drive : {'a', 'b'}) {
        SCOPED_TRACE(drive);
        Notice notice;
        // The only key, and it comes far later than the whole countdown would last, so a prompt
        // that timed out would end before 30 s.
        notice.host.keyAt(30s, character(' '));
        notice.show(noticeEntry(std::string(1, drive) + ":\\SCAN.EXE"));
        const Screen& screen = notice.console.screen();
        expectHeadingAndLines(screen);
        EXPECT_EQ(screen.rowText(19), at(6, std::string("<Insert disk into drive ") + drive +
                                                ": and press your favorite key to continue>"));
        EXPECT_EQ(screen.rowText(20), row80(""));
        EXPECT_EQ(screen.rowText(21), at(28, "<Press Esc to exit>"));
        EXPECT_EQ(screen.rowText(22), row80(""));
        expectNormalColoursEverywhere(screen);
        // The prompt ends its last line and leaves the cursor at the start of row 22, unlike the
        // countdown, which stays on row 21.
        EXPECT_EQ(screen.cursorRow(), 22);
        EXPECT_EQ(screen.cursorColumn(), 1);
        EXPECT_EQ(notice.host.now(), 30s) << "the prompt waits for a key";
        EXPECT_EQ(notice.console.typeAhead().size(), 1u) << "which stays for the command";
        EXPECT_EQ(notice.values.driveText, std::string(1, drive) + ":");
    }
}

TEST(DueEntryScreen, CapitalOrIndentedDrivesGetTheCountdown) {
    // The prompt needs the first two characters to be exactly a: or b:. These miss it by a
    // capital, by a leading blank, by a capital without a path, and by having no colon.
    for (const char* command : {"A:\\SCAN.EXE", " a:\\SCAN.EXE", "B:", "ab"}) {
        SCOPED_TRACE(command);
        Notice notice;
        notice.show(noticeEntry(command));
        EXPECT_EQ(notice.console.screen().rowText(19), at(16, "<Countdown to initiation, Press Esc to exit>"));
    }
}

TEST(DueEntryScreen, AKeyShortensTheSecondInHandAndStaysInTheTypeAhead) {
    Notice notice;
    notice.host.keyAt(2 * 18 * tick + 100ms, character('k'));  // during the third second
    Instant sixShown = never;
    notice.host.onPresent = [&](const Screen& screen, Instant now) {
        // Column 33 is where the 6 goes: 27 for the 9, plus two columns for each of three steps.
        if (sixShown == never && screen.cell(21, 33).glyph == U'6') sixShown = now;
    };
    notice.show(noticeEntry("echo"));
    EXPECT_EQ(sixShown, 2 * 18 * tick + 100ms) << "the 6 follows at once";
    // Two full seconds, the 100 ms of the third, then seven more for 6 down to 0: nine seconds and
    // 100 ms, where an undisturbed countdown takes ten seconds.
    EXPECT_EQ(notice.host.now(), 9 * 18 * tick + 100ms);
    ASSERT_EQ(notice.console.typeAhead().size(), 1u);
    EXPECT_EQ(notice.console.typeAhead()[0], "k");
}

TEST(DueEntryScreen, EscDuringTheCountdownEndsTheCycleOnRow23) {
    Notice notice;
    // The 6 appears after 54 ticks, about 2.966 s, and the 5 would follow at about 3.955 s, so the
    // row stops at the 6.
    notice.host.keyAt(3500ms, escapeKey());
    notice.show(noticeEntry("echo"));
    EXPECT_TRUE(notice.ended);
    const Screen& screen = notice.host.shown();
    EXPECT_EQ(screen.rowText(21), at(26, " 9 8 7 6 "));
    EXPECT_EQ(screen.rowText(23), at(21, "Termination of this Cadencer cycle."));
    EXPECT_EQ(screen.cursorRow(), 24);
    EXPECT_EQ(notice.host.now(), 3500ms + 18 * tick) << "then one second";
    EXPECT_EQ(notice.console.escTrapState(), EscTrapState::Disarmed);
}

TEST(DueEntryScreen, EscAtTheDiskPromptEndsTheCycleBelowTheEscLine) {
    Notice notice;
    notice.host.keyAt(5s, escapeKey());
    // The wait after the message would last until about 5.989 s; this key ends it at 5.5 s.
    notice.host.keyAt(5500ms, character('x'));  // cuts the one-second wait short
    notice.show(noticeEntry("a:\\SCAN.EXE"));
    EXPECT_TRUE(notice.ended);
    EXPECT_EQ(notice.host.shown().rowText(21), at(28, "<Press Esc to exit>"));
    EXPECT_EQ(notice.host.shown().rowText(23), at(21, "Termination of this Cadencer cycle."));
    EXPECT_EQ(notice.host.now(), 5500ms);
}

TEST(DueEntryScreen, EscWithNumLockOnOnlySkipsASecond) {
    Notice notice;
    notice.host.keyAt(100ms, lockKey(Key::NumLock));
    // With Num Lock on the trap lets this Esc through. It arrives while the 8 is in hand, between
    // about 0.989 s and 1.977 s, and acts as any other key. It is also the one entry in the
    // type-ahead, since the lock key leaves none.
    notice.host.keyAt(1500ms, escapeKey());
    notice.show(noticeEntry("echo"));
    EXPECT_FALSE(notice.ended);
    EXPECT_EQ(notice.console.screen().rowText(21), at(26, " 9 8 7 6 5 4 3 2 1 0 "));
    EXPECT_EQ(notice.console.typeAhead().size(), 1u);
}

TEST(DueEntryScreen, OnTheFirstNoticeAnEscBeforeArmingIsAnOrdinaryKey) {
    Notice notice;
    notice.host.keyAt(0s, escapeKey());  // lies in the type-ahead before the trap is armed
    notice.show(noticeEntry("echo"));
    EXPECT_FALSE(notice.ended);
    EXPECT_EQ(notice.console.typeAhead().size(), 1u);
}

TEST(DueEntryScreen, OnALaterNoticeEscWhileDrawingEndsTheCycle) {
    Notice notice;
    // showDueEntry arms the trap itself, but only after events at the start of drawing have been
    // taken in; arming it here makes the same Esc at 0 s count.
    notice.console.armEscTrap();  // a notice before this one armed it
    notice.host.keyAt(0s, escapeKey());
    notice.show(noticeEntry("echo"));
    EXPECT_TRUE(notice.ended);
    EXPECT_EQ(notice.host.shown().rowText(23), at(21, "Termination of this Cadencer cycle."));
    EXPECT_EQ(notice.host.shown().rowText(7), row80("")) << "the screen was only just cleared";
}

}  // namespace
}  // namespace cadencer
