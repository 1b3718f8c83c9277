// listedit's entry point on a Linux terminal: what the program needs of the
// system, then the program.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "files/file_calls.h"
#include "listedit/editor.h"
#include "listedit/program.h"
#include "terminal/terminal_capabilities.h"
#include "terminal/terminal_charset.h"
#include "terminal/terminal_host.h"
#include "text/date_text.h"

#ifndef CADENCER_VERSION
// A build that defines CADENCER_VERSION itself keeps its value; otherwise the version reads
// "unknown".
#define CADENCER_VERSION "unknown"
#endif

namespace {

// Today's day number from the local date, as Cadencer's system date gives it.
cadencer::DayNumber localToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    // `tm_mon` counts months from 0 and `tm_year` counts years from 1900: for 5 March 2024 they
    // hold 2 and 124, and dateText gets 3, 5, 2024.
    return cadencer::dayNumberOf(cadencer::dateText(local.tm_mon + 1, local.tm_mday, local.tm_year + 1900));
}

// Where the shell looks for a program: PATH's directories, or the shell's
// own list where PATH is not set.
cadencer::ProgramSearch shellSearch() {
    const char* path = std::getenv("PATH");
    std::string rest = path != nullptr ? path : "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";
    cadencer::ProgramSearch search;
    // Each turn takes the piece before the first colon, then erases it with its colon. Empty
    // pieces are kept: "/a::/b" gives "/a", "" and "/b".
    for (std::size_t colon; (colon = rest.find(':')) != std::string::npos; rest.erase(0, colon + 1))
        search.path.push_back(rest.substr(0, colon));
    // The last directory has no colon after it, so the loop leaves it in `rest`; a PATH without
    // colons is added whole here.
    search.path.push_back(rest);
    return search;
}

std::string currentDirectory() {
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        // ERANGE means only that the path did not fit, so the buffer doubles (4096, 8192, ...) and
        // the call is repeated. On another error a larger buffer would not help, and "." stands
        // for the directory.
        if (errno != ERANGE) return ".";
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

}  // namespace

int main(int argc, char** argv) {
    const cadencer::ListeditPlatform platform{
        .version = CADENCER_VERSION,
        .screenName = "terminal",
        .files = cadencer::systemFileCalls(),
        .today = localToday,
        .enterDirectory = [](const std::string& directory) -> std::optional<cadencer::DirectoryRefusal> {
            if (::chdir(directory.c_str()) == 0) return std::nullopt;
            // Initializers in braces run left to right, so errno is compared before strerror is
            // called.
            return cadencer::DirectoryRefusal{errno == ENOENT, std::strerror(errno)};
        },
        .makeDirectoryCommand =
            [](const std::string& directory) {
                std::string quoted = "'";
                // Nothing can be escaped inside a shell's single quotes, so a quote in the name
                // closes them, adds \' and opens them again: it's becomes 'it'\''s'.
                for (char c : directory) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
                return "mkdir -p " + quoted + "'";
            },
        .hasScreen =
            [] {
                return cadencer::isTerminal(STDIN_FILENO) && cadencer::isTerminal(STDOUT_FILENO) &&
                       cadencer::terminalCapabilities().addressesCursor;
            },
        .outputIsScreen = [] { return cadencer::isTerminal(STDOUT_FILENO); },
        .runEditor =
            [] {
                // The optional lets the host be built inside the try and used after it, so a
                // TerminalRefused is caught only from construction, not from the editor's run. The
                // host is destroyed when this function returns, after runEditor is done.
                std::optional<cadencer::TerminalHost> host;
                try {
                    host.emplace(cadencer::TerminalHost::Paste::Bracketed, cadencer::TerminalHost::AtEnd::Erase,
                                 "listedit", cadencer::TerminalHost::WhileTooSmall::KeysDropped);
                } catch (const cadencer::TerminalRefused& refused) {
                    std::fprintf(stderr, "listedit: %s\n", refused.what());
                    return 1;
                }
                return cadencer::runEditor(*host, cadencer::systemFileCalls(), currentDirectory());
            },
        .programs = shellSearch(),
        .characterSet = cadencer::localeEncoding().characterSet(),
    };
    // The program's own name, argv[0], is left out: "listedit a b" passes "a" and "b".
    return cadencer::runListedit(std::vector<std::string>(argv + 1, argv + argc), platform);
}
