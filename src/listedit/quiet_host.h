// A host with no screen and no keyboard, for the modes that only print:
// Cadencer's loader runs on a console over it.
#pragma once

#include "console/host.h"
#include "text/error_numbers.h"

namespace cadencer {

class QuietHost final : public Host {
public:
    // Texts are measured as the terminal's of `set` would show them.
    explicit QuietHost(CharacterSet set) {
        if (set == CharacterSet::SingleByte)
            for (std::size_t k = 0; k < encoding_.upperHalf.size(); ++k) encoding_.upperHalf[k] = static_cast<char32_t>(0x80 + k);
    }
    TextEncoding textEncoding() override { return encoding_; }
    WallClock wallClock() override { return WallClock{}; }
    Instant monotonicNow() override { return Instant{}; }
    std::optional<KeyEvent> nextKey(Instant) override { return std::nullopt; }
    void present(const Screen&) override {}
    std::string currentDirectory() override { return ""; }
    bool changeDirectory(const std::string&) override { return false; }
    bool selectDrive(char) override { return false; }
    InterpreterRun startInterpreter(const std::string&, Screen&, const TypeAhead&) override {
        return {illegalFunctionCall, {}, {}};
    }
    bool startPrinter() override { return false; }
    void printerWrite(std::string_view) override {}
    void stopPrinter() override {}

private:
    TextEncoding encoding_;
};

}  // namespace cadencer
