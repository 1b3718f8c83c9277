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

// A variable of the environment; `otherwise` where it is not set.
std::string environmentText(const wchar_t* name, const std::string& otherwise) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return otherwise;
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    return cadencer::narrowOf(value);
}

std::vector<std::string> splitAt(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

// %VAR% expanded as cmd.exe expands it in a line it carries out, and as
// the run expands a command's directory.
std::string expandedText(const std::string& text) {
    return cadencer::narrowOf(cadencer::withVariablesExpanded(cadencer::wideOf(text)));
}

// Where cmd.exe looks for a program: the current directory, then PATH's
// directories, each name also with PATHEXT's extensions.
cadencer::ProgramSearch cmdSearch() {
    cadencer::ProgramSearch search;
    search.rules = cadencer::ProgramSearch::Rules::Cmd;
    for (const std::string& directory : splitAt(environmentText(L"PATH", ""), ';'))
        if (!directory.empty()) search.path.push_back(directory);
    for (const std::string& extension : splitAt(environmentText(L"PATHEXT", ".COM;.EXE;.BAT;.CMD"), ';'))
        if (!extension.empty()) search.extensions.push_back(extension);
    search.expand = expandedText;
    return search;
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
        .outputIsScreen = [] { return cadencer::isConsole(STD_OUTPUT_HANDLE); },
        .runEditor =
            [] {
                cadencer::ConsoleHost host;
                return cadencer::runEditor(host, cadencer::systemFileCalls(),
                                           cadencer::narrowOf(cadencer::currentWindowsDirectory()));
            },
        .programs = cmdSearch(),
        .keysHelp = "See README.txt beside listedit.exe for the keys.",
        .write = cadencer::writeStandardText,
    };
    return cadencer::runListedit(cadencer::programArguments(argc, argv), platform);
}
