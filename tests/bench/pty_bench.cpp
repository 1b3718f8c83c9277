// Measures the built program on a pseudo-terminal; run by tools/bench.sh.
//   pty_bench welcome  processor time and bytes written by a run that only pauses
//   pty_bench esc      time from Esc on a countdown to the termination message
//   pty_bench output   a command writing 1 MB, inside the program and on a plain terminal
//   pty_bench wakeups  wake-ups a second while a command is silent, inside the program and in tmux
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "support/checklist_text.h"
#include "support/pty_program.h"
#include "support/temp_directory.h"

using namespace cadencer::testing;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// The last run lies 14 days before the 1994-03-15 start that the runs below set through
// fasterClock, so with an interval of 7 days the entry is due and its command gets run.
std::string dueEntry(const std::string& command) { return entryLines("03-01-1994", " 7 ", "Benchmark", command); }

// No cadencer.cfg is written and no clock is set here, so the run keeps real time. The figures are
// read after the exit and so cover the whole run.
int welcome() {
    TempDirectory directory;
    PtyProgram::Options options;
    options.arguments = {cadencerBinary()};
    options.directory = directory.path();
    PtyProgram program(options);
    if (program.waitForExit(30s) != 0) return 1;
    std::printf("welcome pause: %.3f s processor time (user+sys), %llu bytes written to the terminal\n",
                program.cpuSeconds(), program.bytesReceived());
    return 0;
}

int esc() {
    TempDirectory directory;
    writeFile("cadencer.cfg", dueEntry("true"));
    PtyProgram::Options options;
    options.arguments = {cadencerBinary()};
    options.directory = directory.path();
    options.environment = fasterClock("@1994-03-15 08:00:00 x1");
    PtyProgram program(options);
    if (!program.waitForText("<Countdown", 30s)) return 1;
    // These 300 ms pass before the start time is taken, so they add nothing to the printed figure.
    std::this_thread::sleep_for(300ms);
    // Taken before the key is sent, so the figure covers delivery of the key, the program's
    // reaction and the arrival of the message on the terminal.
    const auto pressed = Clock::now();
    program.type("\x1b");
    if (!program.waitForText("Termination of this Cadencer cycle.", 5s)) return 1;
    const auto shown = std::chrono::duration<double, std::milli>(Clock::now() - pressed).count();
    program.waitForExit(10s);
    std::printf("Esc to termination message: %.1f ms\n", shown);
    return 0;
}

// Seconds the generator script wrote into elapsed.txt.
double elapsedOf() { return std::stod(readFile("elapsed.txt")); }

