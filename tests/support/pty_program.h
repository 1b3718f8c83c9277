// A terminal for tests: libvterm as the screen, and a program run inside a
// pseudo-terminal whose output it shows.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace cadencer::testing {

// What a terminal showed at one moment: its rows as text and its cursor.
struct ScreenSnapshot {
    std::vector<std::string> rows;  // UTF-8, as VirtualTerminal::rowText
    int cursorRow = 1;
    int cursorColumn = 1;
    std::string rowText(int row) const { return rows.at(static_cast<std::size_t>(row - 1)); }
    std::string screenText() const;
};

class VirtualTerminal {
public:
    VirtualTerminal(int rows, int columns);
    ~VirtualTerminal();
    VirtualTerminal(const VirtualTerminal&) = delete;
    VirtualTerminal& operator=(const VirtualTerminal&) = delete;

    void feed(std::string_view bytes);
    // A new size, as a resized window has.
    void resize(int rows, int columns);
    // Where the terminal's answers to queries go; by default nowhere.
    void onReply(std::function<void(std::string_view)> reply) { reply_ = std::move(reply); }
    // Answers the kitty keyboard protocol's query and keeps its stack of
    // pushed flags, as kitty does; by default the terminal knows nothing of it.
    void speakKittyKeyboard() { kittyKeyboard_ = true; }
    // The pushed flags, oldest first.
    const std::vector<int>& keyboardFlags() const { return keyboardFlags_; }
    // Sends `bytes` as the terminal reads the next pop of the flags, before
    // whatever the program wrote after it: keys that kitty reported before
    // the pop reached it (a key let go, in the protocol's form).
    void sendBeforeNextPop(std::string bytes) { sentBeforePop_ = std::move(bytes); }
    // What the terminal sends for a paste of `text`: the text between
    // ESC [200~ and ESC [201~ while the program has bracketed paste on.
    std::string pasteBytes(std::string_view text) const;

    std::string rowText(int row) const;  // UTF-8, every column; a wide character once, marks after their base
    // The characters of one cell as UTF-8; empty for the right half of a wide one.
    std::string cellText(int row, int column) const;
    // Foreground and background as PC colour numbers, as shown (reverse
    // video swaps them); the defaults are 7 and 0.
    std::pair<int, int> colorsAt(int row, int column) const;
    bool blinkAt(int row, int column) const;
    bool underlineAt(int row, int column) const;
    int cursorRow() const;
    int cursorColumn() const;
    bool cursorVisible() const { return cursorVisible_; }
    std::string screenText() const;  // all rows, one per line, for failure messages
    // The screen as it stood before it was last cleared whole (ED 2): at
    // the end of a run, its last screen, which the end clears away.
    const ScreenSnapshot& beforeLastClear() const { return beforeLastClear_; }

private:
    static int setTermProperty(int property, void* value, void* user);
    void notePops(std::string_view bytes);
    static int unrecognisedSequence(const char* leader, const long arguments[], int count, char command, void* user);
    static void output(const char* bytes, std::size_t length, void* user);

    VTerm* vterm_;
    VTermScreen* screen_;
    int rows_;
    int columns_;
    bool cursorVisible_ = true;
    bool kittyKeyboard_ = false;
    std::vector<int> keyboardFlags_;
    std::string popCarry_;
    std::string sentBeforePop_;
    std::string clearCarry_;  // the start of a clear sequence that a feed ended in
    ScreenSnapshot beforeLastClear_;
    std::function<void(std::string_view)> reply_;
    mutable std::string* pasted_ = nullptr;  // where pasteBytes collects what the terminal sends
};

// Runs a program with its standard input, output and error on a new
// pseudo-terminal, shown in a VirtualTerminal.
class PtyProgram {
public:
    struct Options {
        std::vector<std::string> arguments;  // the program first
        std::string directory = ".";
        std::vector<std::string> environment;  // NAME=value, added to ours
        int rows = 25;
        int columns = 80;
        // The terminal speaks the kitty keyboard protocol.
        bool kittyKeyboard = false;
        // False: what the program writes is counted but not shown, as on a
        // terminal that costs nothing (for measuring the program alone).
        bool showOutput = true;
    };
    explicit PtyProgram(const Options& options);
    ~PtyProgram();
    PtyProgram(const PtyProgram&) = delete;
    PtyProgram& operator=(const PtyProgram&) = delete;

    void type(std::string_view bytes);
    // Pastes `text` as the terminal would.
    void paste(std::string_view text) { type(terminal_.pasteBytes(text)); }
    // Pumps output until the condition holds; false on timeout.
    bool waitUntil(const std::function<bool(const VirtualTerminal&)>& condition, std::chrono::milliseconds timeout);
    bool waitForText(const std::string& text, std::chrono::milliseconds timeout);
    // Pumps output until the program ends; its exit status, or -1 on timeout.
    int waitForExit(std::chrono::milliseconds timeout);
    // Types the keys again and again until the program ends, for a wait that
    // throws away what is typed in its first moment; as waitForExit.
    int typeUntilExit(std::string_view keys, std::chrono::milliseconds timeout);
    void signal(int number);
    // Gives the pseudo-terminal a new size, as a resized window does.
    void resize(int rows, int columns);
    // Draws on the test's terminal itself, as something other than the
    // program would; only the program drawing again brings back what it hid.
    void drawOver(std::string_view bytes) { terminal_.feed(bytes); }
    pid_t pid() const { return child_; }

    const VirtualTerminal& terminal() const { return terminal_; }
    // As VirtualTerminal::sendBeforeNextPop.
    void sendBeforeNextPop(std::string bytes) { terminal_.sendBeforeNextPop(std::move(bytes)); }
    // `stty -a` of the pseudo-terminal before the program started and now.
    const std::string& modesBefore() const { return modesBefore_; }
    std::string modesNow() const;
    unsigned long long bytesReceived() const { return received_; }
    // The program's processor time, once it has ended, with that of the
    // children it waited for; and its own alone.
    double cpuSeconds() const;
    double ownCpuSeconds() const { return ownCpuSeconds_; }
    // Its peak resident memory so far, while it runs (VmHWM: the figure
    // of its own image, not of the process it was forked from).
    long peakKilobytes() const;

private:
    bool pump(std::chrono::milliseconds wait);
    double ownCpuSecondsNow() const;

    VirtualTerminal terminal_;
    bool showOutput_;
    int master_ = -1;
    int slave_ = -1;
    std::string slaveName_;
    pid_t child_ = -1;
    int status_ = -1;
    std::string modesBefore_;
    unsigned long long received_ = 0;
    rusage usage_{};
    double ownCpuSeconds_ = -1;
};

// The built cadencer program, from the environment the test runner sets.
std::string cadencerBinary();
// The built listedit program, beside cadencer.
std::string listeditBinary();

}  // namespace cadencer::testing
