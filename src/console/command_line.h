// How a command line is carried out, the same on every host. Lines that
// only set or record drive and directory state are carried out in the
// program's own process, so that their effect lasts (a child's change of
// directory would end with it); every other line starts the interpreter.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "console/host.h"
#include "console/screen.h"
#include "files/file_calls.h"
#include "text/run_error.h"

namespace cadencer {

// What the line given to runCommand is for. The launcher's own lines say
// so, and so never reach the interpreter, whatever the texts they are made
// of hold.
enum class LineKind {
    Command,          // a checklist command, as the user wrote it
    DriveSelection,   // a drive letter and a colon
    DirectoryChange,  // "cd " and a directory, which is changed to or printed
    DirectoryRecord,  // "cd > " and a file, which receives the current directory
};

// Longest line that may start the interpreter: its command tail's limit, in
// columns as text/text_width.h counts them.
constexpr std::size_t longestInterpretedLine = 124;

// What carrying out a line works with: the host and the files, the screen
// it shows on, and the keys typed ahead.
struct LineContext {
    Host& host;
    FileCalls& files;
    Screen& screen;
    TypeAhead& typeAhead;
};

// What carrying out a line came to.
struct LineOutcome {
    // 0, or the error number of a failure to start the interpreter (5 for a
    // line too long for it), with the words for it where there are any.
    int error = 0;
    std::string failure;
    // How its command ended, when the line started the interpreter.
    std::optional<InterpreterRun> started;
    // Why a "cd >" line's file was not written, when it was not.
    std::optional<RunError> notWritten;
    // A change of directory (LineKind::DirectoryChange) to one that cannot
    // be entered: it said "Invalid directory".
    bool directoryRefused = false;
};

// Carries out one command line. Only a line that starts the interpreter
// takes the type-ahead; the others leave it for the command that follows. A
// "cd >" line that cannot write its file says so on the screen, as an
// interpreter would.
LineOutcome carryOutCommandLine(const std::string& commandLine, LineKind kind, const LineContext& context);

// The line "cd > name" writes: the directory as one field that reads back
// whole, then CR LF.
std::string directoryRecordOf(const std::string& directory);

}  // namespace cadencer
