// Writing and reading the records' headers and lines.
#include "runlog/run_record.h"

#include <cctype>
#include <cstdio>

namespace cadencer {
namespace {

// Turns the outcomes of jobs and runs into text records and parses such text back. The three
// record writers build a header of fields parted by two blanks, add marked lines and close with an
// empty line. readRecords goes the other way: a line that readHeader accepts opens a record, the
// lines after it are added, and an empty line completes it. The marks and the wording of the
// results are a contract between both sides, so a change to one needs the other changed too.
// Nothing is kept between calls.
constexpr std::string_view commandMark = "  $ ";
constexpr std::string_view outputMark = "  | ";
constexpr std::string_view wordsMark = "  ! ";
constexpr std::string_view runField = "run";
constexpr std::string_view fieldGap = "  ";

// The remainders bound the width of each field, so values that are not negative give exactly the
// 19 characters that readHeader cuts off.
std::string dateTimeText(const WallClock& when) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", when.year % 10000, when.month % 100,
                  when.day % 100, when.hour % 100, when.minute % 100, when.second % 100);
    return text;
}

std::string secondsText(double seconds) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f s", seconds < 0 ? 0.0 : seconds);
    return text;
}

// "2026-12-21 07:30:02": digits where the form has them.
bool startsWithDateTime(std::string_view line) {
    // Only the form is checked, not the ranges: "2026-99-99 99:99:99" passes.
    constexpr std::string_view form = "dddd-dd-dd dd:dd:dd";
    if (line.size() < form.size()) return false;
    for (std::size_t k = 0; k < form.size(); ++k) {
        const bool digit = std::isdigit(static_cast<unsigned char>(line[k])) != 0;
        if (form[k] == 'd' ? !digit : line[k] != form[k]) return false;
    }
    return true;
}

// The next field of a header, up to the gap of two blanks after it.
std::string_view takeField(std::string_view& rest) {
    // Single blanks stay inside a field: "entry 2  exit 1  12.4 s" gives "entry 2" and leaves
    // "exit 1  12.4 s". Without a gap the whole rest is the field and nothing is left.
    const std::size_t gap = rest.find(fieldGap);
    const std::string_view field = rest.substr(0, gap);
    rest = gap == std::string_view::npos ? std::string_view() : rest.substr(gap + fieldGap.size());
    return field;
}

// Reads a header line into the record; false when the line is none.
bool readHeader(std::string_view line, LogRecord& record) {
    if (!startsWithDateTime(line)) return false;
    std::string_view rest = line.substr(19);
    if (!rest.starts_with(fieldGap)) return false;
    rest.remove_prefix(fieldGap.size());
    const std::string_view entry = takeField(rest);
    int number = 0;
    if (entry != runField) {
        // "entry " takes 6 characters, so a length of 7 to 9 means one to three digits; the number
        // stays at 999 or below and cannot overflow.
        if (!entry.starts_with("entry ") || entry.size() == 6 || entry.size() > 9) return false;
        for (char digit : entry.substr(6)) {
            if (!std::isdigit(static_cast<unsigned char>(digit))) return false;
            number = number * 10 + (digit - '0');
        }
    }
    record.when = std::string(line.substr(0, 19));
    record.entryNumber = number;
    record.result = std::string(takeField(rest));
    // Told by the wording alone: a `how` given to runStopText reads back as a stop only if it
    // begins with one of these. A job's "ended by SIGTERM" matches neither and stays a job.
    record.stopsRun = record.result.starts_with("cycle ended") || record.result.starts_with("stopped");
    record.isJob = entry != runField && !record.stopsRun;
    return !record.result.empty();
}

}  // namespace

