// The drive, cd and cd > lines carried out in-process, and the start of the interpreter.
#include "console/command_line.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

#include "console/glyphs.h"
#include "files/text_file.h"
#include "text/error_numbers.h"
#include "text/field_writer.h"
#include "text/run_error.h"

namespace cadencer {
namespace {

// Characters that make a line the shell's business rather than a plain
// change of directory.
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

bool startsWithCd(std::string_view line) {
    return line.size() >= 2 && (line[0] == 'c' || line[0] == 'C') && (line[1] == 'd' || line[1] == 'D');
}

class LineCarrier {
public:
    LineCarrier(Host& host, FileCalls& files, Screen& screen, std::optional<RunError>& notWritten)
        : host_(host), files_(files), screen_(screen), notWritten_(notWritten) {}

    void selectDrive(std::string_view line) {
        // Any other two characters name no drive and change nothing.
        if (isDriveAlone(line) && !host_.selectDrive(line[0])) say("Invalid drive specification");
    }

    void printDirectory() { say(host_.currentDirectory()); }

    // The directory is written through the same writer as the checklist:
    // the file is replaced whole, never written through a symbolic link.
    void recordDirectory(const std::string& name) {
        const std::string directory = host_.currentDirectory();
        try {
            const Directory here(files_, directory.empty() ? "." : directory);
            replaceFile(files_, here, name, directoryRecordOf(directory), Replacing::Name);
        } catch (const RunError& error) {
            say("Cannot write " + name);
            notWritten_.emplace(error);
        }
    }

    bool changeDirectory(const std::string& path) { return host_.changeDirectory(path); }

    void say(const std::string& text) { screen_.print(decodeText(text, host_.textEncoding()), LineBreak::Yes); }

private:
    Host& host_;
    FileCalls& files_;
    Screen& screen_;
    std::optional<RunError>& notWritten_;
};

// A "cd" line of a checklist command: true when carried out here. A line
// with shell syntax in it is the shell's.
bool carryOutCommandCd(std::string_view rest, LineCarrier& carrier) {
    const std::string_view argument = trimmed(rest);
    if (argument.empty() || isDriveAlone(argument)) {
        carrier.printDirectory();
        return true;
    }
    if (argument[0] == '>') {
        const std::string name(trimmed(argument.substr(1)));
        if (name.empty() || name.find_first_of(shellSyntax) != std::string::npos) return false;
        carrier.recordDirectory(name);
        return true;
    }
    if (rest[0] != ' ') return false;  // "cdrom" and the like are programs
    const std::string path(argument);
    // A path with shell syntax in it is the shell's, unless it names a
    // directory as it stands: the run's own directory may hold any character.
    if (path.find_first_of(shellSyntax) != std::string::npos) return carrier.changeDirectory(path);
    if (!carrier.changeDirectory(path)) carrier.say("Invalid directory");
    return true;
}

// The launcher's "cd" and a directory: a change of directory only. The
// directory is taken as it stands first, so that one whose name ends in a
// blank is found too.
bool carryOutDirectoryChange(std::string_view rest, LineCarrier& carrier) {
    const std::string exact(rest.starts_with(' ') ? rest.substr(1) : rest);
    const std::string path(trimmed(exact));
    if (path.empty() || isDriveAlone(path)) {
        carrier.printDirectory();
        return true;
    }
    if (carrier.changeDirectory(exact)) return true;
    if (path != exact && carrier.changeDirectory(path)) return true;
    carrier.say("Invalid directory");
    return false;
}

}  // namespace

std::string directoryRecordOf(const std::string& directory) {
    FieldWriter writer;
    if (formThatReadsBack(directory, FieldForm::Unquoted) == FieldForm::Unquoted) {
        writer.writeText(directory);
    } else {
        writer.writeQuotedText(directory);
    }
    return writer.bytes();
}

LineOutcome carryOutCommandLine(const std::string& commandLine, LineKind kind, const LineContext& context) {
    LineOutcome outcome;
    LineCarrier carrier(context.host, context.files, context.screen, outcome.notWritten);
    const std::string_view line = commandLine;
    const std::string_view argument = trimmed(line.substr(std::min<std::size_t>(2, line.size())));
    if (kind == LineKind::DriveSelection && !line.empty()) {
        carrier.selectDrive(line);
        return outcome;
    }
    if (kind == LineKind::DirectoryChange && startsWithCd(line)) {
        outcome.directoryRefused = !carryOutDirectoryChange(line.substr(2), carrier);
        return outcome;
    }
    if (kind == LineKind::DirectoryRecord && startsWithCd(line) && argument.starts_with('>')) {
        carrier.recordDirectory(std::string(trimmed(argument.substr(1))));
        return outcome;
    }
    // A checklist command, or a line of the launcher's not of its kind (an
    // empty drive line starts the interpreter for interactive use).
    if (!(kind == LineKind::DriveSelection && line.empty())) {
        // Two characters select a drive, so that the first two characters of
        // a command such as "sh backup.sh" are never started on their own.
        if (line.size() == 2) {
            carrier.selectDrive(line);
            return outcome;
        }
        if (startsWithCd(line) && carryOutCommandCd(line.substr(2), carrier)) return outcome;
    }
    // Counted as the checklist's texts are, so that a command of 80 columns always fits.
    const std::size_t width = textWidth(commandLine, context.host.textEncoding().characterSet());
    if (width > longestInterpretedLine) {
        outcome.error = illegalFunctionCall;
        outcome.failure = "the command line is " + std::to_string(width) + " columns long, longer than the " +
                          std::to_string(longestInterpretedLine) + " the command interpreter takes";
        return outcome;
    }
    const TypeAhead keys = std::exchange(context.typeAhead, TypeAhead{});
    outcome.started = context.host.startInterpreter(commandLine, context.screen, keys);
    outcome.error = outcome.started->error;
    outcome.failure = outcome.started->failure;
    return outcome;
}

}  // namespace cadencer
