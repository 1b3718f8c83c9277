#include "support/faked_clock.h"
#include "support/shell_quoted.h"
#include <dirent.h>
#include <signal.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace cadencer::testing {
namespace {

constexpr const char* preload = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

// Where glibc keeps the named semaphore and the shared memory object, each
// named by its prefix and a process number.
constexpr const char* objectFolder = "/dev/shm/";
constexpr const char* objectPrefixes[] = {"sem.faketime_sem_", "faketime_shm_"};

// What libfaketime left for processes that have ended: those killed, and
// those whose number a program took over by exec from the one that loaded
// the library first (`env` in a shell's command line), which never remove
// theirs. Removed when the test program ends, so that runs of the tests do
// not fill /dev/shm. A name whose process runs is left alone; one whose
// number a new process has just taken is only a name, which the library's
// processes no longer need once they have opened it.
void forgetEndedHolders() {
    DIR* directory = ::opendir(objectFolder);
    if (directory == nullptr) return;
    while (const dirent* entry = ::readdir(directory)) {
        for (const char* prefix : objectPrefixes) {
            if (std::strncmp(entry->d_name, prefix, std::strlen(prefix)) != 0) continue;
            char* end = nullptr;
            const long process = std::strtol(entry->d_name + std::strlen(prefix), &end, 10);
            if (*end != '\0' || process <= 0) continue;
            if (::kill(static_cast<pid_t>(process), 0) != 0 && errno == ESRCH) forgetFakedClockOf(static_cast<pid_t>(process));
        }
    }
    ::closedir(directory);
}

struct SweepAtExit {
    ~SweepAtExit() { forgetEndedHolders(); }
} sweepAtExit;

}  // namespace

std::vector<std::string> fasterClock(const std::string& faketime) {
    return {std::string("LD_PRELOAD=") + preload, "FAKETIME=" + faketime, "FAKETIME_DONT_FAKE_MONOTONIC=0",
            "ASAN_OPTIONS=verify_asan_link_order=0"};
}

std::string fasterClockCommand(const std::string& faketime) {
    std::string removal = "rm -f";
    for (const char* prefix : objectPrefixes) removal += std::string(" ") + objectFolder + prefix + "$$";
    std::string command = "sh -c " + shellQuoted(removal + "; exec env \"$@\"") + " faked-clock";
    for (const std::string& variable : fasterClock(faketime)) command += " " + shellQuoted(variable);
    return command;
}

void forgetFakedClockOf(pid_t process) {
    for (const char* prefix : objectPrefixes) {
        char path[64];
        std::snprintf(path, sizeof path, "%s%s%ld", objectFolder, prefix, static_cast<long>(process));
        ::unlink(path);
    }
}

}  // namespace cadencer::testing
