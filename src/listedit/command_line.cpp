// Parsing listedit's arguments, and the output of --list, --check, --due and --log.
#include "listedit/command_line.h"

#include <algorithm>
#include <cstdint>

#include "checklist/checklist_file.h"
#include "console/glyphs.h"
#include "listedit/entry_columns.h"
#include "listedit/entry_records.h"
#include "listedit/file_check.h"
#include "listedit/run_results.h"
#include "runlog/run_log.h"

namespace cadencer {
namespace {

// Turns listedit's arguments into one mode with its options, and works out the text and exit
// status of the modes that print entries, checks or log records. A bad command line is reported
// through the parsed result, not thrown. The printing functions return a PlainOutput and leave the
// writing to their caller. A null pointer to bytes or records means that there is no file, which
// is not the same as an empty one. dueEntries builds on checkEntries, and that on
// reportedFindings, so a change to the findings reaches both --check and --due.
std::string problemLines(const FileReport& report) {
    std::string text;
    for (const Problem& problem : report.problems)
        text += checklistFileName + ":" + std::to_string(problem.line) + ": " + problem.text + "\n";
    return text;
}

std::string entryCount(std::size_t count) { return std::to_string(count) + (count == 1 ? " entry" : " entries"); }

const std::string noChecklistText = checklistFileName + ": there is none here; run listedit to create one\n";

}  // namespace

const char* const listeditUsage =
    "usage: listedit [--list [--wide | --tsv | --json] | --check | --due | --log [N]] [DIRECTORY] | --help | --version";

ListeditArguments parseListeditArguments(const std::vector<std::string>& arguments) {
    ListeditArguments parsed;
    bool haveDirectory = false;
    bool haveMode = false;
    // Marks what was parsed so far as bad and returns a copy of it, so that returning its result
    // ends the parse. A mode set earlier is overwritten; the other fields keep what they had.
    auto bad = [&](const std::string& why) {
        parsed.mode = ListeditMode::BadArgument;
        parsed.error = why;
        return parsed;
    };
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        if (argument == "--log") {
            // The flag only says that some mode was set, so --log --log is refused just as --list
            // --check is.
            if (haveMode) return bad("only one of --list, --check, --due and --log");
            haveMode = true;
            parsed.mode = ListeditMode::Log;
            // A number after it names an entry; "./7" names a directory.
            const std::string next = at + 1 < arguments.size() ? arguments[at + 1] : "";
            // At most two digits are taken, which also keeps the conversion in range: --log 12
            // asks for entry 12, while in --log 100 the 100 is left for the next turn of the loop,
            // which takes it as the directory.
            if (!next.empty() && next.size() <= 2 && next.find_first_not_of("0123456789") == std::string::npos) {
                parsed.logEntry = std::stoul(next);
                if (parsed.logEntry == 0) return bad("entries are numbered from 1");
                ++at;
            }
            continue;
        }
        if (argument == "--help" || argument == "--version") {
            if (arguments.size() != 1) return bad("'" + argument + "' stands alone");
            parsed.mode = argument == "--help" ? ListeditMode::Help : ListeditMode::Version;
            return parsed;
        }
        if (argument == "--list" || argument == "--check" || argument == "--due") {
            if (haveMode) return bad("only one of --list, --check, --due and --log");
            haveMode = true;
            parsed.mode = argument == "--list"    ? ListeditMode::List
                          : argument == "--check" ? ListeditMode::Check
                                                  : ListeditMode::Due;
            continue;
        }
        if (argument == "--wide") {
            parsed.wide = true;
            continue;
        }
        if (argument == "--tsv" || argument == "--json") {
            if (parsed.format != ListFormat::Table) return bad("only one of --tsv and --json");
            parsed.format = argument == "--tsv" ? ListFormat::Tsv : ListFormat::Json;
            continue;
        }
        if (argument.starts_with("-") && argument != "-") return bad("unknown option '" + argument + "'");
        // An empty argument is refused because an empty directory field already means the current
        // directory.
        if (haveDirectory || argument.empty()) return bad("unexpected argument '" + argument + "'");
        haveDirectory = true;
        parsed.directory = argument;
    }
    // Checked after the loop, because the options may come in any order: --tsv --list is as good
    // as --list --tsv. Without a mode the default Edit is still in place, so --tsv alone is
    // refused here too.
    if (parsed.format != ListFormat::Table && parsed.mode != ListeditMode::List) return bad("--tsv and --json go with --list");
    if (parsed.wide && (parsed.mode != ListeditMode::List || parsed.format != ListFormat::Table))
        return bad("--wide goes with --list alone");
    return parsed;
}

