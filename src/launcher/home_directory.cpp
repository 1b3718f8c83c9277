#include "launcher/home_directory.h"

#include "checklist/checklist_entry.h"
#include "checklist/field_reader.h"
#include "checklist/text_file.h"
#include "console/console.h"
#include "launcher/launcher_values.h"

namespace cadencer {

void captureHomeDirectory(Console& console, FileCalls& calls, std::string& homeDirectory) {
    console.runCommand("cd > " + scratchFileName);
    const std::string bytes = readWholeFile(calls, scratchFileName);
    FieldReader reader(bytes);
    homeDirectory = reader.readText();
    console.pollEvents();
    deleteFile(calls, scratchFileName);
}

std::string commandDirectoryOf(const std::string& command) {
    const auto backslash = command.rfind('\\');
    if (backslash == std::string::npos) return "";
    return command.substr(0, backslash);
}

void runEntry(Console& console, ChecklistEntry& entry, LauncherValues& values) {
    console.locate(22, 1, 0);
    console.runCommand(values.driveText);
    values.commandDirectory = commandDirectoryOf(entry.command);
    console.runCommand("cd " + values.commandDirectory);
    console.runCommand(entry.command);
    console.sleepSeconds(2);
    entry.lastRun = fixedText(console.systemDate(), dateWidth);
}

void restoreHomeDirectory(Console& console, const std::string& homeDirectory) {
    console.runCommand(homeDirectory.substr(0, 2));
    console.runCommand("cd " + homeDirectory);
}

}  // namespace cadencer
