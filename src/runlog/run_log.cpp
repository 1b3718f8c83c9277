// Appending and trimming cadencer.log, and a run's lines for standard error.
#include "runlog/run_log.h"

#include <cstdio>

#include "text/error_numbers.h"
#include "text/run_error.h"

namespace cadencer {
namespace {

// A log far past its bound (grown by hand) is read this far; its records
// beyond are given up when it is trimmed.
constexpr std::size_t longestRunLog = 16 * 1024 * 1024;

// Holds the log's handle for as long as appendToRunLog needs it, so that its early returns and a
// RunError thrown midway close it too. It can't be copied, since a second owner would close the
// same handle again.
class OpenLog {
public:
    OpenLog(FileCalls& calls, FileHandle file) : calls_(calls), file_(file) {}
    ~OpenLog() { calls_.close(file_); }
    OpenLog(const OpenLog&) = delete;
    OpenLog& operator=(const OpenLog&) = delete;

private:
    FileCalls& calls_;
    FileHandle file_;
};

// The text with each line feed as this system ends a line.
std::string withLineEnds(std::string_view text, std::string_view lineEnd) {
    if (lineEnd == "\n") return std::string(text);
    std::string result;
    for (char c : text) {
        if (c == '\n') {
            result += lineEnd;
        } else {
            result += c;
        }
    }
    return result;
}

// The newest whole records of the log that fit in `room` bytes, oldest
// first, with the system's line ends.
std::string newestRecords(std::string_view bytes, std::size_t room, std::string_view lineEnd) {
    const std::vector<LogRecord> records = readRecords(bytes);
    std::vector<std::string> kept;
    std::size_t size = 0;
    for (auto record = records.rbegin(); record != records.rend(); ++record) {
        // Measured after the line ends are converted, because a two-byte line end makes the text
        // longer than the record that was read.
        std::string text = withLineEnds(record->text + "\n", lineEnd);
        // Stops at the first record that doesn't fit instead of trying older ones, so what stays
        // has no gaps. With room for 100 and sizes 40, 50, 20 from the newest back, 40 and 50 stay
        // (90) and 20 would make 110.
        if (size + text.size() > room) break;
        size += text.size();
        kept.push_back(std::move(text));
    }
    std::string text;
    // The records were gathered newest first; going backwards again restores the log's order.
    for (auto record = kept.rbegin(); record != kept.rend(); ++record) text += *record;
    return text;
}

// The words endLines gives for a log that failed. Appending makes a missing file, so "not found"
// can only point to the directory; deviceIoError is also what openForAppending answers for
// something that is no regular file, hence its two explanations.
std::string reasonOf(int errorNumber) {
    switch (errorNumber) {
    case accessRefused: return "access refused";
    case diskFull: return "there is no room for it (the disk is full, or the file at its size limit)";
    case fileLocked: return "it is locked by another program";
    case deviceIoError: return "it is no regular file, or the disk failed";
    case fileNotFound:
    case pathNotFound: return "its directory is gone";
    default: return "error " + std::to_string(errorNumber);
    }
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

// Returns 0 or an error number; a RunError raised while reading or replacing the log is turned
// into its number, so callers have one kind of failure to handle.
int appendToRunLog(FileCalls& calls, const Directory& directory, const std::string& lines, const FileFacts& like) {
    const std::string record = withLineEnds(lines, calls.lineEnd());
    FileHandle file = noFile;
    bool created = false;
    if (const int number = calls.openForAppending(directory.handle(), runLogFileName, file, created); number != 0)
        return number;
    const OpenLog guard(calls, file);
    // Only a log made by this call takes its permissions from `like`; one that was already there
    // keeps its own.
    if (created) {
        if (const int number = calls.setPermissions(file, like); number != 0) return number;
    }
    try {
        const FileContent content = readWholeFile(calls, directory, runLogFileName, longestRunLog);
        if (!content.complete || content.bytes.size() + record.size() > runLogBound) {
            // The new record has first claim on the space, and old ones get what is left: with a
            // bound of 1000 and a record of 100, up to 900 bytes of them stay. The size test comes
            // before the subtraction, which is unsigned and would wrap. A log not read to its end
            // keeps no old records.
            const std::string kept =
                content.complete && record.size() < runLogBound
                    ? newestRecords(content.bytes, runLogBound - record.size(), calls.lineEnd())
                    : std::string();
            replaceFile(calls, directory, runLogFileName, kept + record);
            return 0;
        }
        // After a record cut short in the middle of a line, the next header
        // starts a line of its own.
        const std::string bytes =
            (content.bytes.empty() || content.bytes.back() == '\n' ? "" : std::string(calls.lineEnd())) + record;
        std::size_t written = 0;
        if (const int number = calls.write(file, bytes.data(), bytes.size(), written); number != 0) return number;
        // A write may succeed with fewer bytes than asked for; that is reported as a full disk,
        // since part of the record is missing.
        return written == bytes.size() ? 0 : diskFull;
    } catch (const RunError& error) {
        return error.number();
    }
}

std::vector<LogRecord> readRunLog(FileCalls& calls, const Directory& directory) {
    FileFacts facts;
    if (const int number = calls.inspect(directory.handle(), runLogFileName, facts); number != 0)
        throw RunError(number);
    // inspect reports a missing file as success with kind Missing, so no log yet means no records,
    // while real failures are raised.
    if (facts.kind == FileKind::Missing) return {};
    return readRecords(readWholeFile(calls, directory, runLogFileName, longestRunLog).bytes);
}

bool RunLog::write(const std::string& record) {
    FileFacts facts;
    int number = calls_.inspect(directory_.handle(), runLogFileName, facts);
    // Looked at before opening, so that a directory, for one, is named as what it is and not
    // reported as "access refused". unwritten_ keeps the first reason of the run, and later
    // failures don't replace it.
    if (number == 0 && facts.kind != FileKind::Missing && facts.kind != FileKind::Regular) {
        if (!unwritten_) unwritten_ = "it is not a regular file";
        return false;
    }
    if (number == 0) number = appendToRunLog(calls_, directory_, record, like_);
    // A log that lost its write permission says how to have it back.
    if (number == accessRefused && facts.kind == FileKind::Regular && facts.readOnly && !unwritten_)
        unwritten_ = "it is read-only; make it writable for this user, or remove it";
    // Comes after the read-only case, whose more helpful words would otherwise be lost to the
    // general ones. A failed inspect ends up here as well.
    if (number != 0 && !unwritten_) unwritten_ = reasonOf(number);
    return number == 0;
}

void RunLog::recordJob(const JobRecord& record) {
    // Whether the record reached the log is kept with a failed job, because endLines sends the
    // reader to the log only for jobs that are in it.
    const bool logged = write(jobRecordText(record));
    ran_.push_back({record.entryNumber, record.firstLine});
    if (!record.end.succeeded()) failed_.push_back({record, logged});
}

void RunLog::recordStop(const WallClock& when, int entryNumber, const std::string& how,
                        const std::vector<std::string>& words) {
    write(runStopText(when, entryNumber, how, words));
}

void RunLog::recordNormalEnd(const WallClock& when) {
    try {
        const std::vector<LogRecord> records = readRunLog(calls_, directory_);
        // An end is written only when the newest record is a stop, which it then follows; an empty
        // log, or one ending in another kind of record, is left alone.
        if (records.empty() || !records.back().stopsRun) return;
    } catch (const RunError&) {
        return;  // a log that cannot be read is told of when it cannot be written
    }
    write(runEndText(when));
}

// Gives one line for each failed job, in the order they were recorded, then one for the log if it
// couldn't be written. The result is empty when neither happened.
std::vector<std::string> RunLog::endLines() const {
    std::vector<std::string> lines;
    for (const Failed& failed : failed_) {
        const JobRecord& job = failed.job;
        std::string how;
        switch (job.end.way) {
        case CommandEnd::Way::Exited:
            how = "exited with status " + std::to_string(job.end.number);
            break;
        case CommandEnd::Way::Killed:
            how = "was killed by signal " + std::to_string(job.end.number);
            break;
        case CommandEnd::Way::Untold:
            how = "ended, but how could not be learnt (its status could not be read)";
            break;
        case CommandEnd::Way::RunEnded:
            how = job.end.cause == CommandEnd::Cause::TerminalLost ? "was ended when the terminal was lost"
                  : job.end.cause == CommandEnd::Cause::HangUp    ? "was ended when the run was ended by SIGHUP"
                                                                  : "was ended when the run was ended by SIGTERM";
            break;
        }
        char seconds[32];
        // A negative duration is shown as 0.0; 12.34 becomes "12.3".
        std::snprintf(seconds, sizeof seconds, "%.1f", job.seconds < 0 ? 0.0 : job.seconds);
        lines.push_back("cadencer: entry " + std::to_string(job.entryNumber) + " " + quoted(job.firstLine) + " " +
                        how + " after " + seconds + " s" + (failed.logged ? "; see " + runLogFileName : ""));
    }
    if (unwritten_) lines.push_back("cadencer: " + runLogFileName + " was not written: " + *unwritten_);
    return lines;
}

}  // namespace cadencer
