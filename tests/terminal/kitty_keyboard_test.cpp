// The built program on a test terminal that speaks the kitty keyboard
// protocol: the flags it pushes and pops, and the keys only that protocol
// reports.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "support/checklist_text.h"
#include "support/faked_clock.h"
#include "support/pty_program.h"
#include "support/temp_directory.h"

namespace cadencer {
namespace {

using namespace testing;
using namespace std::chrono_literals;

// The flags the program pushes: Esc unambiguous, releases, every key as a
// sequence, and the text of a key.
const std::vector<int> pushed{27};
const std::vector<int> none{};

PtyProgram::Options kittyRun(const std::string& directory) {
    PtyProgram::Options options;
    options.arguments = {cadencerBinary()};
    options.directory = directory;
    options.environment = fasterClock("@1994-03-15 08:00:00 x10");
    options.environment.push_back("PATH=" + directory + ":" + std::getenv("PATH"));
    options.kittyKeyboard = true;
    return options;
}

// One entry whose command is on drive a:, so its notice waits for a key.
void writeDiskEntry(const std::string& script) {
    writeFile("a:job", "#!/bin/sh\n" + script);
    ::chmod("a:job", 0755);
    writeFile("cadencer.cfg", entryLines("03-01-1994", " 7 ", "On a disk", "a:job"));
}

bool hasFile(const VirtualTerminal&, const char* name) { return fileExists(name); }

// The disk prompt's wait for a key begins once its last line is drawn: a
// key typed before that does not end it, so the keys wait for that line.
bool waitForTheDiskPrompt(PtyProgram& program) { return program.waitForText("<Press Esc to exit>", 10s); }

TEST(KittyKeyboard, FlagsArePushedForTheRunPoppedForACommandAndAtTheEnd) {
    TempDirectory directory;
    writeDiskEntry("touch started.txt; read line; echo \"[$line]\" > ran.txt\n");
    PtyProgram program(kittyRun(directory.path()));
    ASSERT_TRUE(waitForTheDiskPrompt(program)) << program.terminal().screenText();
    EXPECT_EQ(program.terminal().keyboardFlags(), pushed);
    // An x in the protocol's form ends the wait and lies in the type-ahead as x.
    program.type("\x1b[120u");
    ASSERT_TRUE(program.waitUntil([](const VirtualTerminal& t) { return hasFile(t, "started.txt"); }, 10s));
    EXPECT_EQ(program.terminal().keyboardFlags(), none) << "a command reads keys in their legacy form";
    program.type("y\r");
    EXPECT_EQ(program.waitForExit(10s), 0) << program.terminal().screenText();
    EXPECT_EQ(readFile("ran.txt"), "[xy]\n");
    EXPECT_EQ(program.terminal().keyboardFlags(), none);
}

// kitty reports a key let go in the protocol's form until it reads the pop
// of the flags; one let go just before is read after the pop. The command
// never gets that report, only what is typed to it.
TEST(KittyKeyboard, AKeyLetGoAsTheFlagsArePoppedNeverReachesTheCommand) {
    TempDirectory directory;
    writeDiskEntry("touch started.txt; read -r line; echo \"[$line]\" > ran.txt\n");
    PtyProgram program(kittyRun(directory.path()));
    ASSERT_TRUE(waitForTheDiskPrompt(program)) << program.terminal().screenText();
    program.sendBeforeNextPop("\x1b[32;1:3u");  // Space let go
    program.type("\x1b[32u");                   // Space pressed: it passes the prompt
    ASSERT_TRUE(program.waitUntil([](const VirtualTerminal& t) { return hasFile(t, "started.txt"); }, 10s));
    program.type("y\r");
    EXPECT_EQ(program.waitForExit(10s), 0) << program.terminal().screenText();
    EXPECT_EQ(readFile("ran.txt"), "[y]\n") << "the Space, kept as typed ahead, and the y";
    EXPECT_EQ(readFile("cadencer.log").find("32;1:3u"), std::string::npos) << readFile("cadencer.log");
}

// Esc in the protocol's form comes whole, with no timeout to tell it from a
// sequence; with Num Lock turned on since the start it is an ordinary key.
TEST(KittyKeyboard, EscAndTheNumLockKey) {
    const struct {
        const char* name;
        std::string keys;
        bool terminates;
    } cases[] = {
        {"Esc", "\x1b[27u", true},
        {"Esc with the lock bits the terminal reports", "\x1b[27;129u", true},
        {"Num Lock pressed, then Esc", "\x1b[57360;129u\x1b[57360;129:3u\x1b[27;129u", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory directory;
        writeDiskEntry("echo ran > ran.txt\n");
        PtyProgram program(kittyRun(directory.path()));
        ASSERT_TRUE(waitForTheDiskPrompt(program)) << program.terminal().screenText();
        program.type(c.keys);
        EXPECT_EQ(program.waitForExit(10s), 0);
        EXPECT_EQ(program.terminal().beforeLastClear().screenText().find("Termination of this Cadencer cycle.") != std::string::npos,
                  c.terminates)
            << program.terminal().beforeLastClear().screenText();
        EXPECT_EQ(fileExists("ran.txt"), !c.terminates);
        EXPECT_EQ(program.terminal().keyboardFlags(), none);
    }
}

// Shift, Ctrl and Alt pressed alone are key presses: they end a wait for a
// key, as on the PC. Letting a key go is none.
TEST(KittyKeyboard, AModifierKeyAloneEndsAWaitForAKey) {
    for (const std::string key : {"\x1b[57441;2u", "\x1b[57442;5u", "\x1b[57443;3u", "\x1b[57358;65u"}) {
        SCOPED_TRACE(key.substr(2));
        TempDirectory directory;
        writeDiskEntry("echo ran > ran.txt\n");
        PtyProgram program(kittyRun(directory.path()));
        ASSERT_TRUE(waitForTheDiskPrompt(program)) << program.terminal().screenText();
        program.type(key);
        EXPECT_EQ(program.waitForExit(10s), 0) << program.terminal().screenText();
        EXPECT_TRUE(fileExists("ran.txt"));
    }
}

TEST(KittyKeyboard, ATerminationSignalPopsTheFlags) {
    TempDirectory directory;
    writeDiskEntry("echo ran > ran.txt\n");
    PtyProgram program(kittyRun(directory.path()));
    ASSERT_TRUE(waitForTheDiskPrompt(program)) << program.terminal().screenText();
    ASSERT_EQ(program.terminal().keyboardFlags(), pushed);
    program.signal(SIGTERM);
    program.waitForExit(10s);
    EXPECT_EQ(program.terminal().keyboardFlags(), none);
}

TEST(KittyKeyboard, ATerminalWithoutTheProtocolGetsNoFlags) {
    TempDirectory directory;
    writeDiskEntry("echo ran > ran.txt\n");
    PtyProgram::Options options = kittyRun(directory.path());
    options.kittyKeyboard = false;
    PtyProgram program(options);
    ASSERT_TRUE(waitForTheDiskPrompt(program)) << program.terminal().screenText();
    program.type("x");
    EXPECT_EQ(program.waitForExit(10s), 0);
    EXPECT_TRUE(fileExists("ran.txt"));
    EXPECT_EQ(program.modesNow(), program.modesBefore());
}

}  // namespace
}  // namespace cadencer
