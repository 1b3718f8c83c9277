// listedit's entry point: the command line, the directory, then the editor
// on the terminal or one of the plain modes.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "files/file_calls.h"
#include "files/text_file.h"
#include "console/run_error.h"
#include "listedit/command_line.h"
#include "listedit/editor.h"
#include "listedit/saving.h"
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
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday, (local.tm_year + 1900) % 10000);
    return cadencer::dayNumberOf(text);
}

std::string currentDirectory() {
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return ".";
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

int plainMode(cadencer::ListeditMode mode) {
    std::optional<std::string> bytes;
    try {
        const cadencer::Directory here(cadencer::systemFileCalls(), ".");
        bytes = cadencer::readChecklistBytes(cadencer::systemFileCalls(), here);
    } catch (const cadencer::RunError& error) {
        std::fprintf(stderr, "listedit: cadencer.cfg cannot be read (error %d)\n", error.number());
        return 1;
    }
    const std::string* given = bytes ? &*bytes : nullptr;
    const cadencer::PlainOutput output = mode == cadencer::ListeditMode::List
                                             ? cadencer::listEntries(given, localToday())
                                             : cadencer::checkEntries(given, localToday());
    std::fputs(output.out.c_str(), stdout);
    std::fputs(output.err.c_str(), stderr);
    return output.status;
}

}  // namespace

int main(int argc, char** argv) {
    using cadencer::ListeditMode;
    const cadencer::ListeditArguments arguments =
        cadencer::parseListeditArguments(std::vector<std::string>(argv + 1, argv + argc));
    switch (arguments.mode) {
    case ListeditMode::Help:
        std::fputs(cadencer::listeditHelp().c_str(), stdout);
        return 0;
    case ListeditMode::Version:
        std::printf("listedit %s\n", CADENCER_VERSION);
        return 0;
    case ListeditMode::BadArgument:
        std::fprintf(stderr, "listedit: %s; %s\n", arguments.error.c_str(), cadencer::listeditUsage);
        return 2;
    default:
        break;
    }
    if (!arguments.directory.empty() && ::chdir(arguments.directory.c_str()) != 0) {
        std::fprintf(stderr, "listedit: cannot use the directory '%s': %s\n", arguments.directory.c_str(),
                     std::strerror(errno));
        return 2;
    }
    if (arguments.mode != ListeditMode::Edit) return plainMode(arguments.mode);
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
        std::fprintf(stderr, "listedit: the editor needs a terminal; --list and --check do not\n");
        return 1;
    }
    try {
        cadencer::TerminalHost host;
        return cadencer::runEditor(host, cadencer::systemFileCalls(), currentDirectory());
    } catch (const cadencer::RunError& error) {
        std::fprintf(stderr, "listedit: error %d\n", error.number());
        return 1;
    }
}
