#include "listedit/program.h"

#include <cstdio>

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

int plainMode(FileCalls& calls, ListeditMode mode, ListFormat format, DayNumber today, CharacterSet set,
              const ProgramSearch& programs) {
    std::optional<std::string> bytes;
    std::vector<LogRecord> runLog;
    RunCheck check;
    try {
        const Directory here(calls, ".");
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
        std::fprintf(stderr, "listedit: cadencer.cfg cannot be read (error %d)\n", error.number());
        return 1;
    }
    const std::string* given = bytes ? &*bytes : nullptr;
    const PlainOutput output = mode == ListeditMode::List    ? listEntries(given, today, set, format, runLog)
                               : mode == ListeditMode::Check ? checkEntries(check, given, today, set)
                                                             : dueEntries(check, given, today, set);
    std::fputs(output.out.c_str(), stdout);
    std::fputs(output.err.c_str(), stderr);
    return output.status;
}

int logMode(FileCalls& calls, std::size_t entry, DayNumber today) {
    std::optional<std::string> bytes;
    std::optional<std::vector<LogRecord>> records;
    try {
        const Directory here(calls, ".");
        FileFacts facts;
        if (calls.inspect(here.handle(), runLogFileName, facts) == 0 && facts.kind != FileKind::Missing)
            records = readRunLog(calls, here);
        try {
            bytes = readChecklistBytes(calls, here);
        } catch (const RunError&) {
            // The entry is then matched by its number alone.
        }
    } catch (const RunError& error) {
        std::fprintf(stderr, "listedit: %s cannot be read (error %d)\n", runLogFileName.c_str(), error.number());
        return 1;
    }
    const PlainOutput output = logRecords(records ? &*records : nullptr, bytes ? &*bytes : nullptr, entry, today);
    std::fputs(output.out.c_str(), stdout);
    std::fputs(output.err.c_str(), stderr);
    return output.status;
}

}  // namespace

int runListedit(const std::vector<std::string>& argumentList, const ListeditPlatform& platform) {
    const ListeditArguments arguments = parseListeditArguments(argumentList);
    switch (arguments.mode) {
    case ListeditMode::Help:
        std::fputs(listeditHelp(platform.keysHelp).c_str(), stdout);
        return 0;
    case ListeditMode::Version:
        std::printf("listedit %s\n", platform.version);
        return 0;
    case ListeditMode::BadArgument:
        std::fprintf(stderr, "listedit: %s; %s\n", arguments.error.c_str(), listeditUsage);
        return 2;
    default:
        break;
    }
    if (!arguments.directory.empty()) {
        if (const auto refusal = platform.enterDirectory(arguments.directory)) {
            if (refusal->missing) {
                std::fprintf(stderr, "listedit: there is no directory '%s'; make it with: %s\n",
                             arguments.directory.c_str(), platform.makeDirectoryCommand(arguments.directory).c_str());
                return 2;
            }
            std::fprintf(stderr, "listedit: cannot use the directory '%s'%s%s\n", arguments.directory.c_str(),
                         refusal->reason.empty() ? "" : ": ", refusal->reason.c_str());
            return 2;
        }
    }
    if (arguments.mode == ListeditMode::Log) return logMode(platform.files, arguments.logEntry, platform.today());
    if (arguments.mode != ListeditMode::Edit) {
        const bool narrow = arguments.format == ListFormat::Table && !arguments.wide && platform.outputIsScreen();
        return plainMode(platform.files, arguments.mode, narrow ? ListFormat::Narrow : arguments.format,
                         platform.today(), platform.characterSet, platform.programs);
    }
    if (!platform.hasScreen()) {
        std::fprintf(stderr, "listedit: the editor needs a %s; --list and --check do not\n", platform.screenName);
        return 1;
    }
    try {
        return platform.runEditor();
    } catch (const RunError& error) {
        std::fprintf(stderr, "listedit: error %d\n", error.number());
        return 1;
    }
}

}  // namespace cadencer
