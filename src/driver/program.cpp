#include "driver/program.h"

#include <cstdio>
#include <cstring>

namespace cadencer {
namespace {

constexpr const char* usage = "usage: cadencer [--help | --version]";

void printHelp(const CadencerPlatform& platform) {
    std::printf(
        "%s\n\n"
        "Runs the jobs listed in cadencer.cfg in the current directory, each at its\n"
        "own interval of days, and stamps each job with the date it ran.\n\n"
        "Press Esc on a job's notice screen to end the cycle; nothing is written back.\n"
        "%s\n\n"
        "  --help     show this text and exit\n"
        "  --version  show the version and exit\n\n"
        "%s\n",
        usage, platform.keysHelp, platform.formatHelp);
}

}  // namespace

int runCadencerProgram(int argc, char** argv, const CadencerPlatform& platform) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        printHelp(platform);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("cadencer %s\n", platform.version);
        return 0;
    }
    if (argc > 1) {
        std::fprintf(stderr, "cadencer: unexpected argument '%s'; %s\n", argv[1], usage);
        return 2;
    }
    if (!platform.hasScreen()) {
        const std::string note = platform.screenNote ? platform.screenNote() : "";
        std::fprintf(stderr, "cadencer: needs a %s on standard input and output%s\n", platform.screenName, note.c_str());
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
