// cadencer.log in the directory the run started in: each record appended
// with one write, the file kept to its newest records within a bound, and
// never a reason for a run to stop or change. What went wrong is told in
// the lines for standard error at the end.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "files/text_file.h"
#include "runlog/run_record.h"

namespace cadencer {

// The newest records that fit in this many bytes are kept.
constexpr std::size_t runLogBound = 256 * 1024;

// Appends the record to the log, or rewrites the log with the newest whole
// records that fit beside it when it would grow past the bound. A new log
// gets the permissions of `like`, and may always be written by its owner.
// The record's lines end in line feeds; the log's end as the system ends
// them (FileCalls::lineEnd), and a log read back may have either. Returns 0
// or the error number.
int appendToRunLog(FileCalls& calls, const Directory& directory, const std::string& record, const FileFacts& like);

// The complete records of the log, oldest first; none when there is no log.
// Raises the error number when it cannot be read.
std::vector<LogRecord> readRunLog(FileCalls& calls, const Directory& directory);

// A run's log: the records of its jobs as they end, and what to tell of
// them once the terminal is given back.
class RunLog {
public:
    // `like` is what the checklist is, for a log that is new.
    RunLog(FileCalls& calls, const Directory& directory, const FileFacts& like)
        : calls_(calls), directory_(directory), like_(like) {}

    void recordJob(const JobRecord& record);
    // A run that stopped before its end: how, on which entry (0 before any),
    // and what its end said.
    void recordStop(const WallClock& when, int entryNumber, const std::string& how,
                    const std::vector<std::string>& words);
    // A run that ended as it should: said only after a record of one that
    // stopped, so that the log's newest word on the runs is true.
    void recordNormalEnd(const WallClock& when);

    // The jobs that ran in this run, in order: the entry's number and its
    // first text line.
    struct RanJob {
        int entryNumber = 0;
        std::string firstLine;
    };
    const std::vector<RanJob>& ranJobs() const { return ran_; }

    // A line for each job that did not end with status 0, and one when the
    // log could not be written, with the reason.
    std::vector<std::string> endLines() const;

private:
    bool write(const std::string& record);

    struct Failed {
        JobRecord job;
        bool logged = false;
    };
    FileCalls& calls_;
    const Directory& directory_;
    FileFacts like_;
    std::vector<Failed> failed_;
    std::vector<RanJob> ran_;
    std::optional<std::string> unwritten_;  // why the log was first not written
};

}  // namespace cadencer
