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

// Carries out one command line; returns 0 or the error number of a failure
// to start the interpreter (5 for a line too long for it). Only a line that
// starts the interpreter takes the type-ahead; the others leave it for the
// command that follows. A "cd >" line that cannot write its file says so on
// the screen, as an interpreter would, and leaves the failure in `notWritten`.
// When the line started the interpreter, `started` (where given) learns how
// its command ended. A change of directory (LineKind::DirectoryChange) to
// one that cannot be entered says "Invalid directory" and sets `refused`.
int carryOutCommandLine(const std::string& commandLine, LineKind kind, Host& host, FileCalls& files,
                        Screen& screen, TypeAhead& typeAhead, std::optional<RunError>* notWritten = nullptr,
                        std::optional<InterpreterRun>* started = nullptr, bool* refused = nullptr);

// The line "cd > name" writes: the directory as one field that reads back
// whole, then CR LF.
std::string directoryRecordOf(const std::string& directory);

}  // namespace cadencer
