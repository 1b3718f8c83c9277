// Measures the built programs beside bare pseudo-terminal reading and their
// peers, in interleaved rounds, with the real clock; run by tools/bench.sh.
//   pty_bench [figure...]   output, output10, output:KIND:MB, latency, startup, memory, welcome, esc, wakeups
//                           (all but output10 and output:KIND:MB by default)
//   pty_bench generate KIND BYTES STAMP   the job the output figures time
// Every figure is the median of the rounds with its range. Output is timed
// from the job's first write to the last byte that reaches the bench's
// terminal; processor time comes from each process's schedstat.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/checklist_text.h"
#include "support/pty_program.h"
#include "support/temp_directory.h"

using namespace cadencer::testing;
using namespace std::chrono_literals;

namespace {

// BENCH_ROUNDS (3 to 51) asks for that many rounds of every figure, to
// settle a noisy one; by default the output and key figures, whose rounds
// spread widest on a shared machine, take 15, the others 5.
int roundsAsked(int otherwise) {
    const char* asked = std::getenv("BENCH_ROUNDS");
    const int given = asked != nullptr ? std::atoi(asked) : 0;
    return given >= 3 && given <= 51 ? given : otherwise;
}

int rounds = roundsAsked(5);

double monotonicSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double threadCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

std::string binary(const char* variable) {
    const char* path = std::getenv(variable);
    return path != nullptr ? path : "";
}

bool installed(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Time on a processor so far, in seconds, of one process (all its threads).
double processCpuSeconds(pid_t pid) {
    double total = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* directory = ::opendir(tasks.c_str());
    if (directory == nullptr) return 0;
    while (const dirent* entry = ::readdir(directory)) {
        if (entry->d_name[0] == '.') continue;
        FILE* stat = std::fopen((tasks + "/" + entry->d_name + "/schedstat").c_str(), "r");
        if (stat == nullptr) continue;
        unsigned long long nanoseconds = 0;
        if (std::fscanf(stat, "%llu", &nanoseconds) == 1) total += static_cast<double>(nanoseconds) / 1e9;
        std::fclose(stat);
    }
    ::closedir(directory);
    return total;
}

// The processes whose command line holds `token`: a peer's server and
// client, found by the socket or session name only this bench uses.
std::vector<pid_t> processesWith(const std::string& token) {
    std::vector<pid_t> found;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return found;
    while (const dirent* entry = ::readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0) continue;
        FILE* file = std::fopen(("/proc/" + std::string(entry->d_name) + "/cmdline").c_str(), "r");
        if (file == nullptr) continue;
        char text[4096];
        const std::size_t got = std::fread(text, 1, sizeof text, file);
        std::fclose(file);
        const std::string line(text, got);
        if (line.find(token) != std::string::npos) found.push_back(pid);
    }
    ::closedir(proc);
    return found;
}

double cpuOf(const std::vector<pid_t>& pids) {
    double total = 0;
    for (pid_t pid : pids) total += processCpuSeconds(pid);
    return total;
}

// A program on a pseudo-terminal of 25x80 that the bench reads as a
// terminal that costs nothing: what arrives is counted and timed, and shown
// on a test terminal only while `watch` is set.
class Terminal {
public:
    Terminal(const std::vector<std::string>& arguments, const std::string& directory,
             const std::vector<std::string>& environment = {})
        : screen_(25, 80) {
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) std::exit(3);
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
        int started[2];
        if (::pipe2(started, O_CLOEXEC) != 0) std::exit(3);
        screen_.onReply([this](std::string_view reply) { type(reply); });
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setsid();
            ::ioctl(slave_, TIOCSCTTY, 0);
            for (int fd = 0; fd < 3; ++fd) ::dup2(slave_, fd);
            ::close(master_);
            ::close(slave_);
            ::close(started[0]);
            if (::chdir(directory.c_str()) != 0) ::_exit(126);
            ::setenv("TERM", "xterm", 1);
            for (const std::string& variable : environment) ::putenv(const_cast<char*>(variable.c_str()));
            std::vector<char*> argv;
            for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            // The moment of exec, as the last thing before it.
            const double now = monotonicSeconds();
            if (::write(started[1], &now, sizeof now) != sizeof now) ::_exit(126);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(started[1]);
        if (::read(started[0], &execAt_, sizeof execAt_) != sizeof execAt_) execAt_ = monotonicSeconds();
        ::close(started[0]);
    }
    ~Terminal() {
        if (!ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(master_);
        ::close(slave_);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    pid_t pid() const { return pid_; }
    double execAt() const { return execAt_; }
    double firstByteAt() const { return firstByteAt_; }
    double lastByteAt() const { return lastByteAt_; }
    unsigned long long bytes() const { return bytes_; }
    const rusage& usage() const { return usage_; }
    bool ended() const { return ended_; }
    void watch(bool on) { watch_ = on; }
    void speakKittyKeyboard() { screen_.speakKittyKeyboard(); }
    bool shows(const std::string& text) const { return screen_.screenText().find(text) != std::string::npos; }
    const VirtualTerminal& screen() const { return screen_; }

    void type(std::string_view bytes) {
        if (::write(master_, bytes.data(), bytes.size()) < 0) return;
    }

    // Reads what comes for up to `wait` seconds (at once when something is
    // there), until the terminal has no more; false when nothing came.
    bool pump(double wait) {
        pollfd fd{master_, POLLIN, 0};
        const auto nanoseconds = static_cast<long long>(std::max(0.0, wait) * 1e9);
        const timespec timeout{static_cast<time_t>(nanoseconds / 1'000'000'000), static_cast<long>(nanoseconds % 1'000'000'000)};
        if (::ppoll(&fd, 1, &timeout, nullptr) <= 0) return false;
        bool came = false;
        for (;;) {
            const ssize_t got = ::read(master_, buffer_, sizeof buffer_);
            if (got < 0 && (errno == EAGAIN || errno == EINTR)) break;
            if (got <= 0) {
                closed_ = true;
                break;
            }
            lastByteAt_ = monotonicSeconds();
            if (bytes_ == 0) firstByteAt_ = lastByteAt_;
            bytes_ += static_cast<unsigned long long>(got);
            came = true;
            if (watch_) screen_.feed(std::string_view(buffer_, static_cast<std::size_t>(got)));
        }
        return came;
    }

    // Reads until the condition holds, for `timeout` seconds at most.
    bool until(const std::function<bool()>& condition, double timeout) {
        const double end = monotonicSeconds() + timeout;
        while (!condition()) {
            if (monotonicSeconds() >= end) return false;
            if (closed_) {
                if (reap(false)) return condition();
                ::poll(nullptr, 0, 5);
            } else {
                pump(0.01);
            }
        }
        return true;
    }
    // Reads until nothing has come for `quiet` seconds.
    void untilQuiet(double quiet, double timeout) {
        const double end = monotonicSeconds() + timeout;
        while (monotonicSeconds() < end && !closed_)
            if (!pump(quiet)) break;
    }

    // Whether it has ended, and its resource use (with that of its waited-for children) once it has.
    bool reap(bool block) {
        if (ended_) return true;
        int status = 0;
        if (::wait4(pid_, &status, block ? 0 : WNOHANG, &usage_) != pid_) return false;
        ended_ = true;
        return true;
    }
    bool waitForEnd(double timeout, const std::function<bool()>& meanwhile = {}) {
        const double end = monotonicSeconds() + timeout;
        while (!reap(false)) {
            if (monotonicSeconds() >= end) return false;
            if (meanwhile) meanwhile();
            if (closed_)
                ::poll(nullptr, 0, 5);
            else
                pump(0.02);
        }
        while (!closed_ && pump(0.02)) {
        }
        return true;
    }

private:
    VirtualTerminal screen_;
    int master_ = -1;
    int slave_ = -1;
    pid_t pid_ = -1;
    double execAt_ = 0;
    double firstByteAt_ = 0;
    double lastByteAt_ = 0;
    unsigned long long bytes_ = 0;
    bool watch_ = false;
    bool closed_ = false;
    bool ended_ = false;
    rusage usage_{};
    char buffer_[65536];
};

// What a side's median must come to: at most `most` times the other
// side's, or at most `most` itself where there is no other side.
struct Goal {
    std::string side;
    std::string against;
    double most;
};

// Samples of one figure for each side, in the order of the sides, and the
// goals it is held to; its value is their median, or another percentile.
struct Figure {
    std::string name;
    std::string unit;
    std::map<std::string, std::vector<double>> samples;
    std::vector<Goal> goals;
    double part = 0.5;
};

struct Summary {
    double median = -1;
    double low = -1;
    double high = -1;
};

// The median, or at another part the nearest-rank percentile, with the range.
Summary summarise(std::vector<double> values, double part = 0.5) {
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return v < 0; }), values.end());
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    double value = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    if (part != 0.5) {
        const auto rank = static_cast<std::size_t>(std::ceil(part * static_cast<double>(n)));
        value = values[std::min(n, std::max<std::size_t>(rank, 1)) - 1];
    }
    return {value, values.front(), values.back()};
}

