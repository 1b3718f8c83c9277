/*
 * Turns the parsed command line into one run of listedit and its exit status. Help, version and
 * bad arguments are answered at once; otherwise the directory is entered first, since the plain
 * modes and the editor both work in the current directory. The status is 2 for a bad argument or
 * directory and 1 when the checklist cannot be read or the editor cannot run.
 */
#include "listedit/program.h"

#include <cstdio>

#include "console/run_error.h"
#include "files/file_calls.h"
#include "files/text_file.h"
#include "listedit/command_line.h"
#include "listedit/saving.h"

namespace cadencer {
namespace {

// Reads the file once and leaves the judging to listEntries or checkEntries, which return their
// text and status instead of printing.
int plainMode(ListeditMode mode, DayNumber today) {
    std::optional<std::string> bytes;
    try {
        const Directory here(systemFileCalls(), ".");
        bytes = readChecklistBytes(systemFileCalls(), here);
    } catch (const RunError& error) {
        std::fprintf(stderr, "listedit: cadencer.cfg cannot be read (error %d)\n", error.number());
        return 1;
    }
    // A null pointer tells the functions below that there is no file, which is not the same as an
    // empty one.
    const std::string* given = bytes ? &*bytes : nullptr;
    const PlainOutput output = mode == ListeditMode::List ? listEntries(given, today) : checkEntries(given, today);
    std::fputs(output.out.c_str(), stdout);
    std::fputs(output.err.c_str(), stderr);
    return output.status;
}

}  // namespace

int runListedit(const std::vector<std::string>& argumentList, const ListeditPlatform& platform) {
    const ListeditArguments arguments = parseListeditArguments(argumentList);
    switch (arguments.mode) {
    case ListeditMode::Help:
        std::fputs(listeditHelp().c_str(), stdout);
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
        if (const auto reason = platform.enterDirectory(arguments.directory)) {
            std::fprintf(stderr, "listedit: cannot use the directory '%s'%s%s\n", arguments.directory.c_str(),
                         reason->empty() ? "" : ": ", reason->c_str());
            return 2;
        }
    }
    // The screen is tested only after this point, so the plain modes also work with redirected
    // input or output.
    if (arguments.mode != ListeditMode::Edit) return plainMode(arguments.mode, platform.today());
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
