// The one seam between the console and the world outside the program: the
// clocks, the keyboard, the terminal that shows the screen model, the
// current directory and drive, the command interpreter and the printer.
// How a command line is carried out is the console's (console/command_line.h);
// a host offers only what its platform needs for it.
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "console/command_end.h"
#include "console/glyphs.h"
#include "console/key_event.h"
#include "console/screen.h"

namespace cadencer {

// A monotonic instant, as a span since the host's own epoch.
using Instant = std::chrono::nanoseconds;
constexpr Instant never = Instant::max();

struct WallClock {
    int year = 1980;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int hundredth = 0;
};

// Keys the console did not take, oldest first, as the terminal sent them.
using TypeAhead = std::deque<std::string>;

class Host {
public:
    virtual ~Host() = default;

    virtual WallClock wallClock() = 0;
    virtual Instant monotonicNow() = 0;
    // The next keyboard event that arrives no later than the deadline, or none.
    virtual std::optional<KeyEvent> nextKey(Instant deadline) = 0;
    // Shows the model; a host may skip a model whose version it has shown.
    virtual void present(const Screen& screen) = 0;
    // The program's current directory as the system writes it; empty when
    // it cannot be told.
    virtual std::string currentDirectory() = 0;
    // Makes the path the current directory; false when it names none.
    virtual bool changeDirectory(const std::string& path) = 0;
    // Makes the drive current; false when there is no such drive. A system
    // with one file tree has nothing to change.
    virtual bool selectDrive(char letter) = 0;
    // Starts the system's command interpreter for one command line, in the
    // current directory, feeds it the keys and returns when it has ended,
    // showing what it writes in the screen model. Returns how the command
    // ended, or the error number when it could not be started.
    virtual InterpreterRun startInterpreter(const std::string& commandLine, Screen& screen, const TypeAhead& keys) = 0;
    // Told every command line before the console carries it out, for a host
    // that keeps a record of them.
    virtual void commandLineGiven(const std::string& /*commandLine*/) {}
    // The run is over: what the console kept in the type-ahead is what the
    // system's own holds from now on, for a host whose keys lie there.
    virtual void giveKeyboardBack(const TypeAhead& /*typeAhead*/) {}
    // A line for standard error, written once the terminal has been given
    // back, so that it stays in view below what the run left on the screen.
    virtual void reportAfterEnd(const std::string& /*line*/) {}
    // The character set of the screen: how the bytes of printed texts are
    // shown. UTF-8 unless the host knows better.
    virtual TextEncoding textEncoding() { return TextEncoding{}; }
    // The printer for echoing screen output; start returns false when there is none.
    virtual bool startPrinter() = 0;
    virtual void printerWrite(std::string_view bytes) = 0;
    virtual void stopPrinter() = 0;
};

}  // namespace cadencer
