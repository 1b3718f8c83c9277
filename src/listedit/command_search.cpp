// The launcher's directory rule, then the shell's or cmd.exe's program search.
#include "listedit/command_search.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

#include "files/file_calls.h"
#include "files/text_file.h"
#include "launcher/run_entry.h"
#include "listedit/entry_columns.h"

namespace cadencer {
namespace {

using Rules = ProgramSearch::Rules;

// Words the interpreter carries out itself, or that start its own syntax.
constexpr std::array shellWords{"alias", "bg",    "break",  "case",  "cd",       "command", "continue", "do",
                                "done",  "echo",  "elif",   "else",  "esac",     "eval",    "exec",     "exit",
                                "export", "false", "fc",    "fg",    "fi",       "for",     "function", "getopts",
                                "hash",  "if",    "in",     "jobs",  "kill",     "local",   "printf",   "pwd",
                                "read",  "readonly", "return", "select", "set",  "shift",   "test",     "then",
                                "time",  "times", "trap",   "true",  "type",     "ulimit",  "umask",    "unalias",
                                "unset", "until", "wait",   "while", "[",        ".",       ":"};
// Looked up with the word in lower case, so the entries here must be lower case too; the shell's
// words above are compared as written. A word found in its interpreter's table ends the matter,
// since no program file is needed for it.
constexpr std::array cmdWords{"assoc", "break", "call",  "cd",     "chdir", "cls",      "color",  "copy",  "date",
                              "del",   "dir",   "echo",  "endlocal", "erase", "exit",   "for",    "ftype", "goto",
                              "if",    "md",    "mkdir", "mklink", "move",  "path",     "pause",  "popd",  "prompt",
                              "pushd", "rd",    "rem",   "ren",    "rename", "rmdir",   "set",    "setlocal", "shift",
                              "start", "time",  "title", "type",   "ver",   "verify",   "vol"};

std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

template <std::size_t n> bool isOneOf(const std::string& word, const std::array<const char*, n>& words) {
    return std::any_of(words.begin(), words.end(), [&](const char* w) { return word == w; });
}

// Under cmd.exe's rules a path is absolute with two leading backslashes, or with a drive letter, a
// colon and a slash of either kind: C:\jobs and C:/jobs are, while C:jobs is not, as it depends on
// that drive's current directory.
bool isAbsolute(const std::string& path, Rules rules) {
    if (rules == Rules::Shell) return path.starts_with('/');
    if (path.starts_with("\\\\")) return true;
    return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
           (path[2] == '\\' || path[2] == '/');
}

// An empty directory stands for the start directory and leaves the name as it is, since kindOf
// looks names up from there. A separator is added only where it is missing: / and bin give /bin.
std::string joined(const std::string& directory, const std::string& name, Rules rules) {
    if (directory.empty() || isAbsolute(name, rules)) return name;
    const char separator = rules == Rules::Shell ? '/' : '\\';
    return directory.back() == separator ? directory + name : directory + separator + name;
}

FileKind kindOf(FileCalls& calls, const Directory& start, const std::string& name) {
    FileFacts facts;
    if (calls.inspect(start.handle(), name, facts) != 0) return FileKind::Other;  // there, but not to be looked at
    return facts.kind;
}

std::string quotedText(const std::string& text) { return "\"" + text + "\""; }

// Where the run is when an entry's command starts: a path (relative to
// the start directory, "" for it), or none where that cannot be told.
using Place = std::optional<std::string>;

// Answers, by the rules of the run's interpreter, whether a program or a directory is there. It
// holds references only, so the calls, the start directory and the ProgramSearch must outlive it.
class Search {
public:
    Search(FileCalls& calls, const Directory& start, const ProgramSearch& search)
        : calls_(calls), start_(start), search_(search) {}

    std::string expanded(const std::string& text) const { return search_.expand ? search_.expand(text) : text; }

    // Whether the file is there under the name, or under the name with one
    // of the extensions where cmd.exe would try them.
    bool found(const std::string& name) const {
        if (search_.rules == Rules::Cmd) {
            // The extension is looked for after the last separator only, so tools.d\run has none.
            // Such a name is tried only with the extensions added, while run.v2 is tried first as
            // it stands and then with each extension behind it.
            const std::size_t last = name.find_last_of("\\/:");
            const bool hasExtension = name.find('.', last == std::string::npos ? 0 : last + 1) != std::string::npos;
            if (hasExtension && isFile(name)) return true;
            return std::any_of(search_.extensions.begin(), search_.extensions.end(),
                               [&](const std::string& extension) { return isFile(name + extension); });
        }
        return isFile(name);
    }

