// Measures the built program on a pseudo-terminal; run by tools/bench.sh.
//   pty_bench welcome  processor time and bytes written by a run that only pauses, and by dialog's pause
//   pty_bench esc      time from Esc on a countdown to the termination message
//   pty_bench output   a command writing 1 MB, inside the program and on a plain terminal
//   pty_bench startup  time to the first bytes and peak memory, beside dialog
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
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

int esc() {
    TempDirectory directory;
    writeFile("cadencer.cfg", dueEntry("true"));
    PtyProgram::Options options;
    options.arguments = {cadencerBinary()};
    options.directory = directory.path();
    options.environment = fasterClock("@1994-03-15 08:00:00 x1");
    PtyProgram program(options);
    if (!program.waitForText("<Countdown", 30s)) return 1;
    std::this_thread::sleep_for(300ms);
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

int output() {
    TempDirectory directory;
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
    std::printf("1 MB of output: %.3f s on a plain terminal, %.3f s inside Cadencer (%.2fx)\n", plainSeconds,
                insideSeconds, insideSeconds / plainSeconds);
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

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "welcome") == 0) return welcome();
    if (argc == 2 && std::strcmp(argv[1], "esc") == 0) return esc();
    if (argc == 2 && std::strcmp(argv[1], "output") == 0) return output();
    if (argc == 2 && std::strcmp(argv[1], "startup") == 0) return startup();
    std::fprintf(stderr, "usage: pty_bench welcome|esc|output|startup\n");
    return 2;
}
