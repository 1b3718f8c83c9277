/*
 * Sends drive, directory and command lines to the console's interpreter around an entry's run.
 * captureHomeDirectory supplies the text that restoreHomeDirectory needs, so it comes first, while
 * the interpreter still works in the start directory.
 */
#include "launcher/home_directory.h"

#include "checklist/checklist_entry.h"
#include "checklist/field_reader.h"
#include "files/text_file.h"
#include "console/console.h"
#include "launcher/launcher_values.h"

namespace cadencer {

void captureHomeDirectory(Console& console, FileCalls& calls, const Directory& start, std::string& homeDirectory) {
    console.runCommand("cd > " + scratchFileName, LineKind::DirectoryRecord);
    // A missing scratch file raises an error here and leaves homeDirectory as it was.
    FieldReader reader(readWholeFile(calls, start, scratchFileName).bytes);
    homeDirectory = reader.readText();
    console.pollEvents();
    deleteFile(calls, start, scratchFileName);
}

std::string commandDirectoryOf(const std::string& command) {
    const auto backslash = command.rfind('\\');
    if (backslash == std::string::npos) return "";
    return command.substr(0, backslash);
}

void runEntry(Console& console, ChecklistEntry& entry, LauncherValues& values) {
    console.locate(22, 1, 0);
    console.runCommand(values.driveText, LineKind::DriveSelection);
    values.commandDirectory = commandDirectoryOf(entry.command);
    // Only a change of directory, whatever the command's text holds: on
    // Linux the backslash is often shell escaping ("-exec rm {} \;").
    console.runCommand("cd " + values.commandDirectory, LineKind::DirectoryChange);
    console.runCommand(entry.command);
    console.sleepSeconds(2);
    // The date is read after the command and the wait, so a run that crosses midnight gets the
    // later day.
    entry.lastRun = fixedText(console.systemDate(), dateWidth);
}

void restoreHomeDirectory(Console& console, const std::string& homeDirectory) {
    // "c:\work" sends "c:" and then "cd c:\work": under DOS, cd alone does not change the current
    // drive.
    console.runCommand(homeDirectory.substr(0, 2), LineKind::DriveSelection);
    console.runCommand("cd " + homeDirectory, LineKind::DirectoryChange);
}

}  // namespace cadencer