    // Whether the program word is found where the run looks for it; none
    // where it cannot be told.
    std::optional<bool> programFound(const std::string& word, const Place& place) const {
        const bool isPath = word.find_first_of(search_.rules == Rules::Shell ? "/" : "\\/:") != std::string::npos;
        if (isPath) {
            if (isAbsolute(word, search_.rules)) return found(word);
            if (!place) return std::nullopt;
            return found(joined(*place, word, search_.rules));
        }
        std::vector<std::string> directories;
        // The empty entry is the directory the command runs in, which cmd.exe searches before
        // PATH. Where that place is not known, the answer is none at once, before PATH is looked
        // at, because the program might be in that very directory.
        if (search_.rules == Rules::Cmd) directories.push_back("");
        directories.insert(directories.end(), search_.path.begin(), search_.path.end());
        for (const std::string& directory : directories) {
            if (!isAbsolute(directory, search_.rules) && !place) return std::nullopt;
            const std::string in = isAbsolute(directory, search_.rules) ? directory : joined(*place, directory, search_.rules);
            if (found(joined(in, word, search_.rules))) return true;
        }
        return false;
    }

    bool isDirectory(const std::string& path) const { return kindOf(calls_, start_, path) == FileKind::Directory; }

    Rules rules() const { return search_.rules; }

private:
    bool isFile(const std::string& name) const {
        // Other counts as a file, so that one that could not be inspected is not reported as
        // missing.
        const FileKind kind = kindOf(calls_, start_, name);
        return kind == FileKind::Regular || kind == FileKind::Other;
    }

