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

#include "console/host.h"
#include "terminal/key_decoder.h"
#include "terminal/screen_renderer.h"

namespace cadencer {

class TerminalHost final : public Host {
public:
    // Standard input and output must be the terminal.
    TerminalHost();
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
    int startInterpreter(const std::string& commandLine, Screen& screen, const TypeAhead& keys) override;
    bool startPrinter() override;
    void printerWrite(std::string_view bytes) override;
    void stopPrinter() override;

    // The bytes written to the terminal so far.
    unsigned long long bytesWritten() const { return bytesWritten_; }

private:
    void send(std::string_view bytes);
    void readTerminalSize();
    bool readKeyboard();
    void takeSignals(const Screen* screen);

    termios original_{};
    KeyDecoder decoder_;
    std::deque<KeyEvent> events_;
    Instant lastBytes_{};
    Instant lastLook_{};
    ScreenRenderer renderer_;
    const Screen* lastScreen_ = nullptr;
    unsigned long lastVersion_ = 0;
    bool presented_ = false;
    bool redraw_ = false;  // the terminal was resized: draw everything at the next present
    stack_t originalStack_{};
    unsigned long long bytesWritten_ = 0;
    int printerFd_ = -1;
    pid_t printer_ = -1;
};

}  // namespace cadencer
