// listedit's program above the system it runs on: the command line, the
// directory, the plain modes and the editor, each with its messages and
// exit status.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "calendar/day_number.h"
#include "listedit/command_search.h"
#include "text/standard_streams.h"
#include "text/text_width.h"

namespace cadencer {

class FileCalls;

// Why a directory named on the command line could not be made current.
struct DirectoryRefusal {
    bool missing = false;  // there is no such directory
    std::string reason;    // the system's words; may be empty
};

// What listedit needs of the system it runs on.
struct ListeditPlatform {
    const char* version;
    // "terminal" or "console", as the user knows it.
    const char* screenName;
    // The files of the plain modes.
    FileCalls& files;
    // Today's day number from the local date; the plain modes have no console to ask.
    std::function<DayNumber()> today;
    // Makes the directory current; none when it did, else why not.
    std::function<std::optional<DirectoryRefusal>(const std::string&)> enterDirectory;
    // The command that makes a directory with its parents, as the user would type it.
    std::function<std::string(const std::string&)> makeDirectoryCommand;
    // Whether standard input and output are the screen the editor needs.
    std::function<bool()> hasScreen;
    // Whether standard output is a terminal or console, where --list fits its rows to 80 columns.
    std::function<bool()> outputIsScreen;
    // Runs the editor on this system's host in the current directory.
    std::function<int()> runEditor;
    // How the commands of the checklist find their programs here, for --check.
    ProgramSearch programs;
    // How the terminal counts the characters of a text, for the plain modes.
    CharacterSet characterSet = CharacterSet::Utf8;
    // The last line of --help: where the keys are described on this system.
    const char* keysHelp = "See listedit(1) for the keys.";
    // How its lines reach standard output and standard error.
    StandardWriter write = writeThroughStdio;
};

// `arguments` without the program name; returns the exit status.
int runListedit(const std::vector<std::string>& arguments, const ListeditPlatform& platform);

}  // namespace cadencer
