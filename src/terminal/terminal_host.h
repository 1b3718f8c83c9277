// The host on a Linux terminal: raw keyboard input, the screen model drawn
// with ANSI sequences, signals, the interpreter on a pseudo-terminal, and
// the print spooler as printer. The terminal is given back as it was found
// on every way out.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/host.h"
#include "terminal/key_decoder.h"
#include "terminal/screen_renderer.h"
#include "terminal/signals.h"

namespace cadencer {

// Why a terminal cannot be used, said before anything of it was changed.
class TerminalRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whether the descriptor is a terminal, asked again where a signal cut the
// question short.
bool isTerminal(int fd);

class TerminalHost final : public Host {
public:
    // How a paste arrives: as the keys typed (what a command run in the
    // terminal expects), or between the marks ESC [200~ and ESC [201~ of a
    // bracketed paste, for a program that tells a paste from typing.
    enum class Paste { AsTyped, Bracketed };
    // What the end leaves on a terminal without an alternate screen: the
    // last screen as drawn, with the cursor under it (Cadencer's own run,
    // whose last words stay in view), or the screen erased (an editor).
    enum class AtEnd { KeepScreen, Erase };
    // What a window too small for the screen does with the keys: a run keeps
    // them for when it goes on, and Esc ends it; an editor drops them (the
    // screen they would act on is not in view), and Esc is a Break, after
    // which the program asks what it asks before it leaves.
    enum class WhileTooSmall { KeysWait, KeysDropped };
    // Standard input and output must be the terminal: TerminalRefused where
    // its modes cannot be read or set. `name` is the program's, as the
    // message for a small window names it.
    explicit TerminalHost(Paste paste = Paste::AsTyped, AtEnd atEnd = AtEnd::KeepScreen, std::string name = "Cadencer",
                          WhileTooSmall whileTooSmall = WhileTooSmall::KeysWait);
    ~TerminalHost() override;
    TerminalHost(const TerminalHost&) = delete;
    TerminalHost& operator=(const TerminalHost&) = delete;

    WallClock wallClock() override;
    Instant monotonicNow() override;
    std::optional<KeyEvent> nextKey(Instant deadline) override;
    void present(const Screen& screen) override;
    std::string currentDirectory() override;
    bool changeDirectory(const std::string& path) override;
    bool selectDrive(char) override { return true; }  // one file tree: nothing to select
    InterpreterRun startInterpreter(const std::string& commandLine, Screen& screen, const TypeAhead& keys) override;
    bool startPrinter() override;
    void printerWrite(std::string_view bytes) override;
    void stopPrinter() override;
    // The character set of the locale the program was started in.
    TextEncoding textEncoding() override { return encoding_; }
    // Written on standard error once the terminal is given back.
    void reportAfterEnd(const std::string& line) override { afterEnd_ += line + "\n"; }

private:
    void send(std::string_view bytes);
    // Pushes the kitty keyboard flags, on a terminal that speaks the
    // protocol, or pops them; either only once.
    enum class Flags { Pushed, Popped };
    void setKeyboardFlags(Flags flags);
    void readTerminalSize();
    bool hasRoom() const;
    void waitForRoom();
    bool passesWhileHidden(KeyEvent& event);
    // Says for a moment on the bottom row that nothing is printed; once a printer's echo.
    void notePrinterFailure();
    bool readKeyboard();
    void takeSignals(const Screen* screen);
    // The screen drawn again whole at the next present, and now where one was.
    void redrawAll(const Screen* screen);
    // Gives the terminal back to the shell, stops, and takes it again when continued.
    void stopForShell();
    // Once the keyboard flags are popped: what comes until the terminal's
    // answer to a query sent after them, but the protocol's reports, goes
    // into `keys`.
    void awaitLegacyKeys(TypeAhead& keys);
    void noteRowBelow(const Screen& screen);

    TextEncoding encoding_;
    Paste paste_;
    bool keepsScreen_;
    std::string name_;
    WhileTooSmall whileTooSmall_;
    bool speaksKittyKeyboard_ = false;
    termios original_{};
    termios raw_{};
    std::optional<SignalHandlers> signals_;
    KeyDecoder decoder_;
    std::deque<KeyEvent> events_;
    Instant lastBytes_{};
    Instant lastLook_{};
    ScreenRenderer renderer_;
    const Screen* lastScreen_ = nullptr;
    unsigned long lastVersion_ = 0;
    bool presented_ = false;
    bool redraw_ = false;  // the terminal was resized: draw everything at the next present
    int rows_ = screenRows;
    int columns_ = screenColumns;
    bool tooSmallShown_ = false;   // the message for the terminal's size stands on it
    bool waitingForRoom_ = false;
    bool endRequested_ = false;    // Esc while the terminal was too small: the run is ending
    bool breakGiven_ = false;      // Esc while too small was passed on as a Break; until there is room
    bool inCommand_ = false;
    Instant noteUntil_{};          // the printer's note shows until then; zero when none
    bool noteShown_ = false;
    bool printerFailed_ = false;
    int printerFd_ = -1;
    pid_t printer_ = -1;
    std::string afterEnd_;
};

}  // namespace cadencer
