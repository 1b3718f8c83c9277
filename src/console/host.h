// The one seam between the console and the world outside the program: the
// clocks, the keyboard, the terminal that shows the screen model, the
// command interpreter and the printer.
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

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
    // Carries out one command line as the system's command interpreter,
    // showing what it writes in the screen model. A started interpreter is
    // fed the type-ahead first, which is then gone; a line carried out
    // without one leaves it. Returns 0, or the error number when the
    // interpreter could not be started.
    virtual int runCommand(const std::string& commandLine, Screen& screen, TypeAhead& typeAhead) = 0;
    // The character set of the screen: how the bytes of printed texts are
    // shown. UTF-8 unless the host knows better.
    virtual TextEncoding textEncoding() { return TextEncoding{}; }
    // The printer for echoing screen output; start returns false when there is none.
    virtual bool startPrinter() = 0;
    virtual void printerWrite(std::string_view bytes) = 0;
    virtual void stopPrinter() = 0;
};

}  // namespace cadencer
