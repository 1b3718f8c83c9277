/*
 * Checks the warnings commandFindings gives when a checklist's command names a program or a
 * directory that is not there. entriesOf turns plain command texts into entries, and foundFor adds
 * their line numbers, runs the search in the current directory and returns each finding as one
 * string. The rules, the path and the extensions come in a ProgramSearch that each test fills
 * itself, so the machine's own PATH has no part in it. The platform decides which of the two tests
 * is compiled: the one for /bin/sh or the one for cmd.exe.
 */
#include "listedit/command_search.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "checklist/checklist_entry.h"
#include "files/file_calls.h"
#include "files/text_file.h"
#include "support/temp_directory.h"

namespace cadencer {
namespace {

using namespace testing;

// The commands alone are filled in; the other fields keep their defaults, as the expected findings
// speak of nothing but commands.
Checklist entriesOf(const std::vector<std::string>& commands) {
    Checklist entries;
    for (const std::string& command : commands) {
        ChecklistEntry entry;
        entry.command = fixedText(command, lineWidth);
        entries.push_back(entry);
    }
    return entries;
}

// The findings' texts, each after its line.
std::vector<std::string> foundFor(const std::vector<std::string>& commands, const ProgramSearch& search) {
    const Directory here(systemFileCalls(), ".");
    std::vector<int> lines;
    for (std::size_t k = 0; k < commands.size(); ++k) lines.push_back(static_cast<int>(k) * 6 + 6);
    std::vector<std::string> texts;
    for (const Finding& finding : commandFindings(systemFileCalls(), here, entriesOf(commands), lines, search)) {
        // A program that is not found here is a warning and no more, whatever the case, so the
        // weight is checked in one place and left out of the returned texts.
        EXPECT_EQ(finding.weight, Weight::Warning);
        texts.push_back(std::to_string(finding.line) + ": " + finding.text);
    }
    return texts;
}

// Makes the directories on the way first, as writing the file does not depend on them being there.
// The file is empty, since the search looks for the program and has no use for its contents.
void makeFile(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    writeFile(path, "");
}

#ifndef _WIN32
// /bin/sh's search: a word with a slash from where the job runs, any other
// along PATH; words the shell carries out itself, and syntax, are its own.
TEST(CommandSearch, TheShellLooksInTheJobsDirectoryAndAlongPath) {
    TempDirectory directory;
    makeFile("bin/tool");
    makeFile("jobs/run.sh");
    // A directory whose name is "run.sh #". With the command "./run.sh #\" the text before the
    // last backslash is that directory, so the run goes there first; the shell then runs ./run.sh
    // inside it and takes the rest as a comment. The start directory has no run.sh, so the program
    // is found only if the search follows that change.
    makeFile("run.sh #/run.sh");
    ProgramSearch search;
    // The second directory does not exist, which must not disturb the search in the first.
    search.path = {directory.path() + "/bin", "missing"};
    const struct {
        const char* name;
        std::vector<std::string> commands;
        std::vector<std::string> found;
    } cases[] = {
        {"on PATH", {"tool --all > out.txt"}, {}},
        {"nowhere on PATH",
         {"toool --all"},
         {"6: entry 1: the program \"toool\" is in no directory of PATH here: the shell says \"not found\", and the job "
          "does nothing"}},
        {"a path from the start directory", {"./jobs/run.sh; echo done"}, {}},
        {"a path that is not there",
         {"jobs/walk.sh"},
         {"6: entry 1: the program \"jobs/walk.sh\" is not there: the shell says \"not found\", and the job does "
          "nothing"}},
        {"an absolute path", {directory.path() + "/bin/tool"}, {}},
        {"the shell's own words and syntax", {"if true; then x; fi", "echo hi", "FOO=1 env", "$HOME/x", "cd /srv && make"},
         {}},
        {"from the command's directory", {"./run.sh #\\"}, {}},
        {"a directory that does not exist",
         {"./run.sh # nowhere\\"},
         {"6: entry 1: the command's directory \"./run.sh # nowhere\", the text before its last \\, does not exist: "
          "the run says \"Invalid directory\" and runs the command in whatever directory it is in",
          "6: entry 1: the program \"./run.sh\" is not there: the shell says \"not found\", and the job does nothing"}},
        {"after a job that may have moved the run elsewhere, a relative path is not looked for",
         {"./run.sh #\\", "./nothing-here.sh"},
         {}},
        {"an absolute one still is",
         {"./run.sh #\\", directory.path() + "/nothing-here.sh"},
         {"12: entry 2: the program \"" + directory.path() +
          "/nothing-here.sh\" is not there: the shell says \"not found\", and the job does nothing"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The order counts too: a missing directory is told before the missing program of the same
        // entry. In the rows with two commands the first changes the directory, so a relative path
        // in the second has no known starting point and is passed over.
        EXPECT_EQ(foundFor(c.commands, search), c.found);
    }
}

#else
// cmd.exe's search: the directory the job runs in first, then PATH, each
// name also with PATHEXT's extensions; %VAR% expanded; a path with a blank
// and no quotes named as the likely cause.
TEST(CommandSearch, CmdLooksInTheCurrentDirectoryThenAlongPathWithTheExtensions) {
    TempDirectory directory;
    const std::string here = directory.path();
    makeFile("Program Files/x/tool.exe");
    // Found for the plain word "sweep" by adding .CMD from the list of extensions below.
    makeFile("bin/sweep.cmd");
    ProgramSearch search;
    search.rules = ProgramSearch::Rules::Cmd;
    search.path = {here + "\\bin"};
    search.extensions = {".COM", ".EXE", ".CMD"};
    // Stands in for the expansion of variables and knows %HERE% alone, six characters long. It
    // repeats until none is left, which ends because the path it puts in holds no %HERE% itself.
    search.expand = [&](const std::string& text) {
        std::string expanded = text;
        for (std::size_t at; (at = expanded.find("%HERE%")) != std::string::npos;) expanded.replace(at, 6, here);
        return expanded;
    };
    const std::string tool = here + "\\Program Files\\x\\tool.exe";
    const struct {
        const char* name;
        std::vector<std::string> commands;
        std::vector<std::string> found;
    } cases[] = {
        {"on PATH with an extension of PATHEXT", {"sweep /all"}, {}},
        {"nowhere",
         {"sweeep /all"},
         {"6: entry 1: the program \"sweeep\" is neither in the directory the command runs in nor in any of PATH "
          "here, not even with an extension of PATHEXT: cmd.exe says it is not recognized"}},
        {"a path between double quotes, where the launcher's own cd keeps the quote",
         {"\"" + tool + "\" /q"},
         {"6: entry 1: the command's directory \"\"" + here + "\\Program Files\\x\", the text before its last \\, does "
          "not exist: the run says \"Invalid directory\" and runs the command in whatever directory it is in"}},
        {"a path with a blank and no quotes",
         {tool + " /q"},
         {"6: entry 1: the program \"" + here + "\\Program\" is not there, not even with an extension of PATHEXT: "
          "cmd.exe says it is not recognized; the path holds a blank and is not between double quotes: \"" + tool +
          "\" is there, and runs when written between double quotes"}},
        {"%VAR% in the directory",
         {"%HERE%\\nothere\\x.cmd"},
         {"6: entry 1: the command's directory \"%HERE%\\nothere\" (\"" + here + "\\nothere\"), the text before its "
          "last \\, does not exist: the run says \"Invalid directory\" and runs the command in whatever directory it "
          "is in",
          "6: entry 1: the program \"" + here + "\\nothere\\x.cmd\" is not there, not even with an extension of "
          "PATHEXT: cmd.exe says it is not recognized"}},
        {"cmd.exe's own words", {"dir /s", "echo.", "cd /d C:", "type nul"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(foundFor(c.commands, search), c.found);
    }
}
#endif

}  // namespace
}  // namespace cadencer
