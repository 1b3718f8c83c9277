// listedit's command line, and the two modes that need no terminal.
#pragma once

#include <string>
#include <vector>

#include "calendar/day_number.h"

namespace cadencer {

enum class ListeditMode { Edit, List, Check, Help, Version, BadArgument };

struct ListeditArguments {
    ListeditMode mode = ListeditMode::Edit;
    std::string directory;  // empty for the current one
    std::string error;      // for BadArgument
};

// `arguments` without the program name.
ListeditArguments parseListeditArguments(const std::vector<std::string>& arguments);

extern const char* const listeditUsage;
std::string listeditHelp();

struct PlainOutput {
    int status = 0;
    std::string out;
    std::string err;
};

// --list and --check on the file's bytes; none when there is no file.
PlainOutput listEntries(const std::string* bytes, DayNumber today);
PlainOutput checkEntries(const std::string* bytes, DayNumber today);

}  // namespace cadencer
