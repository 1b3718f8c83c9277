// The wait for a command is a state machine (Phase): running, its output
// closed, its interpreter exited, or the run ending. Each wake-up from ppoll
// moves it on; output goes to the emulator, keys to the command.
#include "terminal/child_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <optional>

#include "console/glyphs.h"
#include "terminal/child_emulator.h"
#include "terminal/child_process.h"
#include "terminal/screen_renderer.h"

namespace cadencer {
namespace {

// Output after this long without a frame is shown at once...
constexpr auto showInterval = std::chrono::milliseconds(20);
// ...output that keeps coming at most this often: a frame's write to the
// terminal wakes the terminal's reader, which every 20 ms moves a job
// writing a flood into a slower way of sharing the processors with this
// program (measured: the job took twice as long in most runs)...
constexpr auto floodInterval = std::chrono::milliseconds(50);
// ...and once it pauses this long, at once: the last of it waits for no frame.
constexpr auto flowPause = std::chrono::milliseconds(2);
// The rest of a burst shown at once follows it when output pauses this long, or this long after it.
constexpr auto burstPause = std::chrono::microseconds(500);
constexpr auto burstLongest = std::chrono::milliseconds(1);
// One read, and what one wake-up reads at most.
constexpr std::size_t readSize = 16384;
constexpr std::size_t takeLongest = 262144;
// Without a descriptor for the interpreter's end, it is asked this often.
constexpr auto endPollInterval = std::chrono::milliseconds(50);
// After the interpreter's end, what is still coming is read until it pauses this long...
constexpr auto drainQuiet = std::chrono::milliseconds(50);
// ...or for this long at most.
constexpr auto drainLongest = std::chrono::milliseconds(500);
// A command that must end gets each of SIGHUP and SIGTERM this long before the next.
constexpr auto endGrace = std::chrono::milliseconds(1000);

using Clock = std::chrono::steady_clock;

// The time left to a deadline, for ppoll; none for the largest time point.
const timespec* timeLeft(Clock::time_point deadline, timespec& left) {
    if (deadline == Clock::time_point::max()) return nullptr;
    const auto nanoseconds = std::clamp<long long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now()).count(), 0, 1'000'000'000'000);
    left.tv_sec = static_cast<time_t>(nanoseconds / 1'000'000'000);
    left.tv_nsec = static_cast<long>(nanoseconds % 1'000'000'000);
    return &left;
}

enum class Read { Data, Nothing, Closed };

// Reads what is there from a descriptor that poll reported.
Read readFrom(int fd, char* buffer, std::size_t size, ssize_t& got) {
    got = ::read(fd, buffer, size);
    if (got > 0) return Read::Data;
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return Read::Nothing;
    return Read::Closed;  // end of file, or EIO once every holder of the other side is gone
}

// When the model is shown next while output comes. Output after a quiet
// spell (no frame for showInterval), or the first output after a key was
// relayed (the key's echo, or what the command answers it with), is shown
// at once, and the rest of its burst as soon as that pauses; output that
// keeps coming is shown at most once every floodInterval, and as soon as it
// pauses for flowPause.
class FramePacing {
public:
    FramePacing() : lastShown_(Clock::now() - showInterval) {}
    void outputCame(Clock::time_point now) {
        if (!unshown_) {
            unshown_ = true;
            firstUnshown_ = now;
        }
        lastOutput_ = now;
    }
    void keysRelayed() { answerAwaited_ = true; }
    void shown(Clock::time_point now) {
        burstTail_ = unshown_ && (afterQuiet() || answerAwaited_);
        if (unshown_) answerAwaited_ = false;
        lastShown_ = now;
        unshown_ = false;
    }
    Clock::time_point due() const {
        if (!unshown_) return Clock::time_point::max();
        if (afterQuiet() || answerAwaited_) return firstUnshown_;
        if (burstTail_) return std::min(lastOutput_ + burstPause, lastShown_ + burstLongest);
        return std::min(lastShown_ + floodInterval, lastOutput_ + flowPause);
    }

private:
    bool afterQuiet() const { return firstUnshown_ - lastShown_ >= showInterval; }

    bool unshown_ = false;
    bool answerAwaited_ = false;  // keys went to the command and nothing came since
    bool burstTail_ = false;  // the last frame was shown at once, so the rest of its burst may follow it soon
    Clock::time_point lastShown_;
    Clock::time_point firstUnshown_;
    Clock::time_point lastOutput_;
};

// Where the wait for a command stands.
enum class Phase {
    Running,       // the command runs and its terminal is watched
    OutputClosed,  // no one holds the command's terminal any more, but the interpreter runs on
    Exited,        // the interpreter has ended
    Ending,        // the run must end, and the command with it
};

// How the interpreter ended, from its wait status.
CommandEnd endOf(ChildProcess& child) {
    const std::optional<int> status = child.interpreterStatus();
    if (status && WIFSIGNALED(*status)) return CommandEnd{CommandEnd::Way::Killed, WTERMSIG(*status)};
    if (status && WIFEXITED(*status)) return CommandEnd{CommandEnd::Way::Exited, WEXITSTATUS(*status)};
    return CommandEnd{CommandEnd::Way::Untold};
}

}  // namespace

InterpreterRun runOnChildTerminal(const std::string& program, const std::string& commandLine, Screen& screen,
                                  const TypeAhead& typeAhead, const ChildSession& session) {
    ChildLaunch launch{program, commandLine, session.directory, {}};
    for (const std::string& key : typeAhead) launch.typeAhead += key;
    ChildProcess child;
    if (const int failure = child.start(launch, screenRows, screenColumns); failure != 0)
        return InterpreterRun{failure, {}, ChildProcess::startFailureText()};
    const int output = child.master();
    // Each wake-up reads until the terminal has nothing more. A key or reply
    // that finds the command's input full is dropped, as a full terminal does.
    ::fcntl(output, F_SETFL, ::fcntl(output, F_GETFL) | O_NONBLOCK);

    ChildEmulator emulator(output, session.encoding);
    emulator.load(screen);

    FramePacing frames;
    auto showNow = [&] {
        emulator.copyInto(screen);
        if (session.show) session.show(screen);
        frames.shown(Clock::now());
    };
    char buffer[readSize];
    // Takes what the command wrote until the terminal has no more, or a
    // bound, so that keys and frames still get their turn in a flood. False
    // once no one holds the terminal.
    auto takeOutput = [&] {
        bool came = false;
        bool open = true;
        for (std::size_t taken = 0; open && taken < takeLongest;) {
            ssize_t got = 0;
            const Read read = readFrom(output, buffer, sizeof buffer, got);
            if (read == Read::Data) {
                emulator.feed(std::string_view(buffer, static_cast<std::size_t>(got)));
                taken += static_cast<std::size_t>(got);
                came = true;
            } else {
                open = read != Read::Closed;
                if (read == Read::Nothing) break;
            }
        }
        if (came) frames.outputCame(Clock::now());
        return open;
    };
    // The one place that learns of the interpreter's end: when its
    // descriptor says so, or without one, every endPollInterval.
    auto nextEndCheck = Clock::now() + endPollInterval;
    auto interpreterEnded = [&](short endedEvents) {
        if (child.endedFd() >= 0) return (endedEvents & POLLIN) != 0 && child.hasEnded();
        if (Clock::now() < nextEndCheck) return false;
        nextEndCheck = Clock::now() + endPollInterval;
        return child.hasEnded();
    };

    Phase phase = Phase::Running;
    CommandEnd::Cause endedBy = CommandEnd::Cause::Terminate;  // why the run must end, when it must
    while (phase == Phase::Running || phase == Phase::OutputClosed) {
        Clock::time_point deadline = frames.due();
        if (child.endedFd() < 0) deadline = std::min(deadline, nextEndCheck);
        std::array<pollfd, 4> fds{{{phase == Phase::Running ? output : -1, POLLIN, 0},
                                   {session.keyboardFd, POLLIN, 0},
                                   {session.wakeFd, POLLIN, 0},
                                   {child.endedFd(), POLLIN, 0}}};
        timespec left{};
        if (::ppoll(fds.data(), fds.size(), timeLeft(deadline, left), nullptr) < 0 && errno != EINTR) {
            phase = Phase::Ending;
            break;
        }
        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) && !takeOutput()) phase = Phase::OutputClosed;
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t got = 0;
            switch (readFrom(session.keyboardFd, buffer, sizeof buffer, got)) {
            case Read::Data:
                emulator.relayKeys(std::string_view(buffer, static_cast<std::size_t>(got)));
                frames.keysRelayed();
                break;
            case Read::Nothing: break;
            case Read::Closed:  // our own terminal is gone: as for a hang-up
                phase = Phase::Ending;
                endedBy = CommandEnd::Cause::TerminalLost;
                break;
            }
        }
        if (fds[2].revents & POLLIN) {
            switch (session.onWake ? session.onWake() : ChildSession::Wake::Nothing) {
            case ChildSession::Wake::Nothing: break;
            case ChildSession::Wake::Redraw: showNow(); break;
            case ChildSession::Wake::End: phase = Phase::Ending; break;
            }
        }
        if (Clock::now() >= frames.due()) showNow();
        if (phase != Phase::Ending && interpreterEnded(fds[3].revents)) phase = Phase::Exited;
    }
    if (phase == Phase::Ending) child.end(endGrace);

    // What the interpreter wrote just before it ended; once every holder of
    // the other side is gone, the read fails instead of waiting.
    const auto drainEnd = Clock::now() + drainLongest;
    while (takeOutput() && Clock::now() < drainEnd) {
        pollfd more{output, POLLIN, 0};
        timespec left{};
        if (::ppoll(&more, 1, timeLeft(std::min(drainEnd, Clock::now() + drainQuiet), left), nullptr) == 0) break;
    }
    showNow();
    return InterpreterRun{0, phase == Phase::Ending ? CommandEnd{CommandEnd::Way::RunEnded, 0, endedBy} : endOf(child), {}};
}

}  // namespace cadencer
