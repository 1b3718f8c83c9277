/*
 * Turns listedit's arguments into a mode and a directory, and builds the text and exit status of
 * the two modes that need no terminal. Nothing is read or printed here: the caller passes the
 * file's bytes, or null when there is no file, and gets back what belongs on each output stream.
 * Both modes rest on checkChecklist and differ in how they judge its report.
 */
#include "listedit/command_line.h"

#include "checklist/checklist_file.h"
#include "listedit/entry_columns.h"
#include "listedit/file_check.h"

namespace cadencer {
namespace {

std::string problemLines(const FileReport& report) {
    std::string text;
    for (const Problem& problem : report.problems)
        text += checklistFileName + ":" + std::to_string(problem.line) + ": " + problem.text + "\n";
    return text;
}

std::string entryCount(std::size_t count) { return std::to_string(count) + (count == 1 ? " entry" : " entries"); }

const std::string noChecklistText = checklistFileName + ": there is none here; run listedit to create one\n";

}  // namespace

// Ends without a line break, so listeditHelp adds its own. The header's extern declaration gives
// this const pointer external linkage.
const char* const listeditUsage = "usage: listedit [--list | --check] [DIRECTORY] | --help | --version";

ListeditArguments parseListeditArguments(const std::vector<std::string>& arguments) {
    ListeditArguments parsed;
    bool haveDirectory = false;
    bool haveMode = false;
    // Returns a copy of parsed, so the first bad argument ends the parse; a directory already
    // taken stays in the result.
    auto bad = [&](const std::string& why) {
        parsed.mode = ListeditMode::BadArgument;
        parsed.error = why;
        return parsed;
    };
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "--version") {
            // Counts the whole command line, so "--list --help" is refused as well as "--help
            // --list".
            if (arguments.size() != 1) return bad("'" + argument + "' stands alone");
            parsed.mode = argument == "--help" ? ListeditMode::Help : ListeditMode::Version;
            return parsed;
        }
        if (argument == "--list" || argument == "--check") {
            // Repeating the same option is refused too, not only mixing the two.
            if (haveMode) return bad("only one of --list and --check");
            haveMode = true;
            parsed.mode = argument == "--list" ? ListeditMode::List : ListeditMode::Check;
            continue;
        }
        // A lone "-" passes as a directory name. A directory that starts with a dash has to be
        // given as "./-name".
        if (argument.starts_with("-") && argument != "-") return bad("unknown option '" + argument + "'");
        // An empty argument is refused because an empty directory already means the current one.
        if (haveDirectory || argument.empty()) return bad("unexpected argument '" + argument + "'");
        haveDirectory = true;
        parsed.directory = argument;
    }
    return parsed;
}

std::string listeditHelp() {
    return std::string(listeditUsage) +
           "\n\n"
           "Edits cadencer.cfg, the checklist that cadencer runs, in the current\n"
           "directory or in DIRECTORY; offers to create one where there is none.\n\n"
           "  --list     print the entries as a table and exit\n"
           "  --check    report every problem with its line number; exit 0 when\n"
           "             cadencer reads the file, 1 when it does not\n"
           "  --help     show this text and exit\n"
           "  --version  show the version and exit\n\n"
           "See listedit(1) for the keys.\n";
}

PlainOutput listEntries(const std::string* bytes, DayNumber today) {
    if (bytes == nullptr) return {1, "", noChecklistText};
    const FileReport report = checkChecklist(*bytes, today);
    // Only an unreadable file fails here. One that listedit alone can read is still listed with
    // status 0, and its problems go to the error stream, apart from the table.
    if (report.readability == Readability::Unreadable)
        return {1, "", problemLines(report) + checklistFileName + ": cannot be made sense of\n"};
    return {0, entryTable(report.entries, today), problemLines(report)};
}

PlainOutput checkEntries(const std::string* bytes, DayNumber today) {
    if (bytes == nullptr) return {1, noChecklistText, ""};
    const FileReport report = checkChecklist(*bytes, today);
    std::string out = problemLines(report);
    // Status 0 depends on Cadencer reading the file, not on a lack of problems: any that were
    // found are still printed above the count.
    if (report.readability == Readability::CadencerReads) {
        out += checklistFileName + ": Cadencer reads it: " + entryCount(report.entries.size()) + "\n";
        return {0, out, ""};
    }
    out += checklistFileName + ": Cadencer cannot read it: " + report.cadencerOutcome + "\n";
    // This adds a hint only; the status stays 1, since Cadencer itself cannot read the file.
    if (report.readability == Readability::ListeditReads)
        out += checklistFileName + ": listedit can open it and save it in the form Cadencer reads\n";
    return {1, out, ""};
}

}  // namespace cadencer