std::string listeditHelp(const std::string& keysHelp) {
    return std::string(listeditUsage) +
           "\n\n"
           "Edits cadencer.cfg, the checklist that cadencer runs, in the current\n"
           "directory or in DIRECTORY; offers to create one where there is none.\n\n"
           "  --list     print the entries as a table and exit: cut to 80 columns\n"
           "             on a screen, in full rows where the output goes to a file\n"
           "             or a pipe or with --wide; with --tsv, as tab-separated rows\n"
           "             under a header, with --json, as a JSON array; both with\n"
           "             the full texts\n"
           "  --due      print what the next start of cadencer runs, in order\n"
           "  --check    load the file as cadencer does and report, with its line,\n"
           "             everything a run would stop on or that is almost surely a\n"
           "             mistake; exit 0 when cadencer reads it and nothing looks\n"
           "             wrong, 1 when cadencer cannot read it or a run stops on it\n"
           "             (a file or directory it cannot write, a date it cannot\n"
           "             work out) or runs a command cut at 80 columns, 3 when\n"
           "             it reads it with warnings\n"
           "  --log [N]  print the records of cadencer.log, newest first: those of\n"
           "             entry N, or all of them\n"
           "  --help     show this text and exit\n"
           "  --version  show the version and exit\n\n"
           + keysHelp + "\n";
}

PlainOutput listEntries(const std::string* bytes, DayNumber today, CharacterSet set, ListFormat format,
                        const std::vector<LogRecord>& runLog) {
    if (bytes == nullptr) return {1, "", noChecklistText};
    const FileReport report = checkChecklist(*bytes, today, set);
    if (report.readability == Readability::Unreadable)
        return {1, "", problemLines(report) + checklistFileName + ": cannot be made sense of\n"};
    const std::string listed = format == ListFormat::Tsv      ? tsvOf(report.entries, today, runLog)
                               : format == ListFormat::Json   ? jsonOf(report.entries, today, runLog)
                               : format == ListFormat::Narrow ? narrowEntryTable(report.entries, today, set, runLog)
                                                              : entryTable(report.entries, today, set, runLog);
    // A run that stopped follows a table; beside the fields for scripts it goes to standard error.
    const std::string stopped = lastRunStopped(runLog);
    const bool table = format == ListFormat::Table || format == ListFormat::Narrow;
    const std::string note = stopped.empty() ? "" : stopped + "\n";
    // Problems go to err although the status is 0, so that out holds nothing but rows for a script
    // even when the file has flaws.
    return {0, listed + (table ? note : ""), problemLines(report) + (table ? "" : note)};
}

PlainOutput dueEntries(const RunCheck& check, const std::string* bytes, DayNumber today, CharacterSet set) {
    if (check.verdict == CheckVerdict::Stops) {
        // checkEntries puts its report in out; here it moves to err with status 1, so that out
        // holds the due list or nothing. A verdict with warnings still gets its list.
        const PlainOutput checked = checkEntries(check, bytes, today, set);
        return {1, "", checked.out};
    }
    return {0, dueList(check.entries, today), ""};
}

std::vector<Finding> reportedFindings(const RunCheck& check, const std::string* bytes, DayNumber today,
                                      CharacterSet set) {
    std::vector<Finding> findings = check.findings;
    if (check.loaded || bytes == nullptr) return findings;
    // What listedit makes of a file Cadencer does not read, where no finding names the line yet.
    const FileReport report = checkChecklist(*bytes, today, set);
    for (const Problem& problem : report.problems)
        if (std::none_of(findings.begin(), findings.end(), [&](const Finding& f) { return f.line == problem.line; }))
            findings.push_back({problem.line, problem.text});
    std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
        return (a.line == 0 ? INT32_MAX : a.line) < (b.line == 0 ? INT32_MAX : b.line);
    });
    // Added after the sort, so that it closes the list, behind the other findings without a line.
    if (report.readability == Readability::ListeditReads)
        findings.push_back({0, "listedit can open it and save it in the form Cadencer reads"});
    return findings;
}

