// The records of cadencer.log: what a due job that ran left, and the line
// of a cycle ended early, as plain text that less, grep and tail read well.
// Each record is a header line in a fixed form, for example
//   2026-12-21 07:30:02  entry 2  exit 1  12.4 s  Weekly: backup
// then, for a job, the command line after "  $ ", a directory it could not
// be run from after "  ! ", the last rows of its output after "  | ", and
// an empty line that ends it. A run that stopped before its end leaves a
// record of its own, whose lines after "  ! " are what it said at its end:
//   2026-12-21 07:30:02  run  stopped by error 62
//     ! Unrecoverable error: 62: cadencer.cfg in /home/u/jobs is empty
// (a cycle ended by a key names the entry it was on: "entry 2  cycle ended
// by Esc"), and the next run that ends as it should says so after one:
//   2026-12-22 07:30:02  run  ended
// A record without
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
// "ended by SIGTERM", "status unknown".
std::string endText(const CommandEnd& end);

// The bytes of a record, its ending empty line included.
std::string jobRecordText(const JobRecord& record);
// The record of a run that stopped: how ("stopped by error 62", "cycle ended
// by Esc"), on which entry (0: before any), and what its end said.
std::string runStopText(const WallClock& when, int entryNumber, const std::string& how,
                        const std::vector<std::string>& words);
// The record of a run that ended as it should, after one that stopped.
std::string runEndText(const WallClock& when);

// A complete record as read back.
struct LogRecord {
    std::string text;  // its lines, each with its line feed, without the empty line that ends it
    std::string when;  // "2026-12-21 07:30:02"
    int entryNumber = 0;  // 0 for a record of the run as a whole
    bool isJob = false;
    bool stopsRun = false;  // a run that stopped before its end
    std::string result;  // the header's third field: "exit 1", "cycle ended by Esc", "stopped by error 62"
    std::string commandLine;
    std::vector<std::string> words;  // what a run that stopped said at its end
};

// The complete records of a log's bytes, oldest first; a record cut short,
// and anything that is no record, is skipped. Its lines may end in LF or
// CR LF (a log written on Windows); the records' texts end theirs in LF.
std::vector<LogRecord> readRecords(std::string_view bytes);

// Where the newest record of the runs is one of a run that stopped: "the
// last run stopped (2026-12-21 07:30:02): Unrecoverable error: 62: ...";
// empty where the last run recorded ended as it should, or none stopped.
std::string lastRunStopped(const std::vector<LogRecord>& records);

// A job's result in a word or two: "ok", "exit 1", "signal 9", "cut short".
std::string shortResult(const LogRecord& record);

}  // namespace cadencer
