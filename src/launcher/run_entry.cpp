// The drive, cd and command lines of a due entry, its log record and its stamp.
#include "launcher/run_entry.h"

#include <chrono>

#include "checklist/checklist_entry.h"
#include "console/console.h"
#include "launcher/launcher_values.h"
#include "runlog/run_log.h"
#include "text/text_width.h"

namespace cadencer {

std::string commandDirectoryOf(const std::string& command) {
    const auto backslash = command.rfind('\\');
    if (backslash == std::string::npos) return "";
    return command.substr(0, backslash);
}

namespace {

std::string withoutBlanksAround(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

JobRecord jobRecordOf(const CommandReport& report, const ChecklistEntry& entry, int entryNumber) {
    JobRecord record;
    record.started = report.started;
    record.entryNumber = entryNumber;
    record.firstLine = withoutBlanksAround(entry.screenLines[0]);
    // The padding that the interpreter got too is left out, so that no line ends in blanks.
    record.commandLine = withoutPadding(report.commandLine);
    record.end = report.end;
    record.seconds = std::chrono::duration<double>(report.took).count();
    record.outputRows = report.outputRows;
    return record;
}

}  // namespace

void runEntry(Console& console, ChecklistEntry& entry, LauncherValues& values, RunLog* log, int entryNumber) {
    console.locate(22, 1, 0);
    console.runCommand(values.driveText, LineKind::DriveSelection);
    values.commandDirectory = commandDirectoryOf(entry.command);
    // Only a change of directory, whatever the command's text holds: on
    // Linux the backslash is often shell escaping ("-exec rm {} \;").
    const bool entered = console.runCommand("cd " + values.commandDirectory, LineKind::DirectoryChange);
    console.runCommand(entry.command);
    if (const auto report = console.takeCommandReport(); report && log != nullptr) {
        JobRecord record = jobRecordOf(*report, entry, entryNumber);
        if (!entered) record.missingDirectory = values.commandDirectory;
        log->recordJob(record);
    }
    console.sleepSeconds(2);
    entry.lastRun = fixedText(console.systemDate(), dateWidth);
}

}  // namespace cadencer
