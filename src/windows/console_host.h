// The host on a Windows console: the screen model in the console's own
// screen buffer at 80x25, key events read from its input buffer, Ctrl+C and
// Ctrl+Break through the console's control handler, cmd.exe on the same
// console, and the PRN device as printer. The user's buffer size, window,
// modes and cursor are given back on every way out.
#pragma once

#include <windows.h>

#include <array>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "console/host.h"
#include "windows/cell_attributes.h"
#include "windows/key_arrivals.h"
#include "windows/key_translation.h"
#include "windows/type_ahead_records.h"

namespace cadencer {

// Whether a standard handle (STD_INPUT_HANDLE, STD_OUTPUT_HANDLE) is the console.
bool isConsole(DWORD standardHandle);

// Said under the lines after the end where the console closes with the program.
inline constexpr const char* closePrompt = "Press any key to close this window";

class ConsoleHost final : public Host {
public:
    // Standard input and output must be the console.
    ConsoleHost();
    ~ConsoleHost() override;
    ConsoleHost(const ConsoleHost&) = delete;
    ConsoleHost& operator=(const ConsoleHost&) = delete;

    WallClock wallClock() override;
    Instant monotonicNow() override;
    std::optional<KeyEvent> nextKey(Instant deadline) override;
    void present(const Screen& screen) override;
    std::string currentDirectory() override;
    bool changeDirectory(const std::string& path) override;
    bool selectDrive(char letter) override;
    InterpreterRun startInterpreter(const std::string& commandLine, Screen& screen, const TypeAhead& keys) override;
    // Written to standard error once the console is given back, as wide
    // characters to a console; where the console closes with the program,
    // a key is waited for under them.
    void reportAfterEnd(const std::string& line) override { linesAfterEnd_.push_back(line); }
    bool startPrinter() override;
    void printerWrite(std::string_view bytes) override;
    void stopPrinter() override;
    void giveKeyboardBack(const TypeAhead& typeAhead) override;

private:
    void takeRequests();
    bool lookAtInput(bool waiting);
    void takeRestOfInput(std::vector<INPUT_RECORD>& records);
    void leaveOnlyTypeAhead(const TypeAhead& typeAhead);
    void takeBackScreen(Screen& screen);
    void useOwnModes();
    void makeScreen80By25();
    void showCursor(const Screen& screen);
    void clearOutsideScreen();
    void saveUserText();
    void restoreUserText();
    static bool consoleIsOwn();
    void waitForKeyUnderTheWords();

    HANDLE input_;
    HANDLE output_;
    DWORD userInputMode_ = 0;
    DWORD userOutputMode_ = 0;
    CONSOLE_SCREEN_BUFFER_INFO userBuffer_{};
    CONSOLE_CURSOR_INFO userCursor_{};
    bool haveUserBuffer_ = false;
    // The text the console held at the start, rows from userTextTop_ on,
    // written back at the end.
    std::vector<CHAR_INFO> userText_;
    SHORT userTextTop_ = 0;

    KeyTranslator translator_;
    std::deque<KeyEvent> events_;
    // The records taken out of the input buffer, and what was reported of
    // each: they go back in, as far as they are keys typed ahead, before a
    // command starts and at the end, so that the next program reads them.
    std::vector<INPUT_RECORD> taken_;
    std::vector<SeenRecord> seen_;
    // Read from the input buffer but not looked at yet: the later presses of a burst.
    KeyArrivals arrivals_;

    // Where the model's row 1, column 1 stands in the screen buffer.
    COORD origin_{0, 0};
    std::array<ConsoleCell, screenRows * screenColumns> shown_{};
    bool shownValid_ = false;
    // Set at the start and after each command: the next screen drawn blanks
    // the window around it first.
    bool clearOutside_ = true;
    const Screen* lastScreen_ = nullptr;
    unsigned long lastVersion_ = 0;
    int shownCursorRow_ = 0;
    int shownCursorColumn_ = 0;
    int shownCursorVisible_ = -1;

    HANDLE printer_ = INVALID_HANDLE_VALUE;
    LPTOP_LEVEL_EXCEPTION_FILTER previousCrashFilter_ = nullptr;
    std::vector<std::string> linesAfterEnd_;
};

}  // namespace cadencer