PlainOutput checkEntries(const RunCheck& check, const std::string* bytes, DayNumber today, CharacterSet set) {
    if (check.missing) return {1, noChecklistText, ""};
    const std::vector<Finding> findings = reportedFindings(check, bytes, today, set);
    std::string out;
    for (const Finding& finding : findings)
        out += checklistFileName + (finding.line > 0 ? ":" + std::to_string(finding.line) : "") + ": " +
               (set == CharacterSet::Utf8 ? utf8AsShown(finding.text) : finding.text) + "\n";
    // Counts in check.findings, not in the merged list, so that what listedit added is not taken
    // for a warning of the run check.
    const std::size_t warnings = static_cast<std::size_t>(std::count_if(
        check.findings.begin(), check.findings.end(), [](const Finding& f) { return f.weight == Weight::Warning; }));
    // The first two branches follow the verdict alone. Below them, a loaded file is told apart by
    // whether a finding has the weight Stops; a file that did not load gets no closing line, its
    // findings being the whole report.
    if (check.verdict == CheckVerdict::Reads)
        out += checklistFileName + ": Cadencer reads it: " + entryCount(check.entries.size()) + "\n";
    else if (check.verdict == CheckVerdict::ReadsWithWarnings)
        out += checklistFileName + ": Cadencer reads it: " + entryCount(check.entries.size()) + ", with " +
               std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings") + "\n";
    else if (check.loaded && std::none_of(check.findings.begin(), check.findings.end(),
                                          [](const Finding& f) { return f.weight == Weight::Stops; }))
        out += checklistFileName + ": Cadencer reads it, but a run carries out a command other than the one written\n";
    else if (check.loaded)
        out += checklistFileName + ": Cadencer reads it, but a run stops on it\n";
    // The verdict's number is the exit status itself, which the help text gives as 0, 1 or 3, so
    // renumbering the enum would change what scripts see.
    return {static_cast<int>(check.verdict), out, ""};
}

PlainOutput logRecords(const std::vector<LogRecord>* records, const std::string* checklistBytes, std::size_t entry,
                       DayNumber today) {
    // Without a checklist an empty text is checked in its place; the report's entries are used
    // only where listed is true.
    const FileReport report = checkChecklist(checklistBytes ? *checklistBytes : "", today);
    const bool listed = checklistBytes != nullptr && report.readability != Readability::Unreadable;
    // Comes before the look at the log, so that a number past the end is named even where there is
    // no log. It also keeps the index entry - 1 below within the entries. Where the checklist
    // cannot be read, the number is let through unchecked.
    if (entry > 0 && listed && entry > report.entries.size())
        return {1, "", checklistFileName + ": there is no entry " + std::to_string(entry) + "; it holds " +
                           entryCount(report.entries.size()) + "\n"};
    if (records == nullptr) return {1, "", runLogFileName + ": there is none here; cadencer writes it when a job runs\n"};
    if (entry == 0) {
        const std::string stopped = lastRunStopped(*records);
        return {0, (stopped.empty() ? "" : stopped + "\n\n") +
                       recordsText(std::vector<LogRecord>(records->rbegin(), records->rend())),
                ""};
    }
    std::vector<LogRecord> found;
    if (listed) {
        found = recordsOfEntry(*records, entry, report.entries[entry - 1]);
    } else {
        // Without a readable checklist there is no command to compare, so the number alone
        // decides, and records that are no job are passed over. Walking backwards puts the newest
        // first.
        for (auto record = records->rbegin(); record != records->rend(); ++record)
            if (record->isJob && record->entryNumber == static_cast<int>(entry)) found.push_back(*record);
    }
    return {0, recordsText(found), ""};
}

}  // namespace cadencer
