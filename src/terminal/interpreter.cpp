#include "terminal/interpreter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string_view>
#include <system_error>
#include <utility>

#include "console/glyphs.h"

namespace cadencer {
namespace {

constexpr int cannotStart = 5;
constexpr std::string_view shellSyntax = ";&|$'\"`<>()";

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last + 1 - first);
}

bool isDriveAlone(std::string_view text) {
    return text.size() == 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':';
}

bool isDirectory(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

std::string currentDirectory() {
    std::error_code error;
    const auto path = std::filesystem::current_path(error);
    return error ? std::string() : path.string();
}

void say(Screen& screen, const std::string& text) { screen.print(decodeText(text), true); }

// Writes the directory into the file as one field that reads back whole. The
// file is replaced, never written through a symbolic link.
bool writeDirectoryInto(const std::string& name, const std::string& directory) {
    std::string line = directory;
    if (line.find(',') != std::string::npos || line.starts_with(' ')) line = '"' + line + '"';
    line += "\r\n";

    static std::mt19937 random{std::random_device{}()};
    const std::string newName = name + ".new-" + std::to_string(random() % 1000000);
    const int fd = ::open(newName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    const bool closed = ::close(fd) == 0;
    if (written && closed && ::rename(newName.c_str(), name.c_str()) == 0) return true;
    ::unlink(newName.c_str());
    return false;
}

// A "cd" line: true when carried out here.
bool carryOutDirectoryLine(std::string_view rest, Screen& screen) {
    const std::string_view argument = trimmed(rest);
    if (argument.empty() || isDriveAlone(argument)) {
        say(screen, currentDirectory());
        return true;
    }
    if (argument[0] == '>') {
        const std::string name(trimmed(argument.substr(1)));
        if (name.empty() || name.find_first_of(shellSyntax) != std::string::npos) return false;
        if (!writeDirectoryInto(name, currentDirectory())) say(screen, "Cannot write " + name);
        return true;
    }
    if (rest[0] != ' ') return false;  // "cdrom" and the like are programs
    const std::string path(argument);
    // A path with shell syntax in it is the shell's, unless it names a
    // directory as it stands: the run's own directory may hold any character.
    if (path.find_first_of(shellSyntax) != std::string::npos && !isDirectory(path)) return false;
    if (::chdir(path.c_str()) != 0) say(screen, "Invalid directory");
    return true;
}

}  // namespace

std::string interpreterProgram() {
    const char* comspec = std::getenv("COMSPEC");
    return comspec != nullptr ? comspec : "/bin/sh";
}

int interpretCommandLine(const std::string& commandLine, Screen& screen, TypeAhead& typeAhead,
                         const StartInterpreter& start) {
    // Linux has one file tree: selecting a drive changes nothing.
    if (commandLine.size() == 2) return 0;
    if (commandLine.size() >= 2 && (commandLine[0] == 'c' || commandLine[0] == 'C') &&
        (commandLine[1] == 'd' || commandLine[1] == 'D') &&
        carryOutDirectoryLine(std::string_view(commandLine).substr(2), screen))
        return 0;
    if (commandLine.size() > longestInterpretedLine) return cannotStart;
    const TypeAhead keys = std::exchange(typeAhead, TypeAhead{});
    return start(interpreterProgram(), commandLine, keys);
}

}  // namespace cadencer
