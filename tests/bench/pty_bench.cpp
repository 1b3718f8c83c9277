// Measures the built program on a pseudo-terminal; run by tools/bench.sh.
//   pty_bench welcome  processor time and bytes written by a run that only pauses, and by dialog's pause
//   pty_bench esc      time from Esc on a countdown to the termination message
//   pty_bench output [kind [MB]]  a command writing 1, 10 and 100 MB of three kinds, inside the
//                      program, tmux and GNU screen, and on the bench's terminal itself
//   pty_bench wakeups  wake-ups a second while a command is silent, inside the program and in tmux
//   pty_bench startup  time to the first bytes and peak memory, beside dialog
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/checklist_text.h"
#include "support/pty_program.h"
#include "support/temp_directory.h"

using namespace cadencer::testing;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

std::string dueEntry(const std::string& command) { return entryLines("03-01-1994", " 7 ", "Benchmark", command); }

// A run in an empty directory: the welcome screen, its ten-second pause and
// the missing-configuration screen; beside it dialog's ten-second pause.
int welcome() {
    auto run = [](const std::vector<std::string>& arguments, double& cpu, unsigned long long& bytes) {
        TempDirectory directory;
        PtyProgram::Options options;
        options.arguments = arguments;
        options.directory = directory.path();
        PtyProgram program(options);
        if (program.waitForExit(30s) != 0) return false;
        cpu = program.cpuSeconds();
        bytes = program.bytesReceived();
        return true;
    };
    double cpu = 0;
    unsigned long long bytes = 0;
    if (!run({cadencerBinary()}, cpu, bytes)) return 1;
    std::printf("welcome pause: %.3f s processor time (user+sys), %llu bytes written to the terminal", cpu, bytes);
    double dialogCpu = 0;
    unsigned long long dialogBytes = 0;
    if (std::system("command -v dialog >/dev/null 2>&1") == 0 &&
        run({"dialog", "--pause", "Pausing", "10", "40", "10"}, dialogCpu, dialogBytes)) {
        std::printf("; dialog's pause %.3f s, %llu bytes (%.2fx the processor time, %.2fx the bytes)", dialogCpu,
                    dialogBytes, cpu / dialogCpu, static_cast<double>(bytes) / static_cast<double>(dialogBytes));
    }
    std::printf("\n");
    return 0;
}

// Esc on the countdown to the termination message: the legacy ESC byte,
// which waits out the decoder's timeout, beside the kitty protocol's Esc.
int esc() {
    auto measure = [](bool kitty, const std::string& key) {
        TempDirectory directory;
        writeFile("cadencer.cfg", dueEntry("true"));
        PtyProgram::Options options;
        options.arguments = {cadencerBinary()};
        options.directory = directory.path();
        options.environment = fasterClock("@1994-03-15 08:00:00 x1");
        options.kittyKeyboard = kitty;
        PtyProgram program(options);
        if (!program.waitForText("<Countdown", 30s)) return -1.0;
        std::this_thread::sleep_for(300ms);
        const auto pressed = Clock::now();
        program.type(key);
        if (!program.waitForText("Termination of this Cadencer cycle.", 5s)) return -1.0;
        const double shown = std::chrono::duration<double, std::milli>(Clock::now() - pressed).count();
        program.waitForExit(10s);
        return shown;
    };
    const double legacy = measure(false, "\x1b");
    const double kitty = measure(true, "\x1b[27u");
    std::printf("Esc to termination message: %.1f ms on a legacy terminal, %.1f ms with the kitty keyboard protocol (%.2fx)\n",
                legacy, kitty, kitty / legacy);
    return 0;
}

// Seconds the generator script wrote into elapsed.txt.
double elapsedOf() { return std::stod(readFile("elapsed.txt")); }

// The generator: `megabytes` of one kind of output, timed by itself (with
// the real clock where libfaketime is preloaded).
std::string generator(const std::string& kind, int megabytes) {
    std::string line;
    if (kind == "plain") {
        line = "0123456789abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz";
    } else if (kind == "coloured") {
        for (int word = 0; word < 8; ++word)
            line += "\\033[" + std::to_string(31 + word % 7) + (word % 2 ? ";1m" : ";44m") + "word" +
                    std::to_string(word) + "\\033[0m ";
    } else {
        line = std::string(1000, 'x');
    }
    return "start=$(env -u LD_PRELOAD date +%s.%N)\n"
           "yes \"$(printf '" + line + "')\" | head -c " + std::to_string(megabytes * 1000000) + "\n"
           "end=$(env -u LD_PRELOAD date +%s.%N)\n"
           "echo \"$end - $start\" | bc > elapsed.txt\n";
}

