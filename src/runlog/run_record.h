// The records of cadencer.log: what a due job that ran left, and the line
// of a cycle ended early, as plain text that less, grep and tail read well.
// Each record is a header line in a fixed form, for example
//   2026-12-21 07:30:02  entry 2  exit 1  12.4 s  Weekly: backup
// then, for a job, the command line after "  $ ", a directory it could not
// be run from after "  ! ", the last rows of its output after "  | ", and
// an empty line that ends it. A record without
// its empty line was cut short (the program was killed while writing it)
// and is skipped by every reader.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/command_end.h"
#include "console/host.h"

namespace cadencer {

inline const std::string runLogFileName = "cadencer.log";

struct JobRecord {
    WallClock started;
    int entryNumber = 0;
    std::string firstLine;  // the entry's first text line, without its padding
    std::string commandLine;
    CommandEnd end;
    double seconds = 0;  // how long the command took
    std::vector<std::string> outputRows;
    // The command's directory where it could not be entered ("Invalid
    // directory"): the command ran where the run stood.
    std::string missingDirectory;
};

// How a job ended, as its header says it: "exit 1", "signal 9",
// "ended by SIGTERM".
std::string endText(const CommandEnd& end);

// The bytes of a record, its ending empty line included.
std::string jobRecordText(const JobRecord& record);
// The record of a cycle ended by a key ("Esc", "Break") on an entry.
std::string cycleEndText(const WallClock& when, int entryNumber, const std::string& key);

// A complete record as read back.
struct LogRecord {
    std::string text;  // its lines, each with its line feed, without the empty line that ends it
    int entryNumber = 0;
    bool isJob = false;
    std::string result;  // the header's third field: "exit 1", "cycle ended by Esc"
    std::string commandLine;
};

// The complete records of a log's bytes, oldest first; a record cut short,
// and anything that is no record, is skipped. Its lines may end in LF or
// CR LF (a log written on Windows); the records' texts end theirs in LF.
std::vector<LogRecord> readRecords(std::string_view bytes);

// A job's result in a word or two: "ok", "exit 1", "signal 9", "cut short".
std::string shortResult(const LogRecord& record);

}  // namespace cadencer
