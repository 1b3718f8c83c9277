// The wide command line as UTF-8 arguments, and /? as --help.
#include "windows/arguments.h"

#include "windows/wide_text.h"

namespace cadencer {

std::vector<std::string> programArguments(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int k = 1; k < argc; ++k) {
        const std::string argument = narrowOf(argv[k]);
        arguments.push_back(argument == "/?" ? "--help" : argument);
    }
    return arguments;
}

}  // namespace cadencer