std::string endText(const CommandEnd& end) {
    switch (end.way) {
    case CommandEnd::Way::Exited:
        return "exit " + std::to_string(end.number);
    case CommandEnd::Way::Killed:
        return "signal " + std::to_string(end.number);
    case CommandEnd::Way::Untold:
        return "status unknown";
    case CommandEnd::Way::RunEnded:
        switch (end.cause) {
        case CommandEnd::Cause::Terminate: return "ended by SIGTERM";
        case CommandEnd::Cause::HangUp: return "ended by SIGHUP";
        case CommandEnd::Cause::TerminalLost: return "ended by lost terminal";
        }
    }
    // Reached for a value without a case above; it still begins with "ended", which shortResult
    // looks for.
    return "ended";
}

std::string jobRecordText(const JobRecord& record) {
    std::string text = dateTimeText(record.started) + "  entry " + std::to_string(record.entryNumber) + "  " +
                       endText(record.end) + "  " + secondsText(record.seconds);
    // The free text comes last, where readHeader no longer looks, so double blanks in it do no
    // harm.
    if (!record.firstLine.empty()) text += "  " + record.firstLine;
    text += "\n";
    text += std::string(commandMark) + record.commandLine + "\n";
    if (!record.missingDirectory.empty())
        text += std::string(wordsMark) + "Invalid directory " + record.missingDirectory +
                ": it cannot be entered, so the command ran where the run stood\n";
    for (const std::string& row : record.outputRows) {
        // An empty row keeps its mark, so that no line of a record is empty.
        text += row.empty() ? std::string("  |") : std::string(outputMark) + row;
        text += "\n";
    }
    // This empty line completes the record; without it readRecords would drop the record.
    return text + "\n";
}

std::string runStopText(const WallClock& when, int entryNumber, const std::string& how,
                        const std::vector<std::string>& words) {
    std::string text = dateTimeText(when) + "  " +
                       (entryNumber > 0 ? "entry " + std::to_string(entryNumber) : std::string(runField)) + "  " +
                       how + "\n";
    // An empty string still leaves its mark on the line, so it cannot end the record early.
    for (const std::string& line : words) text += std::string(wordsMark) + line + "\n";
    return text + "\n";
}

// "ended" is neither a job nor a stop to readHeader, so as the newest record it silences
// lastRunStopped.
std::string runEndText(const WallClock& when) { return dateTimeText(when) + "  " + std::string(runField) + "  ended\n\n"; }

std::vector<LogRecord> readRecords(std::string_view bytes) {
    std::vector<LogRecord> records;
    // The record being gathered; one still open when the bytes run out is never added.
    std::optional<LogRecord> open;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        if (end == std::string_view::npos) break;  // a last line without its line feed was cut short
        std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(end + 1);
        // A log written on Windows ends its lines in CR LF.
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.empty()) {
            if (open) records.push_back(std::move(*open));
            // Moving from the optional leaves it engaged, so it must be emptied here, or later
            // stray lines would be added to it.
            open.reset();
            continue;
        }
        LogRecord header;
        // Rows of output carry their mark, so a command that prints a date and time cannot open a
        // record.
        if (readHeader(line, header)) {
            open = std::move(header);  // a record still open here was cut short
        } else if (!open) {
            continue;
        } else if (line.starts_with(commandMark) && open->isJob && open->commandLine.empty()) {
            open->commandLine = std::string(line.substr(commandMark.size()));
        } else if (line.starts_with(wordsMark) && open->stopsRun) {
            open->words.emplace_back(line.substr(wordsMark.size()));
        }
        // Every line of an open record lands here, the header too; output rows and a job's missing
        // directory are kept only in this text.
        open->text.append(line);
        open->text += '\n';
    }
    return records;
}

std::string lastRunStopped(const std::vector<LogRecord>& records) {
    // Only the newest record counts: a complete job record after a stop hides it.
    if (records.empty() || !records.back().stopsRun) return {};
    const LogRecord& stop = records.back();
    return "the last run stopped (" + stop.when + "): " + (stop.words.empty() ? stop.result : stop.words.front());
}

std::string shortResult(const LogRecord& record) {
    if (record.result == "exit 0") return "ok";
    // A run's plain "ended" would match as well, so this suits records of jobs.
    if (record.result.starts_with("ended")) return "cut short";
    return record.result;
}

}  // namespace cadencer