    FileCalls& calls_;
    const Directory& start_;
    const ProgramSearch& search_;
};

bool isDriveAlone(const std::string& text) {
    return text.size() == 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':';
}

std::string withoutBlanksAround(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

// The program word of a command line and whether it stood between double
// quotes; empty where the interpreter carries out the line itself or the
// word holds syntax of its own.
std::pair<std::string, bool> programWord(const std::string& line, Rules rules) {
    if (rules == Rules::Shell) {
        // The word ends at the first blank or operator. A character of the shell's own syntax in
        // it means that the name is known only once the shell has worked it out: LANG=C sort
        // yields LANG=C, where the = rules the word out, so no program is named.
        const std::string word = line.substr(0, line.find_first_of(" \t;&|<>()"));
        if (word.find_first_of("$`'\"\\*?[~={}!#") != std::string::npos || isOneOf(word, shellWords)) return {"", false};
        return {word, false};
    }
    std::string text = line;
    while (text.starts_with('@')) text.erase(0, 1);
    // Between quotes blanks belong to the name: "C:\My Tools\run.exe" /q gives C:\My
    // Tools\run.exe. Without a closing quote nothing is judged.
    if (text.starts_with('"')) {
        const std::size_t close = text.find('"', 1);
        if (close == std::string::npos) return {"", false};
        return {text.substr(1, close - 1), true};
    }
    const std::string word = text.substr(0, text.find_first_of(" \t,;=&|<>()"));
    if (word.find_first_of("%^") != std::string::npos || isDriveAlone(word)) return {"", false};
    // "cd\" and "echo." are the commands cd and echo.
    const std::string name = lowered(word.substr(0, word.find_first_of(".\\/:+[]")));
    // For cd\tools the name is cut to cd, and the backslash right behind it marks the command;
    // tools\run.exe is cut to tools, which is no command, and so stays a program.
    if (isOneOf(name, cmdWords) && word.size() > name.size() && word.find_first_of(".\\/:+[]") == name.size())
        return {"", false};
    if (isOneOf(lowered(word), cmdWords)) return {"", false};
    return {word, false};
}

// Why cmd.exe looks for the program under a name cut at a blank: the
// longer name the line holds, up to a later blank, that is there.
std::string blankInPath(const std::string& line, const std::string& word, const Search& search, const Place& place) {
    // Tries ever longer names, the shortest first. For C:\My Tools\run.exe /q the word is C:\My,
    // and the ends 5, 19 and 22 give C:\My, then C:\My Tools\run.exe, then the whole line; the
    // second is named if it is there.
    std::vector<std::size_t> ends;
    for (std::size_t at = line.find(' ', word.size()); at != std::string::npos; at = line.find(' ', at + 1)) ends.push_back(at);
    ends.push_back(line.size());
    for (const std::size_t end : ends) {
        const std::string candidate = withoutBlanksAround(line.substr(0, end));
        const bool there = isAbsolute(candidate, Rules::Cmd) ? search.found(candidate)
                           : place                          ? search.found(joined(*place, candidate, Rules::Cmd))
                                                            : false;
        if (there)
            return "; the path holds a blank and is not between double quotes: " + quotedText(candidate) +
                   " is there, and runs when written between double quotes";
    }
    const std::string rest = withoutBlanksAround(line.substr(word.size()));
    const std::string next = rest.substr(0, rest.find(' '));
    // No longer name was found, so this goes by the form alone: a backslash on both sides of the
    // blank, as in C:\My and Tools\run.exe.
    if (word.find('\\') != std::string::npos && next.find('\\') != std::string::npos)
        return "; the likely cause is a path holding a blank that is not between double quotes";
    return "";
}

// What the run's interpreter says of a program it cannot find.
std::string notFoundText(const std::string& name, const std::string& word, Rules rules) {
    const bool isPath = word.find_first_of(rules == Rules::Shell ? "/" : "\\/:") != std::string::npos;
    if (rules == Rules::Shell)
        return name + ": the program " + quotedText(word) +
               (isPath ? " is not there" : " is in no directory of PATH here") +
               ": the shell says \"not found\", and the job does nothing";
    return name + ": the program " + quotedText(word) +
           (isPath ? " is not there" : " is neither in the directory the command runs in nor in any of PATH here") +
           ", not even with an extension of PATHEXT: cmd.exe says it is not recognized";
}

}  // namespace

// Follows the entries in order as runEntry carries them out: first the cd to the text before the
// last backslash, then the command, from the place which that leaves. A place or a program that
// cannot be told yields no finding, so the lack of one does not prove that the job runs.
std::vector<Finding> commandFindings(FileCalls& calls, const Directory& start, const Checklist& entries,
                                     const std::vector<int>& commandLines, const ProgramSearch& programs) {
    const Search search(calls, start, programs);
    const Rules rules = programs.rules;
    std::vector<Finding> findings;
    // Where the run is between jobs: the start, until a job may have moved it.
    Place carried = std::string();
    for (std::size_t k = 0; k < entries.size(); ++k) {
        // 0 stands for no line, where the list of lines is shorter than the entries; checkEntries
        // then prints the file name without a number.
        const int line = k < commandLines.size() ? commandLines[k] : 0;
        const std::string name = "entry " + std::to_string(k + 1);
        const std::string command = withoutPadding(entries[k].command);
        Place place = carried;
        // cmd.exe keeps a directory per drive; a command on another drive starts in that one's.
        if (rules == Rules::Cmd && command.size() >= 2 && command[1] == ':' &&
            !(place && !place->empty() && std::tolower(static_cast<unsigned char>((*place)[0])) ==
                                              std::tolower(static_cast<unsigned char>(command[0]))))
            place.reset();
        // Cut from the command as runEntry cuts it, so that the text given to cd is the one
        // checked; variables are expanded only for the look.
        const std::string written = commandDirectoryOf(entries[k].command);
        const std::string directory = withoutBlanksAround(search.expanded(written));
        // A blank directory or a drive alone is no move to check: C:\run.exe leaves C:, and cd C:
        // does not change the directory.
        if (!withoutBlanksAround(written).empty() && !isDriveAlone(directory)) {
            const Place target = isAbsolute(directory, rules) ? Place(directory)
                                 : place                       ? Place(joined(*place, directory, rules))
                                                               : Place();
            // place keeps its value here, since after a failed cd the command runs where the run
            // already is.
            if (target && !search.isDirectory(*target)) {
                findings.push_back({line, name + ": the command's directory " + quotedText(written) +
                                              (directory != withoutBlanksAround(written) ? " (" + quotedText(directory) + ")" : "") +
                                              ", the text before its last \\, does not exist: the run says \"Invalid "
                                              "directory\" and runs the command in whatever directory it is in"});
            } else if (target) {
                place = target;
            } else {
                place.reset();
            }
            // From here on carried is none for good, as no step gives it a new path: after
            // D:\jobs\run.bat, the relative tools\x.bat of a later entry is no longer judged,
            // because the run may be elsewhere by then.
            if (place != carried) carried.reset();
        }
        // Only cmd.exe's line is expanded; a shell line keeps its $, and programWord names no
        // program for a word that holds one.
        const std::string commandLine = withoutBlanksAround(rules == Rules::Cmd ? search.expanded(command) : command);
        if (commandLine.size() >= 2 && (lowered(commandLine.substr(0, 2)) == "cd")) continue;
        const auto [word, quoted] = programWord(commandLine, rules);
        if (word.empty()) continue;
        const std::optional<bool> there = search.programFound(word, place);
        if (!there || *there) continue;
        std::string text = notFoundText(name, word, rules);
        if (rules == Rules::Cmd && !quoted) text += blankInPath(commandLine, word, search, place);
        findings.push_back({line, text});
    }
    return findings;
}

}  // namespace cadencer
