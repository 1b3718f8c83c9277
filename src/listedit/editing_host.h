// The host as the editor sees it: Ctrl+C and Ctrl+S are keys of the editor
// (leave, save) rather than the console's Break and Pause.
#pragma once

#include "console/host.h"

namespace cadencer {

// Wraps another host for the editor and passes its calls straight on, except that nextKey rewrites
// two console keys as plain control bytes. decodeEditKey then reads those bytes as Interrupt and
// F2, the keys to leave and to save. The wrapped host is held by reference and must outlive this
// object.
class EditingHost final : public Host {
public:
    explicit EditingHost(Host& host) : host_(host) {}

    std::optional<KeyEvent> nextKey(Instant deadline) override {
        std::optional<KeyEvent> event = host_.nextKey(deadline);
        // No event, or the release of a key, goes through untouched; only presses are rewritten.
        if (!event || event->released) return event;
        // Ctrl together with Alt is left alone. The NumLock case also checks for the byte 0x13, so
        // a Pause that came without it stays a Pause.
        const bool ctrl = event->held.ctrl && !event->held.alt;
        // Break (Ctrl+C, Ctrl+Break) asks to leave; the Pause that Ctrl+S is saves.
        if (ctrl && event->key == Key::ScrollLock) *event = ordinary("\x03");
        else if (ctrl && event->key == Key::NumLock && event->bytes == "\x13") *event = ordinary("\x13");
        return event;
    }

    WallClock wallClock() override { return host_.wallClock(); }
    Instant monotonicNow() override { return host_.monotonicNow(); }
    void present(const Screen& screen) override { host_.present(screen); }
    std::string currentDirectory() override { return host_.currentDirectory(); }
    bool changeDirectory(const std::string& path) override { return host_.changeDirectory(path); }
    bool selectDrive(char letter) override { return host_.selectDrive(letter); }
    InterpreterRun startInterpreter(const std::string& line, Screen& screen, const TypeAhead& keys) override {
        return host_.startInterpreter(line, screen, keys);
    }
    void commandLineGiven(const std::string& line) override { host_.commandLineGiven(line); }
    void giveKeyboardBack(const TypeAhead& typeAhead) override { host_.giveKeyboardBack(typeAhead); }
    void reportAfterEnd(const std::string& line) override { host_.reportAfterEnd(line); }
    TextEncoding textEncoding() override { return host_.textEncoding(); }
    bool startPrinter() override { return host_.startPrinter(); }
    void printerWrite(std::string_view bytes) override { host_.printerWrite(bytes); }
    void stopPrinter() override { host_.stopPrinter(); }

private:
    // Starts from a fresh event, so the original key and held modifiers are dropped and only the
    // byte remains to act on.
    static KeyEvent ordinary(const char* bytes) {
        KeyEvent event;
        event.bytes = bytes;
        return event;
    }
    Host& host_;
};

}  // namespace cadencer
