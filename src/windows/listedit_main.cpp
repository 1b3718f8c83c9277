// listedit.exe's entry point on the Windows console: what the program needs
// of the system, then the program.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "files/file_calls.h"
#include "listedit/editor.h"
#include "listedit/program.h"
#include "text/date_text.h"
#include "windows/arguments.h"
#include "windows/console_host.h"
#include "windows/directories.h"
#include "windows/standard_text.h"
#include "windows/wide_text.h"

#ifndef CADENCER_VERSION
#define CADENCER_VERSION "unknown"
#endif

namespace {

// Today's day number from the local date, as Cadencer's system date gives it.
cadencer::DayNumber localToday() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return cadencer::dayNumberOf(cadencer::dateText(now.wMonth, now.wDay, now.wYear));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const cadencer::ListeditPlatform platform{
        .version = CADENCER_VERSION,
        .screenName = "console",
        .files = cadencer::systemFileCalls(),
        .today = localToday,
        .enterDirectory = [](const std::string& directory) -> std::optional<cadencer::DirectoryRefusal> {
            if (SetCurrentDirectoryW(cadencer::wideOf(directory).c_str())) return std::nullopt;
            const DWORD error = GetLastError();
            return cadencer::DirectoryRefusal{error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND, ""};
        },
        .makeDirectoryCommand = [](const std::string& directory) { return "mkdir \"" + directory + "\""; },
        .hasScreen = [] { return cadencer::isConsole(STD_INPUT_HANDLE) && cadencer::isConsole(STD_OUTPUT_HANDLE); },
        .runEditor =
            [] {
                cadencer::ConsoleHost host;
                return cadencer::runEditor(host, cadencer::systemFileCalls(),
                                           cadencer::narrowOf(cadencer::currentWindowsDirectory()));
            },
        .keysHelp = "See README.txt beside listedit.exe for the keys.",
        .write = cadencer::writeStandardText,
    };
    return cadencer::runListedit(cadencer::programArguments(argc, argv), platform);
}
