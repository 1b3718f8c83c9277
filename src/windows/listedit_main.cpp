// listedit.exe's entry point: the command line, the directory, then the
// editor on the console or one of the plain modes.
#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "console/run_error.h"
#include "files/file_calls.h"
#include "files/text_file.h"
#include "listedit/command_line.h"
#include "listedit/editor.h"
#include "listedit/saving.h"
#include "windows/console_host.h"
#include "windows/directories.h"
#include "windows/wide_text.h"

#ifndef CADENCER_VERSION
#define CADENCER_VERSION "unknown"
#endif

namespace {

// Today's day number from the local date, as Cadencer's system date gives it.
cadencer::DayNumber localToday() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char text[32];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", now.wMonth, now.wDay, now.wYear % 10000);
    return cadencer::dayNumberOf(text);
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

bool isConsole(DWORD which) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(which), &mode) != 0;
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
    if (!arguments.directory.empty() &&
        !SetCurrentDirectoryW(cadencer::wideOf(arguments.directory).c_str())) {
        std::fprintf(stderr, "listedit: cannot use the directory '%s'\n", arguments.directory.c_str());
        return 2;
    }
    if (arguments.mode != ListeditMode::Edit) return plainMode(arguments.mode);
    if (!isConsole(STD_INPUT_HANDLE) || !isConsole(STD_OUTPUT_HANDLE)) {
        std::fprintf(stderr, "listedit: the editor needs a console; --list and --check do not\n");
        return 1;
    }
    try {
        cadencer::ConsoleHost host;
        return cadencer::runEditor(host, cadencer::systemFileCalls(),
                                   cadencer::narrowOf(cadencer::currentWindowsDirectory()));
    } catch (const cadencer::RunError& error) {
        std::fprintf(stderr, "listedit: error %d\n", error.number());
        return 1;
    }
}
