/*
 * Builds a Latin-1 locale with localedef in a temporary directory, once per test program, and
 * removes it at exit.
 */
#include "support/locales.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>

namespace cadencer::testing {
namespace {

std::string builtPath;

void removeBuilt() {
    std::error_code ignored;
    if (!builtPath.empty()) std::filesystem::remove_all(builtPath, ignored);
}

}  // namespace

std::string latin1LocalePath() {
    // The static keeps a failure as well: after an empty result the build is not tried again.
    static const std::string path = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "cadencer-locale-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) return std::string();
        // The path is noted before localedef runs, so a failed build is removed too.
        builtPath = pattern;
        std::atexit(removeBuilt);
        const std::string command = "localedef -i en_US -f ISO-8859-1 " + pattern + "/" + latin1LocaleName + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0 || !std::filesystem::exists(pattern + "/" + latin1LocaleName))
            return std::string();
        return pattern;
    }();
    return path;
}

}  // namespace cadencer::testing
