// Choosing the editor or a plain mode, and running it on the platform's calls.
#include "listedit/program.h"

#include "console/console.h"
#include "files/file_calls.h"
#include "files/text_file.h"
#include "listedit/command_line.h"
#include "listedit/quiet_host.h"
#include "listedit/run_check.h"
#include "listedit/run_results.h"
#include "listedit/saving.h"
#include "runlog/run_log.h"
#include "text/run_error.h"

namespace cadencer {
namespace {

// Gathers the bytes, the run log and the check first and prints only at the end, so a RunError on
// the way leaves standard output empty and gives one line on standard error with status 1.
int plainMode(FileCalls& calls, ListeditMode mode, ListFormat format, DayNumber today, CharacterSet set,
              const ProgramSearch& programs, const StandardWriter& write) {
    std::optional<std::string> bytes;
    std::vector<LogRecord> runLog;
    RunCheck check;
    try {
        const Directory here(calls, ".");
        // Both --check and the mode that ends in dueEntries need the verdict, so the loader runs
        // for each mode but List, on a console over a host that shows nothing.
        if (mode != ListeditMode::List) {
            QuietHost host(set);
            Console console(host, calls);
            check = checkRunHere(console, calls, here, today, programs);
        }
        try {
            bytes = readChecklistBytes(calls, here);
        } catch (const RunError&) {
            // The check has said what stands there; only --list needs the bytes.
            if (mode == ListeditMode::List) throw;
        }
        if (mode == ListeditMode::List) runLog = runLogRecords(calls, here);
    } catch (const RunError& error) {
        write(StandardStream::Error, "listedit: cadencer.cfg cannot be read (error " + std::to_string(error.number()) + ")\n");
        return 1;
    }
    // Null tells the printing functions that the bytes could not be read, which differs from an
    // empty file. The pointer refers to `bytes`, which must outlive the calls below.
    const std::string* given = bytes ? &*bytes : nullptr;
    const PlainOutput output = mode == ListeditMode::List    ? listEntries(given, today, set, format, runLog)
                               : mode == ListeditMode::Check ? checkEntries(check, given, today, set)
                                                             : dueEntries(check, given, today, set);
    write(StandardStream::Output, output.out);
    write(StandardStream::Error, output.err);
    return output.status;
}

// Two reads with different weight: a log that cannot be read ends the mode with status 1, while an
// unreadable checklist just leaves `bytes` unset and the records are still printed.
int logMode(FileCalls& calls, std::size_t entry, DayNumber today, const StandardWriter& write) {
    std::optional<std::string> bytes;
    std::optional<std::vector<LogRecord>> records;
    try {
        const Directory here(calls, ".");
        FileFacts facts;
        // A missing log leaves `records` unset and reaches logRecords as null, apart from a log
        // that is there with no records in it.
        if (calls.inspect(here.handle(), runLogFileName, facts) == 0 && facts.kind != FileKind::Missing)
            records = readRunLog(calls, here);
        try {
            bytes = readChecklistBytes(calls, here);
        } catch (const RunError&) {
            // The entry is then matched by its number alone.
        }
    } catch (const RunError& error) {
        write(StandardStream::Error,
              "listedit: " + runLogFileName + " cannot be read (error " + std::to_string(error.number()) + ")\n");
        return 1;
    }
    const PlainOutput output = logRecords(records ? &*records : nullptr, bytes ? &*bytes : nullptr, entry, today);
    write(StandardStream::Output, output.out);
    write(StandardStream::Error, output.err);
    return output.status;
}

}  // namespace

// Exit status: 2 for a bad argument or an unusable directory, 1 when the screen is missing or a
// RunError gets out of the editor, otherwise that of the mode. Help, version and bad arguments are
// answered before the directory is touched.
int runListedit(const std::vector<std::string>& argumentList, const ListeditPlatform& platform) {
    const ListeditArguments arguments = parseListeditArguments(argumentList);
    const StandardWriter& write = platform.write;
    switch (arguments.mode) {
    case ListeditMode::Help:
        write(StandardStream::Output, listeditHelp(platform.keysHelp));
        return 0;
    case ListeditMode::Version:
        write(StandardStream::Output, std::string("listedit ") + platform.version + "\n");
        return 0;
    case ListeditMode::BadArgument:
        write(StandardStream::Error, "listedit: " + arguments.error + "; " + listeditUsage + "\n");
        return 2;
    default:
        break;
    }
    // This has to come before the modes below, because plainMode and logMode open "." and so work
    // on whatever directory is current by then.
    if (!arguments.directory.empty()) {
        if (const auto refusal = platform.enterDirectory(arguments.directory)) {
            if (refusal->missing) {
                write(StandardStream::Error, "listedit: there is no directory '" + arguments.directory +
                                                 "'; make it with: " + platform.makeDirectoryCommand(arguments.directory) + "\n");
                return 2;
            }
            // The system's reason may be empty; the colon is then left out too, so the line does
            // not end in a bare ": ".
            write(StandardStream::Error, "listedit: cannot use the directory '" + arguments.directory + "'" +
                                             (refusal->reason.empty() ? "" : ": ") + refusal->reason + "\n");
            return 2;
        }
    }
    if (arguments.mode == ListeditMode::Log)
        return logMode(platform.files, arguments.logEntry, platform.today(), write);
    if (arguments.mode != ListeditMode::Edit) {
        // Rows are narrowed for a reader at a screen: --list sent into a pipe or a file keeps the
        // Table format, as does a request for wide rows.
        const bool narrow = arguments.format == ListFormat::Table && !arguments.wide && platform.outputIsScreen();
        return plainMode(platform.files, arguments.mode, narrow ? ListFormat::Narrow : arguments.format,
                         platform.today(), platform.characterSet, platform.programs, write);
    }
    // Asked only once the mode is known to be Edit, so the plain modes work with their output
    // redirected.
    if (!platform.hasScreen()) {
        write(StandardStream::Error,
              std::string("listedit: the editor needs a ") + platform.screenName + "; --list and --check do not\n");
        return 1;
    }
    try {
        return platform.runEditor();
    } catch (const RunError& error) {
        write(StandardStream::Error, "listedit: error " + std::to_string(error.number()) + "\n");
        return 1;
    }
}

}  // namespace cadencer
