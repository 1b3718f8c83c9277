// "cd > temp.dat", reading it back and deleting it; the lines that return home.
#include "launcher/home_directory.h"

#include "console/console.h"
#include "files/text_file.h"
#include "text/error_numbers.h"
#include "text/field_reader.h"
#include "text/run_error.h"

namespace cadencer {

void captureHomeDirectory(Console& console, FileCalls& calls, const Directory& start, std::string& homeDirectory) {
    console.runCommand("cd > " + scratchFileName, LineKind::DirectoryRecord);
    std::string record;
    try {
        record = readWholeFile(calls, start, scratchFileName).bytes;
    } catch (const RunError& error) {
        // Why it was not written says more than that it is not there.
        const std::optional<RunError>& notWritten = console.lineNotWritten();
        if (error.number() == fileNotFound && notWritten)
            throw RunError(fileNotFound, notWritten->failed(), notWritten->reason());
        throw;
    }
    FieldReader reader(record);
    if (reader.atEnd())
        throw RunError::ofFile(inputPastEnd, scratchFileName,
                               "is empty: the command interpreter wrote no directory into it");
    homeDirectory = reader.readText();
    console.pollEvents();
    deleteFile(calls, start, scratchFileName);
}

void restoreHomeDirectory(Console& console, const std::string& homeDirectory) {
    // "c:\work" sends "c:" and then "cd c:\work": under DOS, cd alone does not change the current
    // drive.
    console.runCommand(homeDirectory.substr(0, 2), LineKind::DriveSelection);
    console.runCommand("cd " + homeDirectory, LineKind::DirectoryChange);
}

}  // namespace cadencer