// Runs the arguments on the pseudo-terminal of the bench until they end;
// the generator's seconds, and the program's own processor seconds.
std::pair<double, double> timedRun(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
    std::remove("elapsed.txt");
    PtyProgram::Options options;
    options.arguments = arguments;
    options.directory = ".";
    options.environment = environment;
    options.showOutput = false;
    PtyProgram program(options);
    if (program.waitForExit(600s) < 0 || !fileExists("elapsed.txt")) return {-1, -1};
    return {elapsedOf(), program.ownCpuSeconds()};
}

// Output of a command of 1, 10 and 100 MB, plain lines of 72 characters,
// coloured words and lines of 1000 characters: on the bench's pseudo-terminal
// itself, inside tmux, inside GNU screen and inside Cadencer, one after the
// other in the same directory.
int output(const std::string& onlyKind, int onlyMegabytes) {
    TempDirectory directory;
    writeFile("tmux.conf", "set -g status off\n");
    writeFile("screenrc", "startup_message off\n");
    const bool haveTmux = std::system("command -v tmux >/dev/null 2>&1") == 0;
    const bool haveScreen = std::system("command -v screen >/dev/null 2>&1") == 0;
    const std::string socket = directory.path() + "/tmux.sock";
    for (const std::string kind : {"plain", "coloured", "long-line"}) {
        if (!onlyKind.empty() && kind != onlyKind) continue;
        for (int megabytes : {1, 10, 100}) {
            if (onlyMegabytes != 0 && megabytes != onlyMegabytes) continue;
            writeFile("gen.sh", generator(kind, megabytes));
            const double bare = timedRun({"sh", "gen.sh"}, {}).first;
            const double tmux =
                haveTmux ? timedRun({"tmux", "-S", socket, "-f", "tmux.conf", "new-session", "sh gen.sh"}, {}).first : -1;
            const double screen = haveScreen ? timedRun({"screen", "-c", "screenrc", "sh", "gen.sh"}, {}).first : -1;
            writeFile("cadencer.cfg", dueEntry("sh gen.sh"));
            const auto [inside, cpu] = timedRun({cadencerBinary()}, fasterClock("@1994-03-15 08:00:00 x10"));
            std::printf("%-9s %3d MB: bare pty %.3f s, tmux %.3f s, screen %.3f s, Cadencer %.3f s (%.2fx tmux, %.2fx screen);"
                        " Cadencer's own processor time %.1f ms per MB\n",
                        kind.c_str(), megabytes, bare, tmux, screen, inside, inside / tmux, inside / screen,
                        cpu * 1000 / megabytes);
            std::fflush(stdout);
        }
    }
    return 0;
}

// The median of five: from starting the program to its first bytes on the
// terminal, and its peak resident memory once its first screen is up (it is
// then ended with SIGTERM), for Cadencer's welcome screen and dialog's pause.
int startup() {
    struct Measured {
        double firstBytesMs;
        long peakKilobytes;
    };
    auto measure = [](const std::vector<std::string>& arguments, const std::string& shown) {
        TempDirectory directory;
        PtyProgram::Options options;
        options.arguments = arguments;
        options.directory = directory.path();
        const auto start = Clock::now();
        PtyProgram program(options);
        program.waitUntil([&](const VirtualTerminal&) { return program.bytesReceived() > 0; }, 10s);
        const double firstBytes = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        program.waitForText(shown, 10s);
        const long peak = program.peakKilobytes();
        program.signal(SIGTERM);
        program.waitForExit(30s);
        return Measured{firstBytes, peak};
    };
    auto median = [&](const std::vector<std::string>& arguments, const std::string& shown) {
        std::vector<double> times;
        std::vector<long> sizes;
        for (int run = 0; run < 5; ++run) {
            const Measured m = measure(arguments, shown);
            times.push_back(m.firstBytesMs);
            sizes.push_back(m.peakKilobytes);
        }
        std::sort(times.begin(), times.end());
        std::sort(sizes.begin(), sizes.end());
        return Measured{times[2], sizes[2]};
    };
    const Measured ours = median({cadencerBinary()}, "Pausing.");
    if (std::system("command -v dialog >/dev/null 2>&1") != 0) {
        std::printf("start-up to the first bytes: %.1f ms; peak resident memory %ld KB (no dialog to compare with)\n",
                    ours.firstBytesMs, ours.peakKilobytes);
        return 0;
    }
    const Measured theirs = median({"dialog", "--pause", "Pausing", "10", "40", "10"}, "Pausing");
    std::printf("start-up to the first bytes: %.1f ms, dialog %.1f ms (%.2fx)\n", ours.firstBytesMs,
                theirs.firstBytesMs, ours.firstBytesMs / theirs.firstBytesMs);
    std::printf("peak resident memory: %ld KB, dialog %ld KB (%.2fx)\n", ours.peakKilobytes, theirs.peakKilobytes,
                static_cast<double>(ours.peakKilobytes) / static_cast<double>(theirs.peakKilobytes));
    return 0;
}