// Both runs use the same gen.sh, which times itself, so program start-up and pauses around the
// command stay out of the figures. Both also write elapsed.txt, so the first result has to be read
// before the second run replaces it.
int output() {
    TempDirectory directory;
    // Without LD_PRELOAD, date does not load a clock library inherited from the program; under a
    // clock at x10, one real second would otherwise count as ten. The second reading follows the
    // whole pipeline, so time that head spends blocked on a slow terminal is included.
    writeFile("gen.sh",
              "start=$(env -u LD_PRELOAD date +%s.%N)\n"
              "yes 0123456789abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz | head -c 1000000\n"
              "end=$(env -u LD_PRELOAD date +%s.%N)\n"
              "echo \"$end - $start\" | bc > elapsed.txt\n");
    PtyProgram::Options plain;
    plain.arguments = {"sh", "gen.sh"};
    plain.directory = directory.path();
    {
        PtyProgram program(plain);
        program.waitForExit(60s);
    }
    const double plainSeconds = elapsedOf();
    writeFile("cadencer.cfg", dueEntry("sh gen.sh"));
    PtyProgram::Options inside;
    inside.arguments = {cadencerBinary()};
    inside.directory = directory.path();
    inside.environment = fasterClock("@1994-03-15 08:00:00 x10");
    {
        PtyProgram program(inside);
        program.waitForExit(120s);
    }
    const double insideSeconds = elapsedOf();
    // The ratio is inside over plain: 0.030 s against 0.020 s prints 1.50x, so a value above 1
    // means the program slows the command down.
    std::printf("1 MB of output: %.3f s on a plain terminal, %.3f s inside Cadencer (%.2fx)\n", plainSeconds,
                insideSeconds, insideSeconds / plainSeconds);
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

// Runs the command through the shell and collects its standard output, line ends included. A pipe
// that cannot be opened gives an empty string, the same as a command that prints nothing.
std::string outputOf(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    ::pclose(pipe);
    return output;
}

// Both programs are watched over the same 10 s, so load on the machine affects them alike. The
// silent command sleeps 12 s because it must outlast the window plus the 0.7 s of waiting on tmux
// before it; a longer window needs a longer sleep.
int wakeups() {
    constexpr auto window = 10s;
    TempDirectory directory;
    writeFile("cadencer.cfg", dueEntry("echo silent; sleep 12"));
    PtyProgram::Options inside;
    inside.arguments = {cadencerBinary()};
    inside.directory = directory.path();
    // At the clock's own pace: a faster clock would shorten the program's timeouts too.
    inside.environment = fasterClock("@1994-03-15 08:00:00 x1");
    PtyProgram cadencer(inside);
    // The echoed word on the screen shows that the command has started and that silence follows,
    // so the start-up is not counted.
    if (!cadencer.waitUntil([](const VirtualTerminal& t) { return t.rowText(23).starts_with("silent "); }, 60s))
        return 1;

    // tmux, attached on a terminal of the same size, running the same silent command.
    const std::string socket = "cadencer-bench-" + std::to_string(::getpid());
    PtyProgram::Options tmuxOptions;
    // A socket name holding this process's number gives the run its own tmux server, apart from
    // one the user may have open, and /dev/null as configuration keeps personal settings out of
    // the figures.
    tmuxOptions.arguments = {"tmux", "-L", socket, "-f", "/dev/null", "new-session", "sleep 12"};
    tmuxOptions.directory = directory.path();
    PtyProgram tmuxClient(tmuxOptions);
    // A condition that is never true makes the wait last its full 500 ms, which gives the server
    // time to start before it is asked for its number.
    tmuxClient.waitUntil([](const VirtualTerminal&) { return false; }, 500ms);
    const std::string serverPid = outputOf("tmux -L " + socket + " display -p '#{pid}'");
    if (serverPid.empty()) return 1;
    const pid_t server = std::stoi(serverPid);
    // Let the query's own wake-ups pass.
    tmuxClient.waitUntil([](const VirtualTerminal&) { return false; }, 200ms);

    const long cadencerBefore = switchesOf(cadencer.pid());
    // tmux splits its work between a server and an attached client, so both are added up to
    // compare with the single program.
    const long tmuxBefore = switchesOf(server) + switchesOf(tmuxClient.pid());
    const auto end = Clock::now() + window;
    // The two waits take turns at 100 ms each, about 50 rounds in the window, so that neither
    // terminal is left unattended for long.
    while (Clock::now() < end) {
        cadencer.waitUntil([](const VirtualTerminal&) { return false; }, 100ms);
        tmuxClient.waitUntil([](const VirtualTerminal&) { return false; }, 100ms);
    }
    const double seconds = std::chrono::duration<double>(window).count();
    const double cadencerRate = static_cast<double>(switchesOf(cadencer.pid()) - cadencerBefore) / seconds;
    const double tmuxRate = static_cast<double>(switchesOf(server) + switchesOf(tmuxClient.pid()) - tmuxBefore) / seconds;
    // Runs after the last counter reading, so the wake-ups of shutting down are not counted.
    std::system(("tmux -L " + socket + " kill-server 2>/dev/null").c_str());
    cadencer.waitForExit(30s);
    std::printf("wake-ups while a command is silent for %.0f s: %.2f/s inside Cadencer, %.2f/s in tmux (server and client)",
                seconds, cadencerRate, tmuxRate);
    // The ratio is left out when tmux had no wake-ups, as it would divide by zero.
    if (tmuxRate > 0) std::printf(" (%.2fx)", cadencerRate / tmuxRate);
    std::printf("\n");
    return 0;
}

}  // namespace

// Exit status 0 means a figure was printed, 1 a run that failed, and 2 a missing, extra or unknown
// argument.
int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "welcome") == 0) return welcome();
    if (argc == 2 && std::strcmp(argv[1], "esc") == 0) return esc();
    if (argc == 2 && std::strcmp(argv[1], "output") == 0) return output();
    if (argc == 2 && std::strcmp(argv[1], "wakeups") == 0) return wakeups();
    std::fprintf(stderr, "usage: pty_bench welcome|esc|output|wakeups\n");
    return 2;
}
