// The built listedit program: its plain modes, and the editor on a real
// pseudo-terminal making a checklist that Cadencer then runs.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/checklist_text.h"
#include "support/pty_program.h"
#include "support/screen_text.h"
#include "support/temp_directory.h"

namespace cadencer {
namespace {

using namespace testing;
using namespace std::chrono_literals;

// listedit is built beside cadencer.
std::string listeditBinary() {
    // The file name after the last slash is exchanged, so /build/cadencer gives /build/listedit.
    // Without a slash, rfind plus 1 is 0 and the bare name is left.
    const std::string cadencer = cadencerBinary();
    return cadencer.substr(0, cadencer.rfind('/') + 1) + "listedit";
}

struct Output {
    int status;
    std::string out;
    std::string err;
};

// Runs listedit with no terminal, in the current directory.
Output runPlain(const std::string& arguments) {
    // The arguments stand outside the quotes so that the shell splits them: "a b" arrives as two
    // arguments and "" as none. The output files go to the parent directory, which leaves the
    // current one untouched for the check that no mode creates a file there.
    const std::string command = "'" + listeditBinary() + "' " + arguments + " </dev/null >../out.txt 2>../err.txt";
    const int status = std::system(command.c_str());
    return Output{WEXITSTATUS(status), readFile("../out.txt"), readFile("../err.txt")};
}

TEST(ListeditProgram, PlainModesAndBadArguments) {
    TempDirectory outer;
    ::mkdir("jobs", 0755);
    writeFile("jobs/cadencer.cfg", entryLines("03-08-1994", " 7 ", "Weekly", "df -h"));
    ::mkdir("here", 0755);
    ::chdir("here");
    // The start columns are compared with starts_with, so an empty one accepts any output. A
    // missing checklist gives status 1 in both modes, but --check tells of it on standard output
    // and --list on standard error. Wrong arguments and an unusable directory give 2.
    const struct {
        const char* arguments;
        int status;
        const char* outStart;
        const char* errStart;
    } cases[] = {
        {"--help", 0, "usage: listedit", ""},
        {"--version", 0, "listedit 2.0.0\n", ""},
        {"--check ../jobs", 0, "cadencer.cfg: Cadencer reads it: 1 entry\n", ""},
        {"--list ../jobs", 0, "No.  Last run", ""},
        {"--check", 1, "cadencer.cfg: there is none here", ""},
        {"--list", 1, "", "cadencer.cfg: there is none here"},
        {"", 1, "", "listedit: the editor needs a terminal"},
        {"-x", 2, "", "listedit: unknown option '-x'; usage: listedit"},
        {"a b", 2, "", "listedit: unexpected argument 'b'"},
        {"--list ../missing", 2, "", "listedit: cannot use the directory '../missing'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Output output = runPlain(c.arguments);
        EXPECT_EQ(output.status, c.status);
        EXPECT_TRUE(output.out.starts_with(c.outStart)) << output.out;
        EXPECT_TRUE(output.err.starts_with(c.errStart)) << output.err;
    }
    EXPECT_EQ(directoryEntries("."), std::vector<std::string>{});
}

// Each program started with these options begins at the same faked moment and runs ten times as
// fast, so both programs of the test below see 03-15-1994.
PtyProgram::Options on1994(const std::string& program, const std::string& directory) {
    PtyProgram::Options options;
    options.arguments = {program};
    options.directory = directory;
    options.environment = fasterClock("@1994-03-15 08:00:00 x10");
    return options;
}

TEST(ListeditProgram, MakesAChecklistInAnEmptyDirectoryThatCadencerRuns) {
    TempDirectory directory;
    {
        PtyProgram listedit(on1994(listeditBinary(), directory.path()));
        ASSERT_TRUE(listedit.waitForText("Create one? (y/n)", 5s)) << listedit.terminal().screenText();
        // Column 30 of the screen is index 29 of the row's text.
        EXPECT_EQ(listedit.terminal().rowText(1).substr(29, 14), "Cadencer v.2.0");
        EXPECT_EQ(listedit.terminal().colorsAt(1, 1), (std::pair{0, 7}));
        listedit.type("y");
        // The new entry is offered with today's date and seven days, hence 03-15 plus 7.
        ASSERT_TRUE(listedit.waitForText("Next due:          03-22-1994", 5s)) << listedit.terminal().screenText();
        // Tab goes to the interval, where DEL erases the 7 and 0 takes its place; the next one
        // leads to the title, and three more pass the two other text lines to reach the command.
        // The literal is split after \x7f because the 0 would otherwise be read as part of the hex
        // escape.
        listedit.type("\t\x7f" "0\t" "Made by listedit" "\t\t\t" "echo ran > ran.txt" "\r");
        ASSERT_TRUE(listedit.waitForText("  1  03-15-1994         0  due now     Made by listedit", 5s))
            << listedit.terminal().screenText();
        // This is what xterm sends for F2.
        listedit.type("\x1bOQ");
        ASSERT_TRUE(listedit.waitForText("Saved 1 entry to cadencer.cfg.", 5s)) << listedit.terminal().screenText();
        listedit.type("\x1b");
        EXPECT_EQ(listedit.waitForExit(5s), 0) << listedit.terminal().screenText();
        // The editor must hand the terminal back with the modes it found.
        EXPECT_EQ(listedit.modesNow(), listedit.modesBefore());
        EXPECT_TRUE(listedit.terminal().cursorVisible());
    }
    EXPECT_EQ(readFile("cadencer.cfg"), entryLines("03-15-1994", " 0 ", "Made by listedit", "echo ran > ran.txt"));

    PtyProgram cadencer(on1994(cadencerBinary(), directory.path()));
    ASSERT_TRUE(cadencer.waitForText("Made by listedit", 10s)) << cadencer.terminal().screenText();
    EXPECT_EQ(cadencer.waitForExit(15s), 0) << cadencer.terminal().screenText();
    EXPECT_EQ(readFile("ran.txt"), "ran\n");
    // With an interval of 0 the entry was due at once, and since it ran on the day already noted,
    // the file is unchanged.
    EXPECT_EQ(readFile("cadencer.cfg"), entryLines("03-15-1994", " 0 ", "Made by listedit", "echo ran > ran.txt"));
}

}  // namespace
}  // namespace cadencer
