/*
 * Sends command lines through carryOutCommandLine and checks which are carried out inside the
 * program and which go to the interpreter. The simulated host notes each start in started instead
 * of running a shell, so an empty started shows that the program dealt with the line itself. Other
 * effects appear on the fixture's screen, in the host's current directory and in real files of the
 * temporary directory. A line of kind Command may reach the interpreter; the launcher's own kinds
 * must not.
 */
#include "console/command_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "support/screen_text.h"
#include "support/sim_host.h"
#include "support/temp_directory.h"

namespace cadencer {
namespace {

using namespace testing;

// Lines of one test share the screen, the type-ahead, the host's directory and started, so a check
// sees the effects of earlier lines too. Tests that need a clean screen or the first directory
// restore it themselves.
struct CommandLine : ::testing::Test {
    TempDirectory directory;
    SimHost host;
    Screen screen;
    TypeAhead typeAhead;
    std::vector<std::string> started;  // program and line of every start
    CommandLine() {
        // Reports exit code 0 for each start. The " -c " is added here to make the record
        // readable; it does not show which arguments the code under test chose.
        host.interpreter = [this](const std::string& program, const std::string& line, Screen&) {
            started.push_back(program + " -c " + line);
            return 0;
        };
    }
    int interpret(const std::string& line, LineKind kind = LineKind::Command) {
        // Hands over the fixture's own screen and type-ahead, so tests can look at both
        // afterwards. An error of 0 means none.
        return carryOutCommandLine(line, kind, LineContext{host, systemFileCalls(), screen, typeAhead}).error;
    }
    std::string here() { return host.currentDirectory(); }
};

// Length decides here: sh and dd could name programs, yet as two-character lines they start
// nothing. The single letter c in a later test does go to the interpreter.
TEST_F(CommandLine, TwoCharacterLinesSelectADriveAndChangeNothing) {
    for (const char* line : {"C:", "a:", "sh", "dd", "\\S"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(interpret(line), 0);
    }
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(screen.rowText(1), row80(""));
}

TEST_F(CommandLine, CdAlonePrintsTheCurrentDirectory) {
    // From row 22 the first lines land on 22, 23 and 24. The third and each later one scroll the
    // text up, so the five end on rows 19 to 23 and row 24 is blank.
    screen.moveCursor(22, 1);
    for (const char* line : {"cd", "CD   ", "cd ", "Cd C:", "cd  c:  "}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(interpret(line), 0);
    }
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(screen.rowText(20), row80(here())) << "five lines printed, the last scrolled";
    EXPECT_EQ(screen.rowText(24), row80(""));
}

// The second path holds a comma, so its record is quoted; the first is written bare. The relative
// name out.txt is resolved in the host's directory, while readFile works from the test's own,
// which has not moved.
TEST_F(CommandLine, CdIntoAFileWritesTheDirectoryAsOneField) {
    EXPECT_EQ(interpret("cd > temp.dat"), 0);
    EXPECT_EQ(readFile("temp.dat"), here() + "\r\n");
    std::filesystem::create_directory(" odd, name");
    ASSERT_TRUE(host.changeDirectory(" odd, name"));
    EXPECT_EQ(interpret("cd >out.txt"), 0);
    EXPECT_EQ(readFile(" odd, name/out.txt"), "\"" + here() + "\"\r\n");
    EXPECT_TRUE(started.empty());
}

TEST_F(CommandLine, CdIntoAFileNeverWritesThroughASymbolicLink) {
#ifdef _WIN32
    GTEST_SKIP() << "the C++ library of the Windows build makes no symbolic links";
#endif
    writeFile("precious", "keep me");
    // Plainly opening temp.dat for writing would follow this link and overwrite precious. The link
    // has to be replaced by a regular file instead.
    std::filesystem::create_symlink("precious", "temp.dat");
    EXPECT_EQ(interpret("cd > temp.dat"), 0);
    EXPECT_EQ(readFile("precious"), "keep me");
    EXPECT_FALSE(std::filesystem::is_symlink("temp.dat"));
    EXPECT_EQ(readFile("temp.dat"), here() + "\r\n");
}

TEST_F(CommandLine, CdWithAPathChangesTheProgramsDirectory) {
    std::filesystem::create_directories("a b/c");
    const std::string start = here();
    // The blank in the name needs no quotes, since the path runs to the end of the line.
    EXPECT_EQ(interpret("cd a b"), 0);
    EXPECT_EQ(here(), pathInside(start, "a b"));
    EXPECT_EQ(interpret("cd " + pathInside(start, "a b/c")), 0);
    EXPECT_EQ(here(), pathInside(start, "a b/c"));
    // A failed change is reported on the screen, not through the error number. Row 1 is still free
    // because the successful changes before it print nothing.
    EXPECT_EQ(interpret("cd missing"), 0);
    EXPECT_EQ(here(), pathInside(start, "a b/c")) << "a missing directory changes nothing";
    EXPECT_EQ(screen.rowText(1), row80("Invalid directory"));
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(std::filesystem::current_path().string(), start) << "the host's directory, not the test's";
}

// A shell would take the apostrophe as the start of a quoted string. The change succeeds because
// the name never passes through one, even though the line is an ordinary Command.
TEST_F(CommandLine, ADirectoryWhoseNameHoldsShellSyntaxIsStillChangedInto) {
    std::filesystem::create_directory("it's $here");
    const std::string start = here();
    EXPECT_EQ(interpret("cd " + pathInside(start, "it's $here")), 0);
    EXPECT_EQ(here(), pathInside(start, "it's $here"));
    EXPECT_TRUE(started.empty());
}

TEST_F(CommandLine, EveryOtherLineStartsTheInterpreter) {
#ifdef _WIN32
    GTEST_SKIP() << "the POSIX build's shell and its COMSPEC; the Windows host's tests start cmd.exe";
#else
    ::unsetenv("COMSPEC");
    // These lie just outside the forms handled inside the program: a cd followed by further shell
    // syntax, a word that merely begins with cd, and one character where a drive line has two.
    for (const char* line : {"cd /tmp && ls", "cd > x; rm y", "cdrom", "echo hello", "c"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(interpret(line), 0);
    }
    EXPECT_EQ(started, (std::vector<std::string>{"/bin/sh -c cd /tmp && ls", "/bin/sh -c cd > x; rm y",
                                                 "/bin/sh -c cdrom", "/bin/sh -c echo hello", "/bin/sh -c c"}));
    ::setenv("COMSPEC", "/bin/bash", 1);
    // COMSPEC is consulted again for this start, so a change made between two lines takes effect.
    interpret("echo again");
    ::unsetenv("COMSPEC");
    EXPECT_EQ(started.back(), "/bin/bash -c echo again");
#endif
}

TEST_F(CommandLine, OnlyALineThatStartsTheInterpreterTakesTheTypeAhead) {
    typeAhead = {"y", "\r"};
    interpret("C:");
    interpret("cd ");
    interpret("cd > temp.dat");
    EXPECT_EQ(typeAhead, (TypeAhead{"y", "\r"}));
    // The waiting keys go to the host along with the start. The queue is then emptied, although
    // the simulated command read none of them.
    interpret("read answer");
    ASSERT_EQ(host.typeAheadGiven.size(), 1u);
    EXPECT_EQ(host.typeAheadGiven[0], (TypeAhead{"y", "\r"}));
    EXPECT_TRUE(typeAhead.empty()) << "what the command did not read is gone";
}

TEST_F(CommandLine, TheLimitOf124CharactersGuardsOnlyLinesThatStartIt) {
    // 5 + 119 = 124 columns still passes; one more x makes 125 and gives error 5 before anything
    // starts.
    EXPECT_EQ(interpret("echo " + std::string(119, 'x')), 0);
    EXPECT_EQ(started.size(), 1u);
    EXPECT_EQ(interpret("echo " + std::string(120, 'x')), 5);
    EXPECT_EQ(started.size(), 1u) << "nothing is run";
    std::string cyrillic = "echo ";
    for (int k = 0; k < 119; ++k) cyrillic += "\xd0\x96";  // Ж: 124 columns in 243 bytes
    EXPECT_EQ(interpret(cyrillic), 0) << "counted in columns, as the checklist's texts";
    EXPECT_EQ(started.size(), 2u);
    // The two names and the slash alone make 201 characters, well past 124, but the limit does not
    // apply to a cd that the program carries out itself.
    const std::string deep = pathInside(here(), std::string(100, 'd') + "/" + std::string(100, 'e'));
    std::filesystem::create_directories(deep);
    EXPECT_EQ(interpret("cd " + deep), 0) << "a long home directory can still be restored";
    EXPECT_EQ(here(), deep);
}

// For a DirectoryChange, signs such as > and ; are part of the directory name, so no file x
// appears and the screen reports an invalid directory. A DriveSelection does nothing whatever its
// length, though a Command of one character would go to the interpreter.
TEST_F(CommandLine, TheLaunchersOwnLinesNeverStartTheInterpreter) {
    // Texts taken from commands, where a backslash is often shell escaping.
    const struct {
        std::string line;
        LineKind kind;
        std::string shown;
    } cases[] = {
        {"cd sh backup.sh; sh rotate.sh; find . -name '*.bak' -exec rm {} ", LineKind::DirectoryChange,
         "Invalid directory"},
        {"cd $(touch made-by-shell)", LineKind::DirectoryChange, "Invalid directory"},
        {"cd >x; touch made-by-shell", LineKind::DirectoryChange, "Invalid directory"},
        {"cd C:", LineKind::DirectoryChange, ""},  // prints the directory
        {"/", LineKind::DriveSelection, ""},       // the drive line of a home at the root
        {";;", LineKind::DriveSelection, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // A new screen for each case, so that row 1 shows only what this line printed.
        screen = Screen();
        EXPECT_EQ(interpret(c.line, c.kind), 0);
        // An empty shown has two meanings: a blank row for a drive line, but the current directory
        // for a cd line.
        EXPECT_EQ(screen.rowText(1), row80(c.shown.empty() && c.line.starts_with("cd") ? here() : c.shown));
    }
    EXPECT_TRUE(started.empty());
    EXPECT_FALSE(fileExists("made-by-shell"));
    EXPECT_FALSE(fileExists("x"));
    // The same text as a checklist command is the shell's.
    interpret("cd $(touch made-by-shell)");
    EXPECT_EQ(started.size(), 1u);
}

TEST_F(CommandLine, TheLaunchersCdTakesADirectoryAsItStands) {
    // An ordinary Command ignores trailing blanks, as "cd  c:  " shows above. A DirectoryChange
    // has to keep them, along with leading blanks and control characters, or it would look for
    // another directory.
    for (const char* name : {"ends in a blank ", "  leading blanks", "holds a\rCR", "holds a\nLF"}) {
        SCOPED_TRACE(name);
        const std::string start = here();
        const std::string inside = pathInside(start, name);
        std::error_code made;
        // The error_code overload lets a refused name skip its case instead of throwing. The
        // second check asks whether the directory can really be reached under that name.
        if (!std::filesystem::create_directory(inside, made) || !std::filesystem::is_directory(inside + "/.")) {
            std::printf("skipped \"%s\": the system takes no such name\n", name);
            continue;
        }
        EXPECT_EQ(interpret("cd " + inside, LineKind::DirectoryChange), 0);
        EXPECT_EQ(here(), inside);
        // The next pass takes its start from here(), so without this step the directories would
        // nest.
        ASSERT_TRUE(host.changeDirectory(start));
    }
    EXPECT_TRUE(started.empty());
}

// A comma, a blank at either end, a CR or an LF calls for quotes. Double quotes further inside
// leave the record bare, since they would end a quoted field early.
TEST_F(CommandLine, TheDirectoryRecordReadsBackWhole) {
    const struct {
        std::string directory;
        std::string written;
    } cases[] = {
        {"/srv/jobs", "/srv/jobs\r\n"},
        {"/srv/a, b", "\"/srv/a, b\"\r\n"},
        {" /lead", "\" /lead\"\r\n"},
        {"/trail ", "\"/trail \"\r\n"},
        {"/a\rb\nc", "\"/a\rb\nc\"\r\n"},
        {"/it's \"quoted\"", "/it's \"quoted\"\r\n"},
        {"\"/starts", "\"\"/starts\"\r\n"},  // neither form carries it
        {"", "\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.directory);
        EXPECT_EQ(directoryRecordOf(c.directory), c.written);
    }
}

TEST_F(CommandLine, CdIntoAFileLeavesNoNewFileBehind) {
    // A leftover of this name must neither stop the write nor survive it: the listing at the end
    // holds temp.dat alone.
    writeFile(".temp.dat.new", "left by a run that was killed");
    EXPECT_EQ(interpret("cd > temp.dat", LineKind::DirectoryRecord), 0);
    EXPECT_EQ(readFile("temp.dat"), here() + "\r\n");
    EXPECT_EQ(directoryEntries("."), std::vector<std::string>{"temp.dat"});
}

}  // namespace
}  // namespace cadencer
