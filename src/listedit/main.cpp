// listedit's entry point on a Linux terminal: what the program needs of the
// system, then the program.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "files/file_calls.h"
#include "listedit/editor.h"
#include "listedit/program.h"
#include "terminal/terminal_host.h"

#ifndef CADENCER_VERSION
#define CADENCER_VERSION "unknown"
#endif

namespace {

// Today's day number from the local date, as Cadencer's system date gives it.
cadencer::DayNumber localToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    // tm_mon counts from 0 and tm_year from 1900, so the values 2, 5 and 124 give 03-05-2024. The
    // remainder keeps the year to four digits.
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday, (local.tm_year + 1900) % 10000);
    return cadencer::dayNumberOf(text);
}

std::string currentDirectory() {
    std::vector<char> buffer(4096);
    // Only a buffer that is too small is worth another try, with 8192 bytes after 4096 and so on.
    // After other errors "." still stands for the current directory.
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return ".";
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

}  // namespace

int main(int argc, char** argv) {
    // The functions are only stored here; runListedit decides which of them to call and when.
    const cadencer::ListeditPlatform platform{
        .version = CADENCER_VERSION,
        .screenName = "terminal",
        .today = localToday,
        .enterDirectory = [](const std::string& directory) -> std::optional<std::string> {
            if (::chdir(directory.c_str()) == 0) return std::nullopt;
            return std::string(std::strerror(errno));
        },
        .hasScreen = [] { return ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO); },
        .runEditor =
            [] {
                // The host exists only while the editor runs. An error that leaves the editor
                // destroys it first, before runListedit prints its message.
                cadencer::TerminalHost host;
                return cadencer::runEditor(host, cadencer::systemFileCalls(), currentDirectory());
            },
    };
    return cadencer::runListedit(std::vector<std::string>(argv + 1, argv + argc), platform);
}
