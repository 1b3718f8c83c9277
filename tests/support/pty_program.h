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

class VirtualTerminal {
public:
    VirtualTerminal(int rows, int columns);
    ~VirtualTerminal();
    VirtualTerminal(const VirtualTerminal&) = delete;
    VirtualTerminal& operator=(const VirtualTerminal&) = delete;

    void feed(std::string_view bytes);
    // Where the terminal's answers to queries go; by default nowhere.
    void onReply(std::function<void(std::string_view)> reply) { reply_ = std::move(reply); }

    std::string rowText(int row) const;  // UTF-8, every column
    // Foreground and background as PC colour numbers; the defaults are 7 and 0.
    std::pair<int, int> colorsAt(int row, int column) const;
    bool blinkAt(int row, int column) const;
    int cursorRow() const;
    int cursorColumn() const;
    bool cursorVisible() const { return cursorVisible_; }
    std::string screenText() const;  // all rows, one per line, for failure messages

private:
    static int setTermProperty(int property, void* value, void* user);
    static void output(const char* bytes, std::size_t length, void* user);

    VTerm* vterm_;
    VTermScreen* screen_;
    int rows_;
    int columns_;
    bool cursorVisible_ = true;
    std::function<void(std::string_view)> reply_;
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
    };
    explicit PtyProgram(const Options& options);
    ~PtyProgram();
    PtyProgram(const PtyProgram&) = delete;
    PtyProgram& operator=(const PtyProgram&) = delete;

    void type(std::string_view bytes);
    // Pumps output until the condition holds; false on timeout.
    bool waitUntil(const std::function<bool(const VirtualTerminal&)>& condition, std::chrono::milliseconds timeout);
    bool waitForText(const std::string& text, std::chrono::milliseconds timeout);
    // Pumps output until the program ends; its exit status, or -1 on timeout.
    int waitForExit(std::chrono::milliseconds timeout);
    void signal(int number);
    // Gives the pseudo-terminal a new size, as a resized window does.
    void resize(int rows, int columns);
    // Draws on the test's terminal itself, as something other than the
    // program would; only the program drawing again brings back what it hid.
    void drawOver(std::string_view bytes) { terminal_.feed(bytes); }
    pid_t pid() const { return child_; }

    const VirtualTerminal& terminal() const { return terminal_; }
    // `stty -a` of the pseudo-terminal before the program started and now.
    const std::string& modesBefore() const { return modesBefore_; }
    std::string modesNow() const;
    unsigned long long bytesReceived() const { return received_; }
    // The program's processor time, once it has ended.
    double cpuSeconds() const;

private:
    bool pump(std::chrono::milliseconds wait);

    VirtualTerminal terminal_;
    int master_ = -1;
    int slave_ = -1;
    std::string slaveName_;
    pid_t child_ = -1;
    int status_ = -1;
    std::string modesBefore_;
    unsigned long long received_ = 0;
    rusage usage_{};
};

// Environment for a program whose clock libfaketime sets, such as
// "@1994-03-15 08:00:00 x10": that moment, going ten times as fast.
std::vector<std::string> fasterClock(const std::string& faketime);

// The built cadencer program, from the environment the test runner sets.
std::string cadencerBinary();

}  // namespace cadencer::testing