std::string number(double value) {
    char text[32];
    if (value >= 1000)
        std::snprintf(text, sizeof text, "%.0f", value);
    else if (value >= 10)
        std::snprintf(text, sizeof text, "%.1f", value);
    else
        std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// Cadencer's sides: this build, and the earlier one.
bool isCadencer(const std::string& side) { return side == "Cadencer" || side == "before"; }
std::string cadencerOf(const std::string& side) { return binary(side == "before" ? "CADENCER_BEFORE" : "CADENCER_BINARY"); }

// A median with its range, as the percentages below and above it.
std::string cellOf(const Summary& s) {
    if (s.median < 0) return "-";
    if (s.median == 0) return "0";
    const int below = static_cast<int>((s.median - s.low) * 100 / s.median + 0.5);
    const int above = static_cast<int>((s.high - s.median) * 100 / s.median + 0.5);
    return number(s.median) + " -" + std::to_string(below) + "+" + std::to_string(above) + "%";
}

std::string padded(std::string text, std::size_t width) {
    text.resize(std::max(width, text.size() + 1), ' ');
    return text;
}

constexpr std::size_t nameWidth = 33;
constexpr std::size_t cellWidth = 15;

void header(const std::vector<std::string>& sides, const std::vector<std::pair<std::string, std::string>>& ratios) {
    std::string line = padded("", nameWidth);
    for (const std::string& side : sides) line += padded(side, cellWidth);
    for (const auto& [a, b] : ratios)
        if (std::ranges::count(sides, a) && std::ranges::count(sides, b)) line += a + "/" + b + "  ";
    std::printf("\n%s\n", line.c_str());
}

// One line of the table: each side's median with its range, and the ratios of medians asked for.
void report(const Figure& figure, const std::vector<std::string>& sides,
            const std::vector<std::pair<std::string, std::string>>& ratios) {
    std::string line = padded(figure.name + " (" + figure.unit + ")", nameWidth);
    std::map<std::string, Summary> summaries;
    for (const std::string& side : sides) {
        const auto found = figure.samples.find(side);
        summaries[side] = found == figure.samples.end() ? Summary{} : summarise(found->second, figure.part);
        line += padded(cellOf(summaries[side]), cellWidth);
    }
    for (const auto& [a, b] : ratios) {
        if (!std::ranges::count(sides, a) || !std::ranges::count(sides, b)) continue;
        char ratio[32] = "-";
        if (summaries[a].median > 0 && summaries[b].median > 0)
            std::snprintf(ratio, sizeof ratio, "%.3gx", summaries[a].median / summaries[b].median);
        line += padded(ratio, a.size() + b.size() + 3);
    }
    for (const Goal& goal : figure.goals) {
        const double value = summaries[goal.side].median;
        const double base = goal.against.empty() ? 1 : summaries[goal.against].median;
        if (value < 0 || base <= 0) continue;
        const std::string against = goal.against.empty() ? "" : "/" + goal.against;
        const std::string unit = goal.against.empty() ? " " + figure.unit : "x";
        char most[32];
        std::snprintf(most, sizeof most, "%g", goal.most);
        line += "  goal " + goal.side + against + " at most " + most + unit + ": " + (value / base <= goal.most ? "met" : "NOT MET");
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Sides that are installed; a peer that is not is left out with a message.
std::vector<std::string> presentSides(const std::vector<std::string>& sides) {
    std::vector<std::string> present;
    for (const std::string& side : sides) {
        if ((side == "tmux" || side == "screen" || side == "dialog") && !installed(side)) {
            std::printf("(%s is not installed: left out)\n", side.c_str());
            continue;
        }
        // The earlier build, where CADENCER_BEFORE and LISTEDIT_BEFORE name it.
        if (side == "before" && binary("CADENCER_BEFORE").empty()) continue;
        if (side == "le-before" && binary("LISTEDIT_BEFORE").empty()) continue;
        present.push_back(side);
    }
    return present;
}

std::string dueEntry(const std::string& command) { return entryLines("01-01-1990", " 1 ", "Benchmark", command); }

// ---- the job ----------------------------------------------------------

std::string lineOf(const std::string& kind) {
    std::string line;
    if (kind == "plain") {
        line = "0123456789abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz";
    } else if (kind == "coloured") {
        for (int word = 0; word < 8; ++word)
            line += "\x1b[" + std::to_string(31 + word % 7) + (word % 2 ? ";1m" : ";44m") + "word" + std::to_string(word) +
                    "\x1b[0m ";
    } else {
        line = std::string(1000, 'x');
    }
    return line + "\n";
}

void stamp(const std::string& path, const char* what) {
    FILE* file = std::fopen(path.c_str(), "a");
    if (file == nullptr) return;
    std::fprintf(file, "%s %.9f\n", what, monotonicSeconds());
    std::fclose(file);
}

// One frame of a full-screen program, as top or a progress display draws
// it: the cursor sent home, every row addressed and rewritten with its
// colours and erased to its end, then a few fields updated in place.
std::string frameOf(int frame) {
    std::string text = "\x1b[H\x1b[1;37;44m top - frame " + std::to_string(frame) + "\x1b[K\x1b[0m";
    for (int row = 2; row <= 24; ++row) {
        text += "\x1b[" + std::to_string(row) + ";1H" + (row == 2 ? "\x1b[7m" : "") + std::to_string(1000 + row * 7) +
                " user   20   0  " + std::to_string((frame * 31 + row * 17) % 99999) + "  S  " +
                std::to_string((frame + row) % 100) + ".0  0:0" + std::to_string(row % 10) + " job-" + std::to_string(row) +
                "\x1b[0m\x1b[K";
    }
    for (int field = 0; field < 6; ++field)
        text += "\x1b[" + std::to_string(3 + field * 3) + ";40H\x1b[3" + std::to_string(1 + field) + "m" +
                std::to_string((frame * 7 + field) % 1000) + "%\x1b[0m";
    return text + "\x1b[25;1H";
}

// What the job writes, in the writes it makes them in: large ones of lines,
// or for a full-screen program one write per frame.
std::vector<std::string> writesOf(const std::string& kind) {
    std::vector<std::string> writes;
    if (kind == "fullscreen") {
        for (int frame = 0; frame < 64; ++frame) writes.push_back(frameOf(frame));
        return writes;
    }
    std::string block;
    const std::string line = lineOf(kind);
    while (block.size() < 65536) block += line;
    writes.push_back(block);
    return writes;
}

// Says it is ready and waits for the bench to open the FIFO `go`; then
// writes `bytes` of the kind of output, stamping the moments of its first
// write and after its last, and its own processor time then. A burst stays
// quiet after it, so that its last byte stands apart from what follows the job.
int generate(const std::string& kind, long long bytes, const std::string& stampPath) {
    const std::vector<std::string> writes = writesOf(kind);
    stamp(stampPath, "ready");
    const int go = ::open("go", O_RDONLY);
    if (go >= 0) ::close(go);
    stamp(stampPath, "start");
    timespec cpuAtStart{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpuAtStart);
    for (long long left = bytes, next = 0; left > 0; next = (next + 1) % static_cast<long long>(writes.size())) {
        const std::string& block = writes[static_cast<std::size_t>(next)];
        const std::size_t length = static_cast<std::size_t>(std::min<long long>(left, static_cast<long long>(block.size())));
        for (std::size_t at = 0; at < length;) {
            const ssize_t written = ::write(STDOUT_FILENO, block.data() + at, length - at);
            if (written <= 0) return 1;
            at += static_cast<std::size_t>(written);
            left -= written;
        }
    }
    stamp(stampPath, "end");
    timespec cpuAtEnd{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpuAtEnd);
    FILE* file = std::fopen(stampPath.c_str(), "a");
    if (file != nullptr) {
        std::fprintf(file, "jobcpu %.9f\n",
                     static_cast<double>(cpuAtEnd.tv_sec - cpuAtStart.tv_sec) +
                         static_cast<double>(cpuAtEnd.tv_nsec - cpuAtStart.tv_nsec) / 1e9);
        std::fclose(file);
    }
    if (bytes < 65536) std::this_thread::sleep_for(300ms);
    return 0;
}

// The moment the job stamped `what`, or a negative value.
double stampOf(const std::string& path, const std::string& what) {
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return -1;
    char name[16];
    double at = -1;
    double found = -1;
    while (std::fscanf(file, "%15s %lf", name, &at) == 2)
        if (what == name) found = at;
    std::fclose(file);
    return found;
}

// ---- output and its latency --------------------------------------------

struct JobRun {
    double seconds = -1;  // first write to the last byte on the bench's terminal
    double cpu = -1;      // the side's own processor seconds meanwhile
    double jobCpu = -1;   // the job's own processor seconds, first write to last
};

// A condition asked at most every 20 ms, for one that reads a file.
std::function<bool()> everyFewMs(std::function<bool()> condition) {
    return [condition = std::move(condition), next = 0.0]() mutable {
        const double now = monotonicSeconds();
        if (now < next) return false;
        next = now + 0.02;
        return condition();
    };
}

// A name no other process uses: a peer's socket or session.
std::string uniqueToken() {
    static int count = 0;
    return "cadencer-bench-" + std::to_string(::getpid()) + "-" + std::to_string(++count);
}

// One side with the job started and waiting for its go: Cadencer's waits
// are each cut short by a key on the way.
struct PreparedJob {
    std::string side;
    std::unique_ptr<TempDirectory> directory;
    std::string stamps;
    std::string token;
    std::unique_ptr<Terminal> terminal;
    double nextKey = 0;

    PreparedJob(const std::string& sideName, const std::string& kind, long long bytes)
        : side(sideName), directory(std::make_unique<TempDirectory>()), token(uniqueToken()) {
        const std::string& path = directory->path();
        stamps = path + "/stamps";
        // The job's gen link is short enough for a checklist's command; a
        // side without its fifo or link could measure nothing.
        if (::mkfifo((path + "/go").c_str(), 0600) != 0 ||
            ::symlink(binary("BENCH_BINARY").c_str(), (path + "/gen").c_str()) != 0) {
            std::perror(("pty_bench: " + path).c_str());
            std::exit(3);
        }
        const std::string job = "./gen generate " + kind + " " + std::to_string(bytes) + " stamps";
        std::vector<std::string> arguments;
        if (side == "bare") {
            arguments = {"sh", "-c", "exec " + job};
        } else if (side == "tmux") {
            writeFile(path + "/tmux.conf", "set -g status off\nset -g remain-on-exit on\n");
            arguments = {"tmux", "-S", path + "/" + token, "-f", "tmux.conf", "new-session", job};
        } else if (side == "screen") {
            writeFile(path + "/screenrc", "startup_message off\nzombie qr\n");
            arguments = {"screen", "-S", token, "-c", "screenrc", "sh", "-c", job};
        } else {
            writeFile(path + "/cadencer.cfg", dueEntry(job));
            arguments = {cadencerOf(side)};
        }
        terminal = std::make_unique<Terminal>(arguments, path);
    }
    // Moves it on towards its job; true once the job waits.
    bool ready() {
        terminal->pump(0);
        if (isCadencer(side) && monotonicSeconds() >= nextKey) {
            terminal->type(" ");
            nextKey = monotonicSeconds() + 0.03;
        }
        return stampOf(stamps, "ready") > 0;
    }
};

// Moves the jobs on until each waits for its go.
bool allReady(std::vector<std::unique_ptr<PreparedJob>>& jobs, double timeout) {
    const double end = monotonicSeconds() + timeout;
    for (;;) {
        bool all = true;
        for (auto& job : jobs) all = job->ready() && all;
        if (all) return true;
        if (monotonicSeconds() >= end) return false;
        ::poll(nullptr, 0, 10);
    }
}

// The job's run on its side: from its go to the last byte before the first
// quiet spell after its last write, and the side's processor time meanwhile.
JobRun measure(PreparedJob& job) {
    Terminal& terminal = *job.terminal;
    terminal.pump(0);
    std::vector<pid_t> measured;
    if (isCadencer(job.side)) measured = {terminal.pid()};
    if (job.side == "tmux" || job.side == "screen") measured = processesWith(job.token);
    const double cpuBefore = job.side == "bare" ? threadCpuSeconds() : cpuOf(measured);
    const int go = ::open((job.directory->path() + "/go").c_str(), O_WRONLY);
    if (go < 0) return {};
    ::close(go);
    terminal.until(everyFewMs([&] { return stampOf(job.stamps, "end") > 0; }), 600);
    terminal.untilQuiet(0.25, 60);
    JobRun run;
    run.cpu = (job.side == "bare" ? threadCpuSeconds() : cpuOf(measured)) - cpuBefore;
    const double start = stampOf(job.stamps, "start");
    if (start > 0 && terminal.lastByteAt() > start) run.seconds = terminal.lastByteAt() - start;
    run.jobCpu = stampOf(job.stamps, "jobcpu");
    if (isCadencer(job.side)) {
        terminal.waitForEnd(30, everyFewMs([&] {
                                terminal.type(" ");
                                return false;
                            }));
    } else {
        if (job.side != "bare")
            for (pid_t pid : measured) ::kill(pid, SIGTERM);
        terminal.waitForEnd(10);
    }
    return run;
}

// Every round of every side, in turn. Cadencer's runs, each with its ten
// seconds of welcome pause, are started together beforehand and wait
// silent in their jobs until their turn.
std::map<std::string, std::vector<JobRun>> jobRounds(const std::vector<std::string>& sides, const std::string& kind,
                                                     long long bytes) {
    std::vector<std::unique_ptr<PreparedJob>> waiting;
    for (int round = 0; round < rounds; ++round)
        for (const std::string& side : sides)
            if (isCadencer(side)) waiting.push_back(std::make_unique<PreparedJob>(side, kind, bytes));
    std::map<std::string, std::vector<JobRun>> runs;
    if (!allReady(waiting, 60)) return runs;
    std::size_t next = 0;
    for (int round = 0; round < rounds; ++round) {
        for (const std::string& side : sides) {
            if (isCadencer(side)) {
                runs[side].push_back(measure(*waiting[next++]));
                continue;
            }
            std::vector<std::unique_ptr<PreparedJob>> one;
            one.push_back(std::make_unique<PreparedJob>(side, kind, bytes));
            runs[side].push_back(allReady(one, 30) ? measure(*one.front()) : JobRun{});
        }
    }
    // Each directory gives back the current one it found: the last made goes first.
    while (!waiting.empty()) waiting.pop_back();
    return runs;
}

const std::vector<std::pair<std::string, std::string>> againstBare = {
    {"Cadencer", "bare"}, {"before", "bare"}, {"tmux", "bare"}, {"screen", "bare"}};

// Each kind of output at its sizes in MB. Over 20 MB the peers, each many
// times slower, are left out to keep the bench short. Beside each side's
// own processor time, the job's: what reading its output costs the writer.
int output(const std::vector<std::pair<std::string, std::vector<int>>>& kinds) {
    const std::vector<std::string> everySide = presentSides({"Cadencer", "bare", "before", "tmux", "screen"});
    header(everySide, againstBare);
    for (const auto& [kind, sizes] : kinds) {
        for (int megabytes : sizes) {
            std::vector<std::string> sides = everySide;
            if (megabytes > 20) std::erase_if(sides, [](const std::string& side) { return side == "tmux" || side == "screen"; });
            Figure time{kind + " " + std::to_string(megabytes) + " MB", "s", {}, {{"Cadencer", "bare", kind == "plain" ? 1.10 : 1.15}}};
            Figure cpu{"  processor", "ms/MB", {}, {{"Cadencer", "bare", 1.3}}};
            Figure jobCpu{"  the job's processor", "ms/MB", {}, {{"Cadencer", "bare", 1.05}}};
            for (const auto& [side, runs] : jobRounds(sides, kind, megabytes * 1'000'000LL)) {
                for (const JobRun& run : runs) {
                    time.samples[side].push_back(run.seconds);
                    cpu.samples[side].push_back(run.cpu < 0 ? -1 : run.cpu * 1000 / megabytes);
                    jobCpu.samples[side].push_back(run.jobCpu < 0 ? -1 : run.jobCpu * 1000 / megabytes);
                }
            }
            report(time, everySide, againstBare);
            report(cpu, everySide, againstBare);
            report(jobCpu, everySide, againstBare);
        }
    }
    return 0;
}

// A job's 1 KB after a quiet spell: from its write to its last byte on the bench's terminal.
int latency() {
    const std::vector<std::string> sides = presentSides({"Cadencer", "bare", "before", "tmux", "screen"});
    header(sides, againstBare);
    Figure time{"1 KB after quiet", "ms", {}, {{"Cadencer", "", 2}}};
    for (const auto& [side, runs] : jobRounds(sides, "plain", 1000))
        for (const JobRun& run : runs) time.samples[side].push_back(run.seconds < 0 ? -1 : run.seconds * 1000);
    report(time, sides, againstBare);
    return 0;
}

// ---- the welcome pause, start-up, memory ---------------------------------

std::vector<std::string> dialogPause(int seconds) {
    return {"dialog", "--pause", "Pausing", "10", "40", std::to_string(seconds)};
}

const std::vector<std::pair<std::string, std::string>> againstDialog = {
    {"Cadencer", "dialog"}, {"listedit", "dialog"}, {"before", "dialog"}, {"le-before", "dialog"}};

// The arguments of one side in a directory whose checklist holds one due entry running `job`.
std::vector<std::string> argumentsOf(const std::string& side, int dialogSeconds) {
    if (side == "dialog") return dialogPause(dialogSeconds);
    if (side == "listedit") return {binary("LISTEDIT_BINARY")};
    if (side == "le-before") return {binary("LISTEDIT_BEFORE")};
    return {cadencerOf(side)};
}

// Processor time and bytes in the first five seconds from exec, in the
// welcome pause of a run without a checklist and in dialog's pause.
int welcome() {
    const std::vector<std::string> sides = presentSides({"Cadencer", "dialog", "before"});
    header(sides, againstDialog);
    Figure cpu{"pause: processor, 5 s", "ms", {}, {}};
    Figure bytes{"pause: bytes, 5 s", "bytes", {}, {}};
    // Both sides at once in each round: each sleeps nearly all the time.
    for (int round = 0; round < rounds; ++round) {
        TempDirectory directory;
        std::vector<std::unique_ptr<Terminal>> terminals;
        for (const std::string& side : sides) terminals.push_back(std::make_unique<Terminal>(argumentsOf(side, 10), directory.path()));
        const double end = terminals.front()->execAt() + 5.0;
        while (monotonicSeconds() < end)
            for (auto& terminal : terminals) terminal->pump(std::min(0.01, std::max(0.0, end - monotonicSeconds())));
        for (std::size_t k = 0; k < sides.size(); ++k) {
            Terminal& terminal = *terminals[k];
            // Its own window of five seconds from its exec, read from what it had by then.
            cpu.samples[sides[k]].push_back(processCpuSeconds(terminal.pid()) * 1000);
            bytes.samples[sides[k]].push_back(static_cast<double>(terminal.bytes()));
            ::kill(terminal.pid(), SIGTERM);
            terminal.waitForEnd(10);
        }
    }
    report(cpu, sides, againstDialog);
    report(bytes, sides, againstDialog);
    return 0;
}

// From exec to the first byte on the terminal: Cadencer's welcome screen, dialog's pause, listedit's list.
int startup() {
    const std::vector<std::string> sides = presentSides({"Cadencer", "dialog", "listedit", "before", "le-before"});
    header(sides, againstDialog);
    Figure first{"start-up to first byte", "ms", {}, {{"Cadencer", "dialog", 1}, {"listedit", "dialog", 1}}};
    for (int round = 0; round < rounds; ++round) {
        for (const std::string& side : sides) {
            TempDirectory directory;
            if (!isCadencer(side)) writeFile(directory.path() + "/cadencer.cfg", dueEntry("true"));
            Terminal terminal(argumentsOf(side, 1), directory.path());
            terminal.until([&] { return terminal.bytes() > 0; }, 10);
            first.samples[side].push_back(terminal.bytes() > 0 ? (terminal.firstByteAt() - terminal.execAt()) * 1000 : -1);
            ::kill(terminal.pid(), SIGTERM);
            terminal.waitForEnd(10);
        }
    }
    report(first, sides, againstDialog);
    return 0;
}

// Peak resident memory over a whole run (wait4, with the children it
// waited for): Cadencer running a job of 3,000 coloured lines from the
// shell's own printf, listedit opened and left, dialog's pause of a second.
int memory() {
    const std::string lines =
        "i=0; while [ $i -lt 3000 ]; do printf '\\033[3%dmline %d\\033[0m\\n' $((i % 8)) $i; i=$((i + 1)); done\n";
    const std::vector<std::string> sides = presentSides({"Cadencer", "dialog", "listedit", "before", "le-before"});
    header(sides, againstDialog);
    Figure peak{"peak memory, whole run", "KB", {}, {{"Cadencer", "dialog", 1}, {"listedit", "dialog", 1}}};
    auto prepared = [&](TempDirectory& directory, const std::string& side) {
        writeFile(directory.path() + "/lines.sh", lines);
        writeFile(directory.path() + "/cadencer.cfg", dueEntry("sh lines.sh"));
        auto terminal = std::make_unique<Terminal>(argumentsOf(side, 1), directory.path());
        terminal->watch(true);
        return terminal;
    };
    // Cadencer's runs, each with its ten seconds of welcome pause, all at
    // once: the peak of each is its own. Its waits are cut short by keys.
    {
        std::vector<std::unique_ptr<TempDirectory>> directories;
        std::vector<std::unique_ptr<Terminal>> terminals;
        std::vector<std::string> of;
        for (int round = 0; round < rounds; ++round) {
            for (const std::string& side : sides) {
                if (!isCadencer(side)) continue;
                directories.push_back(std::make_unique<TempDirectory>());
                terminals.push_back(prepared(*directories.back(), side));
                of.push_back(side);
            }
        }
        const double end = monotonicSeconds() + 120;
        for (bool all = false; !all && monotonicSeconds() < end;) {
            all = true;
            for (auto& terminal : terminals) {
                if (terminal->reap(false)) continue;
                all = false;
                terminal->pump(0.01);
                terminal->type(" ");
            }
        }
        for (std::size_t k = 0; k < terminals.size(); ++k)
            peak.samples[of[k]].push_back(terminals[k]->ended() ? static_cast<double>(terminals[k]->usage().ru_maxrss) : -1);
        terminals.clear();
        while (!directories.empty()) directories.pop_back();
    }
    for (int round = 0; round < rounds; ++round) {
        for (const std::string& side : sides) {
            if (isCadencer(side)) continue;
            TempDirectory directory;
            auto terminal = prepared(directory, side);
            bool ended = false;
            if (side == "listedit" || side == "le-before") {
                terminal->until([&] { return terminal->shows("Esc quit"); }, 10);
                terminal->type("\x1b");
            }
            ended = terminal->waitForEnd(30);
            peak.samples[side].push_back(ended ? static_cast<double>(terminal->usage().ru_maxrss) : -1);
        }
    }
    report(peak, sides, againstDialog);
    return 0;
}

// ---- keys and wake-ups -----------------------------------------------------

// A line of keys typed to `cat` at random spacings between `fewest` and
// `most` ms: for each, the ms from its write to the moment the bench's
// terminal shows its echo in its cell. The line starts where the cursor
// stands on a blank rest of a row; Enter ends it.
std::vector<double> echoes(Terminal& terminal, int keys, int fewest, int most, unsigned& seed) {
    std::vector<double> waits;
    auto blankRest = [&] {
        const VirtualTerminal& screen = terminal.screen();
        for (int column = screen.cursorColumn(); column <= 80; ++column)
            if (screen.cellText(screen.cursorRow(), column) != " " && !screen.cellText(screen.cursorRow(), column).empty())
                return false;
        return true;
    };
    for (int tries = 0; tries < 30 && !blankRest(); ++tries) {
        terminal.type("\r");
        terminal.untilQuiet(0.05, 2);
    }
    const int row = terminal.screen().cursorRow();
    const int first = terminal.screen().cursorColumn();
    struct Pending {
        int column;
        std::string text;
        double typedAt;
    };
    std::vector<Pending> pending;
    auto settle = [&] {
        std::erase_if(pending, [&](const Pending& key) {
            if (terminal.screen().cellText(row, key.column) != key.text) return false;
            waits.push_back((terminal.lastByteAt() - key.typedAt) * 1000);
            return true;
        });
    };
    double next = monotonicSeconds();
    for (int key = 0; key < keys && first + key <= 80; ++key) {
        while (monotonicSeconds() < next) {
            terminal.pump(next - monotonicSeconds());
            settle();
        }
        const std::string text(1, "abcdefgijknopqstvwxyz"[key % 21]);
        pending.push_back({first + key, text, monotonicSeconds()});
        terminal.type(text);
        seed = seed * 1103515245u + 12345u;
        next = monotonicSeconds() + (fewest + static_cast<int>((seed >> 16) % static_cast<unsigned>(most - fewest + 1))) / 1000.0;
    }
    terminal.until([&] {
        settle();
        return pending.empty();
    }, 5);
    terminal.type("\r");
    terminal.untilQuiet(0.05, 2);
    return waits;
}

// Keys typed to a job that echoes them (`cat` on its terminal, which
// echoes): how long each echo takes to show, typed quickly (5-25 ms apart)
// and slowly (50-150 ms apart), inside Cadencer, in tmux and on the bench's
// own pseudo-terminal: the median and the 99th percentile of every key of
// every round, with the range of them all.
int keys() {
    const std::vector<std::string> sides = presentSides({"Cadencer", "tmux", "bare", "before"});
    const std::vector<std::pair<std::string, std::string>> againstTmux = {{"Cadencer", "tmux"}, {"before", "tmux"}, {"bare", "tmux"}};
    header(sides, againstTmux);
    Figure fast{"echo, keys 5-25 ms apart", "ms", {}, {{"Cadencer", "tmux", 1}}};
    Figure slow{"echo, keys 50-150 ms apart", "ms", {}, {{"Cadencer", "tmux", 1}}};
    const std::string job = "echo ready; exec cat";
    std::vector<std::unique_ptr<TempDirectory>> directories;
    // Cadencer's runs, each with its welcome pause, started together and cut short by keys.
    std::map<std::string, std::vector<std::unique_ptr<Terminal>>> cadencers;
    for (int round = 0; round < rounds; ++round) {
        for (const std::string& side : sides) {
            if (!isCadencer(side)) continue;
            directories.push_back(std::make_unique<TempDirectory>());
            writeFile(directories.back()->path() + "/cadencer.cfg", dueEntry(job));
            cadencers[side].push_back(std::make_unique<Terminal>(std::vector{cadencerOf(side)}, directories.back()->path()));
            cadencers[side].back()->watch(true);
        }
    }
    unsigned seed = 20270103;
    for (int round = 0; round < rounds; ++round) {
        for (const std::string& side : sides) {
            const std::string token = uniqueToken();
            std::unique_ptr<Terminal> own;
            Terminal* terminal = nullptr;
            if (isCadencer(side)) {
                terminal = cadencers[side][static_cast<std::size_t>(round)].get();
                terminal->until(everyFewMs([&] {
                                    if (!terminal->shows("ready")) terminal->type(" ");
                                    return terminal->shows("ready");
                                }), 60);
            } else {
                directories.push_back(std::make_unique<TempDirectory>());
                const std::string& path = directories.back()->path();
                writeFile(path + "/tmux.conf", "set -g status off\n");
                own = std::make_unique<Terminal>(side == "tmux" ? std::vector<std::string>{"tmux", "-S", path + "/" + token, "-f", "tmux.conf", "new-session", job}
                                                                : std::vector<std::string>{"sh", "-c", job},
                                                 path);
                own->watch(true);
                terminal = own.get();
                terminal->until([&] { return terminal->shows("ready"); }, 10);
            }
            terminal->untilQuiet(0.1, 5);
            for (double wait : echoes(*terminal, 60, 5, 25, seed)) fast.samples[side].push_back(wait);
            for (double wait : echoes(*terminal, 20, 50, 150, seed)) slow.samples[side].push_back(wait);
            terminal->type("\x04");
            if (side == "tmux")
                for (pid_t pid : processesWith(token)) ::kill(pid, SIGTERM);
            terminal->waitForEnd(30, everyFewMs([&] {
                                     if (isCadencer(side)) terminal->type(" ");
                                     return false;
                                 }));
        }
    }
    cadencers.clear();
    while (!directories.empty()) directories.pop_back();
    for (const Figure* figure : {&fast, &slow}) {
        report(*figure, sides, againstTmux);
        Figure tail = *figure;
        tail.name = "  99th percentile";
        tail.part = 0.99;
        report(tail, sides, againstTmux);
    }
    return 0;
}

// Esc on the countdown to the termination message: the kitty protocol's
// Esc beside the legacy ESC byte, which waits out the decoder's timeout.
int esc() {
    const std::vector<std::string> sides = {"kitty", "legacy"};
    header(sides, {{"kitty", "legacy"}});
    Figure shown{"Esc to termination message", "ms", {}, {}};
    // Every run at once, so that their welcome pauses pass together; then
    // Esc on each countdown in turn.
    std::vector<std::unique_ptr<TempDirectory>> directories;
    std::vector<std::unique_ptr<Terminal>> terminals;
    for (int round = 0; round < rounds; ++round) {
        for (const std::string& side : sides) {
            directories.push_back(std::make_unique<TempDirectory>());
            writeFile(directories.back()->path() + "/cadencer.cfg", dueEntry("true"));
            terminals.push_back(std::make_unique<Terminal>(std::vector{binary("CADENCER_BINARY")}, directories.back()->path()));
            if (side == "kitty") terminals.back()->speakKittyKeyboard();
            terminals.back()->watch(true);
        }
    }
    const double end = monotonicSeconds() + 30;
    for (bool all = false; !all && monotonicSeconds() < end;) {
        all = true;
        for (auto& terminal : terminals) {
            terminal->pump(0.005);
            all = all && terminal->shows("<Countdown");
        }
    }
    for (std::size_t k = 0; k < terminals.size(); ++k) {
        Terminal& terminal = *terminals[k];
        const std::string& side = sides[k % sides.size()];
        const double pressed = monotonicSeconds();
        terminal.type(side == "kitty" ? "\x1b[27u" : "\x1b");
        if (terminal.until([&] { return terminal.shows("Termination of this Cadencer cycle."); }, 5))
            shown.samples[side].push_back((monotonicSeconds() - pressed) * 1000);
    }
    for (auto& terminal : terminals)
        terminal->waitForEnd(10, everyFewMs([&] {
                                 terminal->type(" ");
                                 return false;
                             }));
    terminals.clear();
    while (!directories.empty()) directories.pop_back();
    report(shown, sides, {{"kitty", "legacy"}});
    return 0;
}

// Voluntary and involuntary context switches of a process so far: each is a wake-up.
long switchesOf(pid_t pid) {
    const std::string status = readFile("/proc/" + std::to_string(pid) + "/status");
    long total = 0;
    for (const char* field : {"voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:"}) {
        // The line feed ties the match to the start of a line. Without it
        // "voluntary_ctxt_switches:" could also match the tail of "nonvoluntary_ctxt_switches:"
        // and one counter could be added twice.
        const auto at = status.find(std::string("\n") + field);
        if (at == std::string::npos) return -1;
        // The position is that of the line feed, so 1 skips it and the length skips the label.
        // stol then passes over the blank space and stops at the end of the number.
        total += std::stol(status.substr(at + 1 + std::strlen(field)));
    }
    return total;
}

// Wake-ups a second while a command is silent, in windows of two seconds
// taken in turn: inside Cadencer, and in tmux (server and client, without a status line).
int wakeups() {
    const std::vector<std::string> sides = presentSides({"Cadencer", "tmux"});
    if (sides.size() < 2) return 0;
    header(sides, {{"Cadencer", "tmux"}});
    TempDirectory directory;
    writeFile("cadencer.cfg", dueEntry("echo silent; sleep 60"));
    writeFile("tmux.conf", "set -g status off\n");
    Terminal cadencer({binary("CADENCER_BINARY")}, directory.path());
    cadencer.watch(true);
    const bool silent = cadencer.until(everyFewMs([&] {
                                           cadencer.type(" ");
                                           return cadencer.shows("silent ");
                                       }),
                                       30);
    const std::string token = uniqueToken();
    Terminal tmux({"tmux", "-S", directory.path() + "/" + token, "-f", "tmux.conf", "new-session", "sleep 60"},
                  directory.path());
    tmux.untilQuiet(0.5, 5);
    const std::vector<pid_t> tmuxProcesses = processesWith(token);
    Figure rate{"wake-ups, silent command", "/s", {}, {}};
    auto window = [](Terminal& terminal, const std::vector<pid_t>& pids) {
        long before = 0;
        for (pid_t pid : pids) before += switchesOf(pid);
        const double end = monotonicSeconds() + 2.0;
        while (monotonicSeconds() < end) terminal.pump(std::max(0.0, end - monotonicSeconds()));
        long after = 0;
        for (pid_t pid : pids) after += switchesOf(pid);
        return static_cast<double>(after - before) / 2.0;
    };
    for (int round = 0; silent && round < rounds; ++round) {
        rate.samples["Cadencer"].push_back(window(cadencer, {cadencer.pid()}));
        rate.samples["tmux"].push_back(window(tmux, tmuxProcesses));
    }
    for (pid_t pid : tmuxProcesses) ::kill(pid, SIGTERM);
    ::kill(cadencer.pid(), SIGTERM);
    cadencer.waitForEnd(10);
    report(rate, sides, {{"Cadencer", "tmux"}});
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "generate") == 0) return generate(argv[2], std::atoll(argv[3]), argv[4]);
    ::signal(SIGPIPE, SIG_IGN);
    for (const char* variable : {"CADENCER_BINARY", "LISTEDIT_BINARY", "BENCH_BINARY"}) {
        if (::access(binary(variable).c_str(), X_OK) != 0) {
            std::fprintf(stderr, "pty_bench: %s must name the built program (tools/bench.sh sets it)\n", variable);
            return 2;
        }
    }
    std::vector<std::string> figures(argv + 1, argv + argc);
    if (figures.empty()) figures = {"output", "latency", "keys", "startup", "memory", "welcome", "esc", "wakeups"};
    std::printf("interleaved rounds: median -below+above%% (the range of the rounds); ratios of medians\n");
    for (const std::string& figure : figures) {
        rounds = roundsAsked(figure.starts_with("output") || figure == "keys" ? 15 : 5);
        std::printf("%s: %d rounds\n", figure.c_str(), rounds);
        if (figure == "output") output({{"plain", {10, 100}}, {"coloured", {10, 100}}, {"long-line", {10, 100}}, {"fullscreen", {20}}});
        else if (figure == "output10") output({{"plain", {10}}, {"coloured", {10}}, {"long-line", {10}}, {"fullscreen", {20}}});
        else if (figure.starts_with("output:")) output({{figure.substr(7, figure.rfind(':') - 7), {std::atoi(figure.c_str() + figure.rfind(':') + 1)}}});
        else if (figure == "latency") latency();
        else if (figure == "welcome") welcome();
        else if (figure == "startup") startup();
        else if (figure == "memory") memory();
        else if (figure == "esc") esc();
        else if (figure == "wakeups") wakeups();
        else if (figure == "keys") keys();
        else {
            std::fprintf(stderr, "usage: pty_bench [output|output10|output:KIND:MB|latency|keys|startup|memory|welcome|esc|wakeups]...\n");
            return 2;
        }
    }
    return 0;
}
