// One command on a pseudo-terminal of its own. A small starter process owns
// the terminal's session and waits; the interpreter runs in a process group
// of its own in the foreground. So when the interpreter ends, what it left
// in the background gets no hang-up from the session's end, and a process
// that detached (nohup, setsid) lives on, as after a closed terminal window.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

namespace cadencer {

// What a command is started with: `program -c commandLine` in `directory`
// (the current one when empty), its input holding `typeAhead` at the start.
struct ChildLaunch {
    std::string program;
    std::string commandLine;
    std::string directory;
    std::string typeAhead;
};

class ChildProcess {
public:
    ChildProcess() = default;
    // Ends what still runs and closes the terminal.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts the command on a terminal of rows x columns, its type-ahead
    // received without echo. Returns 0, or the error number of the failure
    // to start it (7 when the system lacks memory or processes for it).
    int start(const ChildLaunch& launch, int rows, int columns);
    // The system's words for why the last start failed ("No such file or directory").
    static std::string startFailureText();

    // The terminal's master side: the command's output, and its keyboard.
    int master() const { return master_; }
    // Readable once the command has ended; -1 where the system has no such
    // descriptor, and then hasEnded must be asked from time to time.
    int endedFd() const { return pidFd_; }
    // Whether the command has ended (its interpreter and the starter).
    bool hasEnded();
    // Once it has ended, the interpreter's wait status; none when it was
    // never told (the starter was killed).
    std::optional<int> interpreterStatus();
    // Ends the command: its process group gets SIGHUP, then SIGTERM and at
    // last SIGKILL, each after `grace` without an end. Returns once it ended.
    void end(std::chrono::milliseconds grace);

private:
    bool waitForEnd(std::chrono::milliseconds timeout);
    void signalGroup(int signal) const;

    int master_ = -1;
    int pidFd_ = -1;
    int statusFd_ = -1;  // the starter's report of how the interpreter ended
    std::optional<int> status_;
    pid_t starter_ = -1;
    pid_t group_ = -1;  // the interpreter's process group
    bool ended_ = true;
};

}  // namespace cadencer
