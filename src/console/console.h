// The console: screen, keyboard, clock and command interpreter operations
// that the rest of the program calls, on top of one Host.
//
// Key presses are recorded as they arrive and acted upon only inside a wait
// or at the step boundary, pollEvents. Every operation here passes the step
// boundary before it does its own work.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/command_end.h"
#include "console/command_line.h"
#include "console/esc_trap.h"
#include "console/glyphs.h"
#include "console/host.h"
#include "console/screen.h"
#include "files/file_calls.h"

namespace cadencer {

// What the console saw of a command line that started the interpreter.
struct CommandReport {
    std::string commandLine;
    WallClock started;
    Instant took{0};
    CommandEnd end;
    // The last rows of its output as the screen showed them when it ended,
    // in the screen's character set.
    std::vector<std::string> outputRows;
};

// Rows of a command's output that a report keeps.
constexpr std::size_t reportedOutputRows = 20;

// Ticks of the PC's 18.2 Hz clock that sleepSeconds(n) lasts; 0 for a wait
// that only a key press ends.
long waitTicks(long seconds);

class Console {
public:
    // `files` serve the lines that write a file ("cd > temp.dat").
    Console(Host& host, FileCalls& files);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    void clearScreen();
    void locate(int row, int column);
    void locate(int row, int column, int cursorVisible);
    void setColor(int foreground, int background);
    void printText(std::string_view text, LineBreak lineBreak);
    void printNumber(float value, LineBreak lineBreak);

    void sleepSeconds(long seconds);
    // Gives the processor back for the span; a key press cuts it short.
    void yieldSeconds(float seconds);
    float timerSeconds();
    std::string systemDate();
    // The date and time, for records; no step boundary is passed.
    WallClock wallClock() { return host_.wallClock(); }

    void clearKeyboardFlags();
    void defineEscTrap(std::function<void()> handler);
    void armEscTrap();
    void disarmEscTrap();
    // While the error handler runs the trap is not delivered.
    void suppressEscTrap() { trapSuppressed_ = true; }

    // False when a change of directory found none to enter.
    bool runCommand(const std::string& commandLine, LineKind kind = LineKind::Command);
    // The report on the last checklist command that started the interpreter,
    // taken out; none when no such command ran since the last one taken.
    std::optional<CommandReport> takeCommandReport() { return std::exchange(commandReport_, std::nullopt); }
    // Why the file of the last "cd >" line was not written, when it was not.
    const std::optional<RunError>& lineNotWritten() const { return lineNotWritten_; }
    // The current directory as the system writes it; empty when it cannot be told.
    std::string currentDirectory() { return host_.currentDirectory(); }
    // A line for standard error once the terminal has been given back.
    void reportAfterEnd(const std::string& line) { host_.reportAfterEnd(line); }

    void pollEvents();

    // Waits for the next key press that would go into the type-ahead and
    // takes it out: the bytes the terminal sent for it. Break, Pause and
    // termination act as at any step boundary.
    std::string takeKey();
    // The type-ahead keeps 15 keys, as the PC's keyboard buffer; a program
    // that takes every key itself keeps more, so a burst is not cut short.
    void setTypeAheadCapacity(std::size_t keys) { typeAheadCapacity_ = keys; }

    // Holds the Esc trap, Break, Pause and termination back while it lives,
    // so that a file being rewritten is never left half written. What was
    // pressed meanwhile is acted upon at the first step boundary after it.
    class InterruptHold {
    public:
        explicit InterruptHold(Console& console) : console_(console) { ++console_.holdDepth_; }
        ~InterruptHold() { --console_.holdDepth_; }
        InterruptHold(const InterruptHold&) = delete;
        InterruptHold& operator=(const InterruptHold&) = delete;

    private:
        Console& console_;
    };

    // Shows the model as it stands, for the end of the run.
    void presentScreen() { present(); }

    const Screen& screen() const { return screen_; }
    // How the texts printed here are measured: the host's character set.
    CharacterSet characterSet() const { return encoding_.characterSet(); }
    const TypeAhead& typeAhead() const { return typeAhead_; }
    EscTrapState escTrapState() const { return trap_.state(); }

private:
    enum class Taken { Press, NotAPress };
    Taken record(const KeyEvent& event);
    void noteShiftAndLockState(const KeyEvent& event);
    void drainArrivedKeys();
    void actOnRequests();
    void draw(std::string_view text, LineBreak lineBreak);
    void present();
    void holdForPause();
    [[noreturn]] void endOnBreak();
    void togglePrinter();
    // Waits until the deadline; a key press ends it early when asked.
    enum class EndOnKey { Yes, No };
    void waitUntil(Instant deadline, EndOnKey endOnKey);

    Host& host_;
    FileCalls& files_;
    TextEncoding encoding_;  // how printed bytes become characters
    Screen screen_;
    TypeAhead typeAhead_;
    std::size_t typeAheadCapacity_ = 15;
    EscTrap trap_;
    bool numLock_ = false;
    bool capsLock_ = false;
    bool scrollLock_ = false;
    bool insert_ = false;
    bool breakRequest_ = false;
    bool pauseRequest_ = false;
    bool printerRequest_ = false;
    bool terminateRequest_ = false;
    bool printerOn_ = false;
    bool trapSuppressed_ = false;
    bool ending_ = false;
    int holdDepth_ = 0;
    std::optional<CommandReport> commandReport_;
    std::optional<RunError> lineNotWritten_;
};

}  // namespace cadencer
