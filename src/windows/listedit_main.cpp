// listedit.exe's entry point on the Windows console: what the program needs
// of the system, then the program.
#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "files/file_calls.h"
#include "listedit/editor.h"
#include "listedit/program.h"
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

}  // namespace

int main(int argc, char** argv) {
    const cadencer::ListeditPlatform platform{
        .version = CADENCER_VERSION,
        .screenName = "console",
        .today = localToday,
        .enterDirectory = [](const std::string& directory) -> std::optional<std::string> {
            if (SetCurrentDirectoryW(cadencer::wideOf(directory).c_str())) return std::nullopt;
            return std::string();
        },
        .hasScreen = [] { return cadencer::isConsole(STD_INPUT_HANDLE) && cadencer::isConsole(STD_OUTPUT_HANDLE); },
        .runEditor =
            [] {
                cadencer::ConsoleHost host;
                return cadencer::runEditor(host, cadencer::systemFileCalls(),
                                           cadencer::narrowOf(cadencer::currentWindowsDirectory()));
            },
    };
    return cadencer::runListedit(std::vector<std::string>(argv + 1, argv + argc), platform);
}
