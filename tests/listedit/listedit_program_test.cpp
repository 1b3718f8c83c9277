// The built listedit program: its plain modes, and the editor on a real
// pseudo-terminal making a checklist that Cadencer then runs.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "support/checklist_text.h"
#include "support/faked_clock.h"
#include "support/pty_program.h"
#include "support/screen_text.h"
#include "support/temp_directory.h"

namespace cadencer {
namespace {

using namespace testing;
using namespace std::chrono_literals;

struct Output {
    int status;
    std::string out;
    std::string err;
};

// Runs listedit with no terminal, in the current directory, after the
// launcher's shell words where there are any.
Output runPlain(const std::string& arguments, const std::string& launcher = "") {
    const std::string command = launcher + " '" + listeditBinary() + "' " + arguments + " </dev/null >../out.txt 2>../err.txt";
    const int status = std::system(command.c_str());
    return Output{WEXITSTATUS(status), readFile("../out.txt"), readFile("../err.txt")};
}

TEST(ListeditProgram, PlainModesAndBadArguments) {
    TempDirectory outer;
    ::mkdir("jobs", 0755);
    writeFile("jobs/cadencer.cfg", entryLines("03-08-1994", " 7 ", "Weekly", "df -h"));
    writeFile("jobs/cadencer.log", "1994-03-08 08:00:20  entry 1  exit 1  1.0 s  Weekly\n  $ df -h\n\n");
    ::mkdir("here", 0755);
    ASSERT_EQ(::chdir("here"), 0);
    const struct {
        const char* arguments;
        int status;
        const char* outStart;
        const char* errStart;
    } cases[] = {
        {"--help", 0, "usage: listedit", ""},
        {"--version", 0, "listedit " CADENCER_VERSION "\n", ""},
        {"--check ../jobs", 0, "cadencer.cfg: Cadencer reads it: 1 entry\n", ""},
        {"--list ../jobs", 0, "No.  Last run", ""},
        {"--check", 1, "cadencer.cfg: there is none here", ""},
        {"--list", 1, "", "cadencer.cfg: there is none here"},
        {"--log 1 ../jobs", 0, "1994-03-08 08:00:20  entry 1  exit 1  1.0 s  Weekly\n  $ df -h\n\n", ""},
        {"--log", 1, "", "cadencer.log: there is none here"},
        {"", 1, "", "listedit: the editor needs a terminal"},
        {"-x", 2, "", "listedit: unknown option '-x'; usage: listedit"},
        {"a b", 2, "", "listedit: unexpected argument 'b'"},
        {"--list ../missing", 2, "", "listedit: there is no directory '../missing'; make it with: mkdir -p '../missing'\n"},
        {"--check \"../it's/new\"", 2, "", "listedit: there is no directory '../it's/new'; make it with: mkdir -p '../it'\\''s/new'\n"},
        {"--list ../jobs/cadencer.cfg", 2, "", "listedit: cannot use the directory '../jobs/cadencer.cfg': Not a directory"},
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
        EXPECT_EQ(listedit.terminal().rowText(1).substr(29, 14), "Cadencer v.2.0");
        EXPECT_EQ(listedit.terminal().colorsAt(1, 1), (std::pair{0, 7}));
        listedit.type("y");
        ASSERT_TRUE(listedit.waitForText("Next due:          03-22-1994", 5s)) << listedit.terminal().screenText();
        listedit.type("\t\x7f" "0\t" "Made by listedit" "\t\t\t" "echo ran > ran.txt" "\r");
        ASSERT_TRUE(listedit.waitForText("  1  03-15-1994         0  due now     Made by listedit", 5s))
            << listedit.terminal().screenText();
        listedit.type("\x1bOQ");
        ASSERT_TRUE(listedit.waitForText("Saved 1 entry to cadencer.cfg.", 5s)) << listedit.terminal().screenText();
        listedit.type("\x1b");
        EXPECT_EQ(listedit.waitForExit(5s), 0) << listedit.terminal().screenText();
        EXPECT_EQ(listedit.modesNow(), listedit.modesBefore());
        EXPECT_TRUE(listedit.terminal().cursorVisible());
    }
    EXPECT_EQ(readFile("cadencer.cfg"), entryLines("03-15-1994", " 0 ", "Made by listedit", "echo ran > ran.txt"));

    PtyProgram cadencer(on1994(cadencerBinary(), directory.path()));
    ASSERT_TRUE(cadencer.waitForText("Made by listedit", 10s)) << cadencer.terminal().screenText();
    EXPECT_EQ(cadencer.waitForExit(15s), 0) << cadencer.terminal().screenText();
    EXPECT_EQ(readFile("ran.txt"), "ran\n");
    EXPECT_EQ(readFile("cadencer.cfg"), entryLines("03-15-1994", " 0 ", "Made by listedit", "echo ran > ran.txt"));
}

// The terminal marks a paste only for listedit, and only while it runs: a
// pasted TAB is then a blank in the text, not a move to the next field.
TEST(ListeditProgram, APastedTabLandsAsABlank) {
    TempDirectory directory;
    writeFile("cadencer.cfg", entryLines("03-08-1994", " 7 ", "Weekly", "true"));
    PtyProgram listedit(on1994(listeditBinary(), directory.path()));
    ASSERT_TRUE(listedit.waitForText("Weekly", 5s)) << listedit.terminal().screenText();
    listedit.type("\r");
    ASSERT_TRUE(listedit.waitForText("Editing entry 1 of 1", 5s)) << listedit.terminal().screenText();
    listedit.type("\t\t\x1b[F");
    listedit.paste(" a\tb");
    ASSERT_TRUE(listedit.waitForText("Weekly a b", 5s)) << listedit.terminal().screenText();
    listedit.type("\x1bOQ");
    ASSERT_TRUE(listedit.waitForText("(changed, not saved)", 5s)) << listedit.terminal().screenText();
    listedit.type("\x1bOQ");
    ASSERT_TRUE(listedit.waitForText("Saved 1 entry to cadencer.cfg.", 5s)) << listedit.terminal().screenText();
    listedit.type("\x1b");
    EXPECT_EQ(listedit.waitForExit(5s), 0) << listedit.terminal().screenText();
    EXPECT_EQ(readFile("cadencer.cfg"), entryLines("03-08-1994", " 7 ", "Weekly a b", "true"));
    EXPECT_EQ(listedit.terminal().pasteBytes("x"), "x") << "bracketed paste is off again";
}

TEST(ListeditProgram, EditsMadeWhileCadencerRunsAreMergedWithItsStamp) {
    TempDirectory directory;
    const std::string weekly = entryLines("03-08-1994", " 7 ", "Weekly", "echo ran > ran.txt");
    writeFile("cadencer.cfg", weekly + entryLines("03-14-1994", " 30 ", "Monthly", "true"));
    PtyProgram listedit(on1994(listeditBinary(), directory.path()));
    ASSERT_TRUE(listedit.waitForText("Monthly", 5s)) << listedit.terminal().screenText();
    listedit.type("\x1b[B\r");
    ASSERT_TRUE(listedit.waitForText("Editing entry 2 of 2", 5s)) << listedit.terminal().screenText();
    listedit.type("\t\t\t\t\t\x1b[F; echo monthly\r");
    ASSERT_TRUE(listedit.waitForText("(changed, not saved)", 5s)) << listedit.terminal().screenText();

    {
        PtyProgram cadencer(on1994(cadencerBinary(), directory.path()));
        EXPECT_EQ(cadencer.waitForExit(30s), 0) << cadencer.terminal().screenText();
    }
    EXPECT_EQ(readFile("ran.txt"), "ran\n");

    listedit.type("\x1bOQ");
    ASSERT_TRUE(listedit.waitForText("Saved 2 entries; merged the changes on disk: entry 1 from disk.", 5s))
        << listedit.terminal().screenText();
    listedit.type("\x1b");
    EXPECT_EQ(listedit.waitForExit(5s), 0) << listedit.terminal().screenText();
    EXPECT_EQ(readFile("cadencer.cfg"), entryLines("03-15-1994", " 7 ", "Weekly", "echo ran > ran.txt") +
                                            entryLines("03-14-1994", " 30 ", "Monthly", "true; echo monthly"));
}

// --check beside a real run of Cadencer on the same file: whenever --check
// says 1, the run stops on it; whenever it says 0 or 3, the run ends
// normally, and what a warning says the rewrite drops is gone after it.
// Whether a run of Cadencer on 03-15-1994 stops on the checklist here:
// an error or a failure screen instead of its normal end.
bool cadencerStops(const std::string& directory, std::string& screen) {
    PtyProgram::Options options;
    options.arguments = {cadencerBinary()};
    options.directory = directory;
    options.environment = fasterClock("@1994-03-15 08:00:00 x10");
    PtyProgram cadencer(options);
    EXPECT_EQ(cadencer.waitForExit(60s), 0) << cadencer.terminal().screenText();
    // The run's last screen, before it gave the terminal's own screen back.
    screen = cadencer.terminal().beforeLastClear().screenText();
    for (const char* stop : {"Unrecoverable error", "Unable to determine", "Loading Failure", "Unable to locate"})
        if (screen.find(stop) != std::string::npos) return true;
    return false;
}

std::string quoted(const std::string& text) { return "\"" + text + std::string(80 - std::min<std::size_t>(80, text.size()), ' ') + "\"\r\n"; }

TEST(CheckAgainstCadencer, EveryVerdictIsWhatARunOfCadencerDoes) {
    using testing::entryLines;
    const std::string weekly = entryLines("03-15-1994", " 7 ", "Weekly", "true");
    const std::string monthly = entryLines("03-01-1994", " 30 ", "Monthly", "true");
    std::string eleven;
    for (int k = 0; k < 11; ++k) eleven += weekly;
    const struct {
        const char* name;
        std::string file;
        int status;
        std::string says;      // a line --check prints
        std::string dropped;   // a text the run's rewrite no longer holds
        std::function<void()> setUp;
    } cases[] = {
        {"as listedit writes it", weekly + monthly, 0, "cadencer.cfg: Cadencer reads it: 2 entries\n", "", nullptr},
        {"an interval with a word after it",
         "03-08-1994\r\n7 days\r\n" + quoted("Disk") + quoted("") + quoted("") + quoted("echo df > df.txt"), 3,
         "cadencer.cfg:2: the interval of entry 1 reads 7; the rest of the line, \"days\", is read as the first text "
         "line of entry 1, and every field after it moves one on (line 6 is dropped at the next rewrite)\n",
         "echo df > df.txt", nullptr},
        {"the same in the second of three entries",
         weekly + "03-08-1994\r\n7 days\r\n" + quoted("B") + quoted("") + quoted("") + quoted("true") +
             entryLines("03-01-1994", " 30 ", "Monthly", "echo third"),
         3, "cadencer.cfg:8: the interval of entry 2 reads 7;", "echo third", nullptr},
        {"a month Cadencer stops on", entryLines("13-01-1996", " 7 ", "A", "true"), 1,
         "cadencer.cfg:1: the last-run date \"13-01-1996\": Cadencer stops with error 4", "", nullptr},
        {"a year Cadencer stops on", entryLines("01-01-9E99", " 7 ", "A", "true"), 1,
         "cadencer.cfg:1: the last-run date \"01-01-9E99\": Cadencer stops with error 6", "", nullptr},
        {"an interval that overflows", entryLines("03-15-1994", "1E40", "A", "true"), 1,
         "cadencer.cfg:2: the interval of entry 1 is beyond Cadencer's numbers", "", nullptr},
        {"an interval that rounds to 0", entryLines("03-15-1994", "1E-50", "A", "true"), 3,
         "cadencer.cfg:2: the interval \"1E-50\" rounds to 0", "", nullptr},
        {"an unclosed quote", "03-15-1994\r\n 7 \r\n\"Weekly\r\n" + quoted("") + quoted("") + quoted("true"), 3,
         "cadencer.cfg:3: no closing double quote on this line", "", nullptr},
        {"a line ending in LF alone", "03-15-1994\r\n 7 \r\n" + quoted("Weekly").substr(0, 82) + "\n" + quoted("") +
                                          quoted("") + quoted("true"),
         3, "cadencer.cfg:3: the line ends in LF alone", "", nullptr},
        {"blanks after the last line", weekly + "   ", 1, "cadencer.cfg:7: only blanks after the last line", "",
         nullptr},
        {"an empty file", "", 1, "cadencer.cfg: the file is empty", "", nullptr},
        {"a text longer than a line", "03-15-1994\r\n 7 \r\n\"" + std::string(80, 'x') + "tail\"\r\n" + quoted("") + quoted("") + quoted("true"), 3,
         "the rewrite keeps", "tail", nullptr},
        {"a text of wide characters longer than a line",
         "03-15-1994\r\n 7 \r\n\"x" + [] {
             std::string wide;
             for (int k = 0; k < 40; ++k) wide += "\xe6\x97\xa5";  // 日, two columns each
             return wide;
         }() + "\"\r\n" + quoted("") + quoted("") + quoted("true"),
         3, "and drops \"\xe6\x97\xa5\"", "", nullptr},
        {"a date in the future", entryLines("03-20-1994", " 7 ", "A", "true"), 3,
         "cadencer.cfg:1: entry 1 last ran on 03-20-1994, a date in the future", "", nullptr},
        {"no last-run date, noted", entryLines("          ", " 7 ", "A", "true"), 0,
         "cadencer.cfg:1: entry 1 has no last-run date", "", nullptr},
        {"a date Cadencer reads as a day, noted", entryLines("3-1-1994", " 7 ", "A", "true"), 0,
         "cadencer.cfg:1: entry 1: \"3-1-1994\" is not a date of the form mm-dd-yyyy", "", nullptr},
        {"a placeholder for a date, which never runs", entryLines("@TODAY@", " 7 ", "A", "true"), 3,
         "Cadencer takes it for day 0 of its calendar (next due: never)", "", nullptr},
        {"five lines", weekly.substr(0, weekly.rfind("\"true")), 1, "Cadencer cannot read it: it counts 5 lines", "",
         nullptr},
        {"eleven entries", eleven, 1, "Cadencer cannot read it: it counts 11 entries", "", nullptr},
        {"a read-only file", weekly, 1, "cadencer.cfg: this user may not write it", "",
         [] { ::chmod("cadencer.cfg", 0444); }},
        {"a directory", "", 1, "cadencer.cfg: is a directory", "", [] {
             ::unlink("cadencer.cfg");
             ::mkdir("cadencer.cfg", 0755);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory outer;
        ::mkdir("jobs", 0755);
        ASSERT_EQ(::chdir("jobs"), 0);
        writeFile("cadencer.cfg", c.file);
        if (c.setUp) c.setUp();
        const Output check = runPlain("--check", fasterClockCommand("@1994-03-15 08:00:00"));
        EXPECT_EQ(check.status, c.status) << check.out;
        EXPECT_NE(check.out.find(c.says), std::string::npos) << check.out;
        std::string screen;
        EXPECT_EQ(cadencerStops(outer.path() + "/jobs", screen), check.status == 1) << screen << check.out;
        if (!c.dropped.empty()) {
            EXPECT_EQ(readFile("cadencer.cfg").find(c.dropped), std::string::npos) << "the rewrite dropped it";
        }
        ::chmod("cadencer.cfg", 0644);
        ASSERT_EQ(::chdir(".."), 0);
    }
}

// A checklist name that is, after links, no regular file: listedit says
// what it is and never creates or saves a checklist there.
TEST(ListeditProgram, ANameThatIsNoFileIsRefusedAndWhatStandsThereStays) {
    const struct {
        const char* name;
        std::function<bool()> make;  // false where it cannot be made
        const char* shown;
    } cases[] = {
        {"a link to a device",
         [] {
             return ::mknod("node", S_IFCHR | 0644, ::makedev(1, 3)) == 0 && ::symlink("../node", "w/cadencer.cfg") == 0;
         },
         "Not a regular file: a symbolic link to ../node, which is a device."},
        {"a link to a named pipe",
         [] { return ::mkfifo("node", 0644) == 0 && ::symlink("../node", "w/cadencer.cfg") == 0; },
         "Not a regular file: a symbolic link to ../node, which is a named pipe (FIFO)."},
        {"a named pipe", [] { return ::mkfifo("w/cadencer.cfg", 0644) == 0; },
         "Not a regular file: a named pipe (FIFO)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory directory;
        ::mkdir("w", 0755);
        if (!c.make()) {
            std::printf("skipped %s: it cannot be made here (mknod needs root)\n", c.name);
            continue;
        }
        struct stat before {};
        ASSERT_EQ(::stat("w/cadencer.cfg", &before), 0);
        PtyProgram listedit(on1994(listeditBinary(), directory.path() + "/w"));
        ASSERT_TRUE(listedit.waitForText("Nothing was changed.", 5s)) << listedit.terminal().screenText();
        EXPECT_EQ(listedit.terminal().rowText(7), row80(c.shown));
        // What it took to replace the node before: y to create, F2 to save.
        listedit.type("y");
        EXPECT_EQ(listedit.waitForExit(5s), 1) << listedit.terminal().screenText();
        struct stat after {};
        ASSERT_EQ(::stat("w/cadencer.cfg", &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_rdev, before.st_rdev);
        EXPECT_EQ(directoryEntries("w"), std::vector<std::string>{"cadencer.cfg"});
    }
}

}  // namespace
}  // namespace cadencer
