// --help, --version, the screen check and the one run, with their statuses.
#include "driver/program.h"

#include <cstring>
#include <string>

namespace cadencer {
namespace {

// Decides from the arguments whether to print a text, refuse or start the run, and turns each
// outcome into an exit status. The checks go from cheapest to the run itself, so help and version
// work without a screen. Status 2 marks a wrong argument and 1 a missing screen; otherwise the
// run's own status is passed on.
constexpr const char* usage = "usage: cadencer [--help | --version]";

std::string helpText(const CadencerPlatform& platform) {
    return std::string(usage) +
           "\n\n"
           "Runs the jobs listed in cadencer.cfg in the current directory, each at its\n"
           "own interval of days, and stamps each job with the date it ran.\n\n"
           "Press Esc on a job's notice screen to end the cycle; nothing is written back.\n" +
           platform.keysHelp +
           "\n\n"
           "  --help     show this text and exit\n"
           "  --version  show the version and exit\n\n" +
           platform.formatHelp + "\n";
}

}  // namespace

int runCadencerProgram(int argc, char** argv, const CadencerPlatform& platform) {
    // An option counts only as the sole argument: "--help --version" passes both tests and is
    // refused below, naming "--help".
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        platform.write(StandardStream::Output, helpText(platform));
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        platform.write(StandardStream::Output, std::string("cadencer ") + platform.version + "\n");
        return 0;
    }
    if (argc > 1) {
        platform.write(StandardStream::Error,
                       std::string("cadencer: unexpected argument '") + argv[1] + "'; " + usage + "\n");
        return 2;
    }
    if (!platform.hasScreen()) {
        // The note is optional, and calling an unset std::function would throw, here outside the
        // try block.
        const std::string note = platform.screenNote ? platform.screenNote() : "";
        platform.write(StandardStream::Error, std::string("cadencer: needs a ") + platform.screenName +
                                                  " on standard input and output" + note + "\n");
        return 1;
    }
    try {
        return platform.run();
    } catch (...) {
        // The run has shown what it could; the screen is given back on the way here.
        return 0;
    }
}

}  // namespace cadencer