// Voluntary and involuntary context switches of a process so far: each is a wake-up.
long switchesOf(pid_t pid) {
    const std::string status = readFile("/proc/" + std::to_string(pid) + "/status");
    long total = 0;
    for (const char* field : {"voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:"}) {
        const auto at = status.find(std::string("\n") + field);
        if (at == std::string::npos) return -1;
        total += std::stol(status.substr(at + 1 + std::strlen(field)));
    }
    return total;
}

std::string outputOf(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    ::pclose(pipe);
    return output;
}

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
    if (!cadencer.waitUntil([](const VirtualTerminal& t) { return t.rowText(23).starts_with("silent "); }, 60s))
        return 1;

    // tmux, attached on a terminal of the same size, running the same silent command.
    const std::string socket = "cadencer-bench-" + std::to_string(::getpid());
    PtyProgram::Options tmuxOptions;
    tmuxOptions.arguments = {"tmux", "-L", socket, "-f", "/dev/null", "new-session", "sleep 12"};
    tmuxOptions.directory = directory.path();
    PtyProgram tmuxClient(tmuxOptions);
    tmuxClient.waitUntil([](const VirtualTerminal&) { return false; }, 500ms);
    const std::string serverPid = outputOf("tmux -L " + socket + " display -p '#{pid}'");
    if (serverPid.empty()) return 1;
    const pid_t server = std::stoi(serverPid);
    // Let the query's own wake-ups pass.
    tmuxClient.waitUntil([](const VirtualTerminal&) { return false; }, 200ms);

    const long cadencerBefore = switchesOf(cadencer.pid());
    const long tmuxBefore = switchesOf(server) + switchesOf(tmuxClient.pid());
    const auto end = Clock::now() + window;
    while (Clock::now() < end) {
        cadencer.waitUntil([](const VirtualTerminal&) { return false; }, 100ms);
        tmuxClient.waitUntil([](const VirtualTerminal&) { return false; }, 100ms);
    }
    const double seconds = std::chrono::duration<double>(window).count();
    const double cadencerRate = static_cast<double>(switchesOf(cadencer.pid()) - cadencerBefore) / seconds;
    const double tmuxRate = static_cast<double>(switchesOf(server) + switchesOf(tmuxClient.pid()) - tmuxBefore) / seconds;
    std::system(("tmux -L " + socket + " kill-server 2>/dev/null").c_str());
    cadencer.waitForExit(30s);
    std::printf("wake-ups while a command is silent for %.0f s: %.2f/s inside Cadencer, %.2f/s in tmux (server and client)",
                seconds, cadencerRate, tmuxRate);
    if (tmuxRate > 0) std::printf(" (%.2fx)", cadencerRate / tmuxRate);
    std::printf("\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "welcome") == 0) return welcome();
    if (argc == 2 && std::strcmp(argv[1], "esc") == 0) return esc();
    if (argc >= 2 && std::strcmp(argv[1], "output") == 0)
        return output(argc >= 3 ? argv[2] : "", argc >= 4 ? std::atoi(argv[3]) : 0);
    if (argc == 2 && std::strcmp(argv[1], "wakeups") == 0) return wakeups();
    if (argc == 2 && std::strcmp(argv[1], "startup") == 0) return startup();
    std::fprintf(stderr, "usage: pty_bench welcome|esc|output [kind [MB]]|wakeups|startup\n");
    return 2;
}
