// A host for tests: a virtual clock that moves only while the program waits,
// key events scripted at virtual times, the screen as last presented, a
// current directory of its own (the test process's stays where it is), and
// an interpreter that records every command line it is given.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console/host.h"

namespace cadencer::testing {

using namespace std::chrono_literals;

class SimHost final : public Host {
public:
    explicit SimHost(WallClock start = WallClock{1994, 3, 15, 8, 0, 0, 0});

    // A key event that arrives `at` after the start of the virtual clock.
    void keyAt(Instant at, KeyEvent event);
    Instant now() const { return now_; }
    // From `at` on, the wall clock reads `shift` off (the clock was set).
    void setClockAt(Instant at, std::chrono::seconds shift) {
        clockSetAt_ = at;
        clockShift_ = shift;
    }

    // The model as the terminal last showed it.
    const Screen& shown() const { return shown_; }
    int presentCount() const { return presents_; }

    // Every command line the console was given, in order.
    std::vector<std::string> commandLines;
    // The lines that started the interpreter program, and the type-ahead each one got.
    std::vector<std::string> interpreterLines;
    std::vector<TypeAhead> typeAheadGiven;
    // What a started interpreter does; by default nothing, returning 0.
    std::function<int(const std::string& program, const std::string& line, Screen& screen)> interpreter;
    // Called with each command line before the console carries it out.
    std::function<void(const std::string& line)> beforeCommand;
    // Runs started lines through the real interpreter on a pseudo-terminal.
    bool realInterpreter = false;
    // Virtual seconds a started command takes.
    Instant commandDuration = 0ns;
    // How a started command ends; by default with exit status 0 (a real
    // interpreter tells its own).
    std::function<CommandEnd(const std::string& line)> commandEnd;
    // Called at every present, with the virtual time.
    std::function<void(const Screen& screen, Instant now)> onPresent;
    std::string printed;  // what was sent to the printer
    // The type-ahead the console gave back at its end, once it has ended.
    std::optional<TypeAhead> keyboardGivenBack;
    bool printerAvailable = true;
    // The lines for standard error after the end, in order.
    std::vector<std::string> reportedAfterEnd;
    // The character set of the simulated terminal.
    TextEncoding encoding;

    WallClock wallClock() override;
    Instant monotonicNow() override { return now_; }
    std::optional<KeyEvent> nextKey(Instant deadline) override;
    void present(const Screen& screen) override;
    // False: the directory's name cannot be told, as when getcwd fails.
    bool directoryKnown = true;

    // Starts in the test process's current directory.
    std::string currentDirectory() override { return directoryKnown ? directory_ : std::string(); }
    bool changeDirectory(const std::string& path) override;
    bool selectDrive(char) override { return true; }
    InterpreterRun startInterpreter(const std::string& commandLine, Screen& screen, const TypeAhead& keys) override;
    void commandLineGiven(const std::string& commandLine) override;
    bool startPrinter() override { return printerAvailable; }
    void printerWrite(std::string_view bytes) override { printed += bytes; }
    void stopPrinter() override {}
    void giveKeyboardBack(const TypeAhead& typeAhead) override { keyboardGivenBack = typeAhead; }
    void reportAfterEnd(const std::string& line) override { reportedAfterEnd.push_back(line); }
    TextEncoding textEncoding() override { return encoding; }

private:
    WallClock start_;
    Instant now_{0};
    Instant clockSetAt_ = never;
    std::chrono::seconds clockShift_{0};
    std::multimap<Instant, KeyEvent> script_;
    Screen shown_;
    int presents_ = 0;
    std::string directory_;
};

// Key events as a host reports them.
KeyEvent character(char c);
KeyEvent escapeKey(Modifiers held = {});
KeyEvent lockKey(Key key);
KeyEvent modifierKey(Key key, bool released = false);
KeyEvent breakKey();
KeyEvent pauseKey();
KeyEvent printScreenKey();
KeyEvent terminateEvent();

}  // namespace cadencer::testing
