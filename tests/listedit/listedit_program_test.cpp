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
#include <optional>

#include "files/file_calls.h"
#include "files/text_file.h"

#include "support/plain_run.h"
#include "support/checklist_text.h"
#include "support/faked_clock.h"
#include "support/pty_program.h"
#include "support/screen_text.h"
#include "support/temp_directory.h"

namespace cadencer {
namespace {

using namespace testing;
using namespace std::chrono_literals;

using Output = PlainRun;

// Runs listedit with no terminal, in the current directory, after the
// launcher's shell words where there are any.
Output runPlain(const std::string& arguments, const std::string& launcher = "") {
    // The launcher goes before the quoted program, so its shell words (a faked clock, a change of
    // user) apply to listedit. The arguments stay unquoted, and the shell splits them and takes
    // off their quotes: a case can pass "a b" as two words or quote a path holding an apostrophe.
    // The ".." keeps the captured output out of the directory under test; the JSON test reads it
    // back as ../out.txt.
    return runWithoutTerminal(launcher + " '" + listeditBinary() + "' " + arguments, "..");
}

// The checklist and the log lie in jobs while listedit starts in an empty sibling, here. A mode
// without a directory argument therefore finds no checklist, and the same mode with ../jobs finds
// one, which also shows that the argument is honoured.
TEST(ListeditProgram, PlainModesAndBadArguments) {
    TempDirectory outer;
    ::mkdir("jobs", 0755);
    // The log entry below carries the same number, text and command as this entry. --log 1 finds
    // its block by them, while --log 2 is refused because the checklist holds only one entry.
    writeFile("jobs/cadencer.cfg", entryLines("03-08-1994", " 7 ", "Weekly", "df -h"));
    writeFile("jobs/cadencer.log", "1994-03-08 08:00:20  entry 1  exit 1  1.0 s  Weekly\n  $ df -h\n\n");
    ::mkdir("here", 0755);
    ASSERT_EQ(::chdir("here"), 0);
    const struct {
        const char* arguments;
        // In these cases 1 means that the checklist, the log, the entry or the terminal is
        // lacking, and 2 that the command line or its directory cannot be used.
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
        {"--log 2 ../jobs", 1, "", "cadencer.cfg: there is no entry 2; it holds 1 entry\n"},
        {"", 1, "", "listedit: the editor needs a terminal"},
        {"-x", 2, "", "listedit: unknown option '-x'; usage: listedit"},
        {"a b", 2, "", "listedit: unexpected argument 'b'"},
        {"--list ../missing", 2, "", "listedit: there is no directory '../missing'; make it with: mkdir -p '../missing'\n"},
        {"--check \"../it's/new\"", 2, "", "listedit: there is no directory '../it's/new'; make it with: mkdir -p '../it'\\''s/new'\n"},
        {"--list ../jobs/cadencer.cfg", 2, "", "listedit: cannot use the directory '../jobs/cadencer.cfg': Not a directory"},
    };
    // Checks in the loop are EXPECT, so one failing case does not hide the later ones; the trace
    // names the arguments that failed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Output output = runPlain(c.arguments);
        EXPECT_EQ(output.status, c.status);
        // Only the beginning of each stream is compared, so a case can pin the first words of a
        // long text, such as the usage, without repeating the rest.
        EXPECT_TRUE(output.out.starts_with(c.outStart)) << output.out;
        EXPECT_TRUE(output.err.starts_with(c.errStart)) << output.err;
    }
    // None of the runs above may leave anything behind in the current directory, neither a new
    // checklist nor a lock file. This holds only because the captured output goes to the parent.
    EXPECT_EQ(directoryEntries("."), std::vector<std::string>{});
}

// A checklist Notepad saved as "UTF-8 with BOM" reads as the same file without the mark.
TEST(ListeditProgram, AByteOrderMarkAtTheStartIsNoPartOfTheFirstDate) {
    TempDirectory directory;
    const std::string entry = entryLines("03-08-1994", " 7 ", "Weekly: caf\xC3\xA9", "df -h");
    writeFile("cadencer.cfg", "\xEF\xBB\xBF" + entry);
    // The day is 9 March, between the last run and the next due date: 03-08 plus 7 days is 03-15,
    // still ahead, so the list below must show that date and not "due now".
    const Output check = runPlain("--check", fasterClockCommand("@1994-03-09 08:00:00"));
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    // The whole output is compared here, not just a part of it, so a warning about the mark or the
    // first date would fail the test.
    EXPECT_EQ(check.out, "cadencer.cfg: Cadencer reads it: 1 entry\n") << check.err;
    const Output list = runPlain("--list", fasterClockCommand("@1994-03-09 08:00:00"));
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("  1  03-08-1994         7  03-15-1994  Weekly: caf\xC3\xA9"), std::string::npos) << list.out;
}

// What a script reads of --list --json, through a JSON parser of its own:
// numbers, flags, ISO dates, the last result's fields, and a Latin-1
// command's bytes as they are.
TEST(ListeditProgram, ListAsJsonIsWhatAParserReads) {
    // The programs run in jobs, and everything the test makes for itself (the captured output, the
    // script, its result) lands one level up, beside jobs.
    TempDirectory outer;
    ::mkdir("jobs", 0755);
    // The byte E9 is an accented e in Latin-1 but no complete character in UTF-8, so this command
    // cannot be given as plain JSON text. The second entry has no last-run date and a fractional
    // interval, which cover the null dates and a number that is not whole.
    writeFile("jobs/cadencer.cfg", entryLines("03-08-1994", " 7 ", "Weekly", "echo caf\xe9") +
                                       entryLines("", " 0.5 ", "Never", "true"));
    // The run ended by a signal, so the parser must see signal 9 and no exit code. The second
    // entry has no log block, and all its result fields must come out as None.
    writeFile("jobs/cadencer.log", "1994-03-08 08:00:20  entry 1  signal 9  1.0 s  Weekly\n  $ echo caf\xe9\n\n");
    ASSERT_EQ(::chdir("jobs"), 0);
    // On 15 March the first entry is due that very day: 03-08 plus 7 days. The second, without a
    // last-run date, is not due at all.
    const Output list = runPlain("--list --json", fasterClockCommand("@1994-03-15 08:00:00"));
    ASSERT_EQ(list.status, 0) << list.err;
    // repr shows whether number and interval arrive as JSON numbers: a string would print with
    // quotes. command_bytes is hex and may be absent, in which case the script prints a dash.
    const char* script =
        "import json, sys\n"
        "for e in json.load(open(sys.argv[1])):\n"
        "    print(repr(e['number']), repr(e['interval']), e['due'], e['last_run_iso'], e['next_due_iso'],\n"
        "          e['exit_code'], e['signal'], e['ended_by'], e['command'],\n"
        "          bytes.fromhex(e['command_bytes']) if 'command_bytes' in e else '-')\n";
    writeFile("../parse.py", script);
    // system returns a wait status, so the exit code has to be taken out of it. Errors of Python
    // go into parsed.txt too, and the next check then shows them as its message.
    const int status = std::system("python3 ../parse.py ../out.txt >../parsed.txt 2>&1");
    EXPECT_EQ(WEXITSTATUS(status), 0) << readFile("../parsed.txt");
    // For the Latin-1 command the plain field is None and the bytes field carries it whole; for
    // the second entry it is the other way round, "true" and a dash.
    EXPECT_EQ(readFile("../parsed.txt"), "1 7 True 1994-03-08 1994-03-15 None 9 None None b'echo caf\\xe9'\n"
                                         "2 0.5 False None None None None None true -\n");
}

// Both programs get the same start, 08:00 on 15 March 1994, so dates written by one agree with
// those written by the other. At ten times the speed midnight is 16 faked hours or 96 real minutes
// away, far beyond the waits here, so the date stays 03-15 during a test.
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
        // The inner block ends listedit's terminal before Cadencer is started in the same
        // directory.
        PtyProgram listedit(on1994(listeditBinary(), directory.path()));
        // Each key is sent only after the screen shows the state it belongs to; typed earlier, it
        // could reach a different prompt. A missing text ends the test and prints the screen that
        // was there instead.
        ASSERT_TRUE(listedit.waitForText("Create one? (y/n)", 5s)) << listedit.terminal().screenText();
        EXPECT_EQ(listedit.terminal().rowText(1).substr(29, 14), "Cadencer v.2.0");
        EXPECT_EQ(listedit.terminal().colorsAt(1, 1), (std::pair{0, 7}));
        listedit.type("y");
        // The new entry starts with today's date and an interval of 7, which is how the form
        // arrives at this date: 03-15 plus 7 days is 03-22.
        ASSERT_TRUE(listedit.waitForText("Next due:          03-22-1994", 5s)) << listedit.terminal().screenText();
        // Tab leaves the date for the interval, DEL rubs out the 7 and 0 replaces it; another Tab
        // reaches the first text line, three more pass the other two and reach the command, and
        // Enter finishes. The literal is split after \x7f because 0 is a hex digit and would
        // otherwise be read as part of the escape.
        listedit.type("\t\x7f" "0\t" "Made by listedit" "\t\t\t" "echo ran > ran.txt" "\r");
        // With an interval of 0 the entry is due on the day it last ran, so the row says "due now"
        // although its date is today.
        ASSERT_TRUE(listedit.waitForText("  1  03-15-1994         0  due now     Made by listedit", 5s))
            << listedit.terminal().screenText();
        // ESC O Q is what xterm sends for F2, which saves; the lone ESC further down is the Esc
        // key, which leaves the editor.
        listedit.type("\x1bOQ");
        ASSERT_TRUE(listedit.waitForText("Saved 1 entry to cadencer.cfg.", 5s)) << listedit.terminal().screenText();
        listedit.type("\x1b");
        EXPECT_EQ(listedit.waitForExit(5s), 0) << listedit.terminal().screenText();
        // The editor changes the terminal's modes while it runs. They must be as before once it
        // has ended, and the cursor visible, or the user's shell would be left with a terminal
        // that behaves oddly.
        EXPECT_EQ(listedit.modesNow(), listedit.modesBefore());
        EXPECT_TRUE(listedit.terminal().cursorVisible());
    }
    // listedit must write the very layout that the helper builds, down to the blanks around the
    // interval, since Cadencer reads this file next.
    EXPECT_EQ(readFile("cadencer.cfg"), entryLines("03-15-1994", " 0 ", "Made by listedit", "echo ran > ran.txt"));

    PtyProgram cadencer(on1994(cadencerBinary(), directory.path()));
    ASSERT_TRUE(cadencer.waitForText("Made by listedit", 10s)) << cadencer.terminal().screenText();
    EXPECT_EQ(cadencer.waitForExit(15s), 0) << cadencer.terminal().screenText();
    EXPECT_EQ(readFile("ran.txt"), "ran\n");
    // The run stamps the entry with today's date, which it already had. The rewritten file must
    // therefore equal the one listedit saved, byte for byte.
    EXPECT_EQ(readFile("cadencer.cfg"), entryLines("03-15-1994", " 0 ", "Made by listedit", "echo ran > ran.txt"));
}

// --list on a terminal fits its 80 columns; redirected, or with --wide,
// it gives the full rows.
TEST(ListeditProgram, ListFitsTheTerminalAndGivesFullRowsElsewhere) {
    TempDirectory directory;
    // The command is 77 characters long: 5 for "echo ", 62 x and 10 for the redirection. That is
    // too long for a row of 80 columns once it is indented by 5.
    const std::string command = "echo " + std::string(62, 'x') + " > out.txt";
    writeFile("cadencer.cfg", entryLines("03-08-1994", " 7 ", "Weekly", command));
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "--wide" : "a terminal");
        PtyProgram::Options options = on1994(listeditBinary(), directory.path());
        options.arguments = {listeditBinary(), "--list"};
        if (wide) options.arguments.push_back("--wide");
        PtyProgram listedit(options);
        EXPECT_EQ(listedit.waitForExit(5s), 0) << listedit.terminal().screenText();
        const std::string screen = listedit.terminal().screenText();
        if (wide) {
            EXPECT_TRUE(listedit.terminal().rowText(1).starts_with("No.  Last run    Interval  Next due  First text line  Command"))
                << screen;
            // The command starts after 54 columns, so row 2 has room for 26 of its characters:
            // "echo " and 21 x. The other 41 x and the 10 characters of the redirection, 51 in
            // all, continue on row 3.
            EXPECT_EQ(listedit.terminal().rowText(3).substr(0, 51), std::string(41, 'x') + " > out.txt") << "the row wraps";
        } else {
            EXPECT_EQ(listedit.terminal().rowText(2), row80("  1  03-08-1994         7  due now     Weekly"));
            // The fitted form puts the command on a row of its own: 5 blanks, 74 characters and
            // the ellipsis, which takes one column though it is three bytes, make exactly 80.
            EXPECT_EQ(listedit.terminal().rowText(3), row80("     " + command.substr(0, 74) + "\xe2\x80\xa6"));
        }
    }
    // This run has no faked clock, so the check looks only at the text and command columns, which
    // do not depend on the day. The newline right after the command shows that nothing was cut
    // off.
    const Output redirected = runPlain("--list");
    EXPECT_NE(redirected.out.find("  Weekly           " + command + "\n"), std::string::npos) << redirected.out;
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
    // Two Tabs go from the date past the interval to the first text line. ESC [ F is the End key,
    // which puts the cursor after "Weekly" so that the paste is added there.
    listedit.type("\t\t\x1b[F");
    listedit.paste(" a\tb");
    ASSERT_TRUE(listedit.waitForText("Weekly a b", 5s)) << listedit.terminal().screenText();
    // The first F2 takes the form's changes into the list, in memory only; the second, pressed on
    // the list, writes the file. The status text between them shows that the first has been dealt
    // with.
    listedit.type("\x1bOQ");
    ASSERT_TRUE(listedit.waitForText("(changed, not saved)", 5s)) << listedit.terminal().screenText();
    listedit.type("\x1bOQ");
    ASSERT_TRUE(listedit.waitForText("Saved 1 entry to cadencer.cfg.", 5s)) << listedit.terminal().screenText();
    listedit.type("\x1b");
    EXPECT_EQ(listedit.waitForExit(5s), 0) << listedit.terminal().screenText();
    EXPECT_EQ(readFile("cadencer.cfg"), entryLines("03-08-1994", " 7 ", "Weekly a b", "true"));
    EXPECT_EQ(listedit.terminal().pasteBytes("x"), "x") << "bracketed paste is off again";
}

// F2 after a run stamped entry 1 on disk: the save merges its stamp; then Esc leaves.
void savesMergingEntry1AndLeaves(PtyProgram& listedit) {
    // Call this with the list showing, two entries in it, an unsaved change in listedit, and entry
    // 1 as the only one changed on disk; the message expected below names exactly that.
    listedit.type("\x1bOQ");
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller's later
    // checks still run and may fail as well.
    ASSERT_TRUE(listedit.waitForText("Saved 2 entries; merged the changes on disk: entry 1 from disk.", 5s))
        << listedit.terminal().screenText();
    listedit.type("\x1b");
    EXPECT_EQ(listedit.waitForExit(5s), 0) << listedit.terminal().screenText();
}

TEST(ListeditProgram, EditsMadeWhileCadencerRunsAreMergedWithItsStamp) {
    TempDirectory directory;
    // On 15 March only this entry is due: 03-08 plus 7 days is that day, while 03-14 plus 30 days
    // is 13 April. The run therefore changes entry 1 alone, and the edit below changes entry 2
    // alone.
    const std::string weekly = entryLines("03-08-1994", " 7 ", "Weekly", "echo ran > ran.txt");
    writeFile("cadencer.cfg", weekly + entryLines("03-14-1994", " 30 ", "Monthly", "true"));
    PtyProgram listedit(on1994(listeditBinary(), directory.path()));
    ASSERT_TRUE(listedit.waitForText("Monthly", 5s)) << listedit.terminal().screenText();
    // ESC [ B is the Down key, which selects the second entry, and Enter opens it.
    listedit.type("\x1b[B\r");
    ASSERT_TRUE(listedit.waitForText("Editing entry 2 of 2", 5s)) << listedit.terminal().screenText();
    // Five Tabs pass the interval and the three text lines and end on the command. End goes behind
    // "true", and Enter on this last field closes the form.
    listedit.type("\t\t\t\t\t\x1b[F; echo monthly\r");
    ASSERT_TRUE(listedit.waitForText("(changed, not saved)", 5s)) << listedit.terminal().screenText();

    {
        // Cadencer runs from start to end while listedit still holds its edit unsaved, so the file
        // on disk moves on under the editor.
        PtyProgram cadencer(on1994(cadencerBinary(), directory.path()));
        EXPECT_EQ(cadencer.waitForExit(30s), 0) << cadencer.terminal().screenText();
    }
    EXPECT_EQ(readFile("ran.txt"), "ran\n");

    savesMergingEntry1AndLeaves(listedit);
    // Both sides survive the merge: entry 1 has the date Cadencer stamped on disk, entry 2 the
    // command typed in the editor. Writing the editor's copy as it was would bring back 03-08, and
    // the job would run again.
    EXPECT_EQ(readFile("cadencer.cfg"), entryLines("03-15-1994", " 7 ", "Weekly", "echo ran > ran.txt") +
                                            entryLines("03-14-1994", " 30 ", "Monthly", "true; echo monthly"));
}

// A save while a run of Cadencer holds the directory names the run, as the
// lock file tells it; once the run is over the save goes through.
TEST(ListeditProgram, ASaveWhileCadencerRunsNamesTheRun) {
    TempDirectory directory;
    // The job waits until the test lets it end.
    writeFile("cadencer.cfg", entryLines("03-08-1994", " 7 ", "Weekly", "while [ ! -e go ]; do sleep 0.1; done") +
                                  entryLines("03-14-1994", " 30 ", "Monthly", "true"));
    PtyProgram listedit(on1994(listeditBinary(), directory.path()));
    ASSERT_TRUE(listedit.waitForText("Monthly", 5s)) << listedit.terminal().screenText();
    // Down selects the second entry and t sets its last-run date to today, as the file at the end
    // shows: 03-14 has become 03-15.
    listedit.type("\x1b[B" "t");
    ASSERT_TRUE(listedit.waitForText("(changed, not saved)", 5s)) << listedit.terminal().screenText();
    PtyProgram cadencer(on1994(cadencerBinary(), directory.path()));
    // F2 may come only when the run has the lock. "Weekly" on its screen shows that it has reached
    // the job, and the job keeps it there until the file go appears.
    ASSERT_TRUE(cadencer.waitForText("Weekly", 10s)) << cadencer.terminal().screenText();

    listedit.type("\x1bOQ");
    // The expected text stops before the process number, which differs from run to run.
    ASSERT_TRUE(listedit.waitForText("Not saved: Cadencer is running in this directory (cadencer, process ", 5s))
        << listedit.terminal().screenText();
    ASSERT_TRUE(listedit.waitForText("changes kept. F2 again later.", 5s)) << listedit.terminal().screenText();
    // This file ends the job's loop. Waiting for Cadencer's exit before the second F2 matters,
    // because until then the save would be refused again.
    writeFile("go", "");
    EXPECT_EQ(cadencer.waitForExit(30s), 0) << cadencer.terminal().screenText();
    savesMergingEntry1AndLeaves(listedit);
    // Both dates are now 03-15, for different reasons: the first is the stamp of the run, the
    // second the one set in the editor before it and kept through the refused save.
    EXPECT_EQ(readFile("cadencer.cfg"), entryLines("03-15-1994", " 7 ", "Weekly", "while [ ! -e go ]; do sleep 0.1; done") +
                                            entryLines("03-15-1994", " 30 ", "Monthly", "true"));
}

// --check beside a real run of Cadencer on the same file: whenever --check
// says 1, the run stops on it; whenever it says 0 or 3, the run ends
// normally, and what a warning says the rewrite drops is gone after it.
// Whether a run of Cadencer on 03-15-1994 stops on the checklist here:
// an error or a failure screen instead of its normal end.
// With `ordinary`, as an ordinary user: nobody where the tests run as root.
const std::vector<std::string> asNobody{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};

// The verdict is read from the last screen, not from the exit status, which must be 0 whether the
// run stops or not. The screen is also handed back, so that the caller can print it when a check
// fails.
bool cadencerStops(const std::string& directory, std::string& screen, bool ordinary = false) {
    PtyProgram::Options options;
    options.arguments = {cadencerBinary()};
    options.directory = directory;
    options.environment = fasterClock("@1994-03-15 08:00:00 x10");
    // Permission bits do not hold root back, so a root test process has to change to another user
    // for them to count. A process that is not root is an ordinary user already and runs Cadencer
    // directly.
    if (ordinary && ::geteuid() == 0) {
        // The clock is set for the run alone: what root set up for it, nobody could not use.
        std::vector<std::string> arguments = asNobody;
        arguments.push_back("env");
        arguments.insert(arguments.end(), options.environment.begin(), options.environment.end());
        arguments.push_back(cadencerBinary());
        options.arguments = arguments;
        options.environment.clear();
    }
    PtyProgram cadencer(options);
    EXPECT_EQ(cadencer.waitForExit(60s), 0) << cadencer.terminal().screenText();
    // The run's last screen, before it gave the terminal's own screen back.
    screen = cadencer.terminal().beforeLastClear().screenText();
    // Finding one of these texts anywhere on the screen counts as a stop. A new failure screen
    // with other words would be taken for a normal end until it is added here.
    for (const char* stop : {"Unrecoverable error", "Unable to determine", "Loading Failure", "Unable to locate"})
        if (screen.find(stop) != std::string::npos) return true;
    return false;
}

// A text line is padded with blanks to 80 bytes inside its quotes: "Disk" gets 76, and the line is
// 84 bytes long with quotes, CR and LF. The size is capped at 80 before the subtraction because it
// is unsigned; a longer text gets no blanks and is not cut.
std::string quoted(const std::string& text) { return "\"" + text + std::string(80 - std::min<std::size_t>(80, text.size()), ' ') + "\"\r\n"; }

TEST(CheckAgainstCadencer, EveryVerdictIsWhatARunOfCadencerDoes) {
    using testing::entryLines;
    // Neither entry is due on 15 March: 03-15 plus 7 days is the 22nd and 03-01 plus 30 days is
    // the 31st. Cases built from them show whether Cadencer reads the file without any job being
    // run.
    const std::string weekly = entryLines("03-15-1994", " 7 ", "Weekly", "true");
    const std::string monthly = entryLines("03-01-1994", " 30 ", "Monthly", "true");
    std::string eleven;
    for (int k = 0; k < 11; ++k) eleven += weekly;
    const struct {
        const char* name;
        std::string file;
        // 0 stands for a checklist that is read as meant, with or without notes, 3 for one that
        // Cadencer runs but that has a warning, and 1 for one that stops the run or makes it carry
        // out something else.
        int status;
        std::string says;      // a line --check prints
        std::string dropped;   // a text the run's rewrite no longer holds
        // Called in the case's own directory after the checklist is written, so it can add a
        // program, change the file's mode or put something else in its place.
        std::function<void()> setUp;
        std::string leaves = "";  // a file the run's job leaves: what it carried out
        bool goesWrong = false;   // a 1 for a run that does not stop but carries out another command
        std::string logHolds = "";  // what cadencer.log says of the job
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
             // One x and 40 characters of two columns make 81 columns, one too many. After 39 of
             // them 79 columns are filled, and the last does not fit into the one that is left, so
             // it is dropped whole, as the expected message says.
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
         "cadencer.cfg:1: entry 1: \"3-1-1994\" is not a calendar date; Cadencer takes it for 02-27-0094 (next due: "
         "due now)",
         "", nullptr},
        {"a day beyond its month", entryLines("13-40-1993", " 7 ", "A", "true"), 0,
         "cadencer.cfg:1: entry 1: \"13-40-1993\" is not a calendar date; Cadencer takes it for 02-09-1993 (next due: "
         "due now)",
         "", nullptr},
        {"an interval of 0", entryLines("03-15-1994", " 0 ", "A", "true"), 3,
         "cadencer.cfg:2: the interval is 0: Cadencer runs the entry at every start\n", "", nullptr},
        {"a negative interval", entryLines("03-15-1994", "-2", "A", "true"), 3,
         "cadencer.cfg:2: the interval -2 is below 0: Cadencer runs the entry at every start, and also while its "
         "last-run date is up to 2 days ahead\n",
         "", nullptr},
        {"an interval below 1", entryLines("03-14-1994", "0.5", "A", "true"), 3,
         "cadencer.cfg:2: the interval .5 is below 1: Cadencer counts whole days, so it runs the entry at the first "
         "start of every day, as with 1\n",
         "", nullptr},
        {"an interval of 0 for an entry that never runs", entryLines("", " 0 ", "A", "true"), 0,
         "cadencer.cfg:1: entry 1 has no last-run date, so Cadencer never runs it\n", "", nullptr},
        {"a placeholder for a date, which never runs", entryLines("@TODAY@", " 7 ", "A", "true"), 3,
         "Cadencer takes it for no date at all, day 0 (next due: never)", "", nullptr},
        {"a comment line", "# my jobs\r\n" + weekly, 1,
         "cadencer.cfg:1: line \"# my jobs\" looks like a comment, but a checklist has no comments: Cadencer reads it "
         "as a line of an entry\n",
         "", nullptr},
        {"a comment line where a date stands", "# my jobs\r\n" + weekly.substr(weekly.find("\r\n") + 2), 3,
         "cadencer.cfg:1: line \"# my jobs\" looks like a comment, but a checklist has no comments: Cadencer reads it "
         "as the last-run date of entry 1\n",
         "", nullptr},
        {"a command longer than 80 columns", "03-01-1994\r\n 7 \r\n\"A\"\r\n\"\"\r\n\"\"\r\n\"touch " + std::string(74, 'a') + "bcd\"\r\n",
         1,
         "cadencer.cfg:6: the command is longer than 80 columns: Cadencer runs it cut there, ending in \"..." +
             std::string(37, 'a') + "\", without \"bcd\", and the rewrite drops that too\n",
         std::string(74, 'a') + "bcd", nullptr, std::string(74, 'a'), true},
        {"a program that is nowhere on PATH", entryLines("03-01-1994", " 7 ", "A", "no-such-program-here --all"), 3,
         "cadencer.cfg:6: entry 1: the program \"no-such-program-here\" is in no directory of PATH here: the shell "
         "says \"not found\", and the job does nothing\n",
         "", nullptr, "", false, "  exit 127  "},
        {"a program path that is not there", entryLines("03-01-1994", " 7 ", "A", "./backup.sh; touch ran.txt"), 3,
         "cadencer.cfg:6: entry 1: the program \"./backup.sh\" is not there: the shell says \"not found\", and the job "
         "does nothing\n",
         "", nullptr, "ran.txt"},
        {"a program that is there", entryLines("03-01-1994", " 7 ", "A", "./job.sh"), 0,
         "cadencer.cfg: Cadencer reads it: 1 entry\n", "", [] {
             // The job's program must be there before --check looks for it, and executable, since
             // the command starts it by its path. The file it touches then proves that the run
             // really carried it out.
             writeFile("job.sh", "touch ran.txt\n");
             ::chmod("job.sh", 0755);
         }, "ran.txt"},
        {"a directory that does not exist", entryLines("03-01-1994", " 7 ", "A", "pwd > where.txt # \\"), 3,
         "cadencer.cfg:6: entry 1: the command's directory \"pwd > where.txt # \", the text before its last \\, does "
         "not exist: the run says \"Invalid directory\" and runs the command in whatever directory it is in\n",
         "", nullptr, "where.txt"},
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
        // Each case gets a new directory, so no log, lock or job file of an earlier case can
        // affect its verdict.
        TempDirectory outer;
        ::mkdir("jobs", 0755);
        ASSERT_EQ(::chdir("jobs"), 0);
        writeFile("cadencer.cfg", c.file);
        if (c.setUp) c.setUp();
        // --check has to come before the run, because Cadencer rewrites the checklist and would
        // leave a different file to check. Both see the same day, on which "due now" and "in the
        // future" depend.
        const Output check = runPlain("--check", fasterClockCommand("@1994-03-15 08:00:00"));
        EXPECT_EQ(check.status, c.status) << check.out;
        EXPECT_NE(check.out.find(c.says), std::string::npos) << check.out;
        std::string screen;
        // A 1 must go with a stop, and 0 or 3 with a normal end. The exception is the command of
        // 83 columns: "touch " and 74 a fill the 80, "bcd" is lost, and the run goes on to create
        // a file with the shorter name. goesWrong marks that case, so no stop is expected there.
        EXPECT_EQ(cadencerStops(outer.path() + "/jobs", screen), check.status == 1 && !c.goesWrong) << screen << check.out;
        if (!c.leaves.empty()) {
            EXPECT_TRUE(fileExists(c.leaves)) << "the job ran as --check foresaw";
        }
        // The log tells how the job ended where it leaves no file: a shell that cannot find a
        // program gives exit status 127.
        if (!c.logHolds.empty()) {
            EXPECT_NE(readFile("cadencer.log").find(c.logHolds), std::string::npos) << readFile("cadencer.log");
        }
        // Read after the run, this is Cadencer's rewritten file, so it shows whether the loss
        // --check announced has really happened.
        if (!c.dropped.empty()) {
            EXPECT_EQ(readFile("cadencer.cfg").find(c.dropped), std::string::npos) << "the rewrite dropped it";
        }
        ::chmod("cadencer.cfg", 0644);
        ASSERT_EQ(::chdir(".."), 0);
    }
}

// The same for the directory: whenever --check says 1, a run there stops,
// and where it says 0 or 3 it runs the job, each as the same user.
TEST(CheckAgainstCadencer, EveryVerdictOnTheDirectoryIsWhatARunThereDoes) {
    using testing::entryLines;
    // The entry is due, as 03-01 plus 7 days is 8 March. Its job writes beside jobs and not in it,
    // so that limits on jobs itself do not decide whether ran.txt can be made.
    const std::string due = entryLines("03-01-1994", " 7 ", "Due", "echo ran > ../ran.txt");
    const bool root = ::geteuid() == 0;
    // These live outside the table because a lock taken in setUp must stay held through both the
    // check and the run, until cleanUp lets it go.
    std::optional<Directory> heldDirectory;  // where the test holds the lock, as another run would
    std::optional<DirectoryLock> heldLock;
    const struct {
        const char* name;
        bool ordinary;              // checked and run as an ordinary user
        // A false result skips the case, for instance where a file system does not know the
        // immutable flag or the user may not mount one.
        std::function<bool()> setUp;  // in the directory, its checklist written; false where it cannot be made here
        int status;
        std::string says;
        std::function<void()> cleanUp;
    } cases[] = {
        {"a directory this user may not write", true, [] { return ::chmod(".", 0555) == 0; }, 1,
         "cadencer.cfg: a run cannot write temp.dat here (error 75: Permission denied): it stops before its first job "
         "and shows \"Unable to locate the configuration file\"\n",
         nullptr},
        {"a directory this user may write but not read", true, [] { return ::chmod(".", 0333) == 0; }, 0,
         "cadencer.cfg: Cadencer reads it: 1 entry\n", nullptr},
        {"a directory this user may only pass through", true, [] { return ::chmod(".", 0111) == 0; }, 1,
         "cadencer.cfg: a run cannot lock the directory (error 75: Permission denied), so it ends at once\n", nullptr},
        {"a lock file this user may not open, in a directory it may not read", true,
         [] {
             writeFile(".cadencer.lock", "");
             // Mode 0733 lets other users write and pass through the directory but not read it.
             // The next case has the same closed lock file in a directory of mode 0777 and expects
             // 0, so it is the right to read the directory that decides here.
             return ::chmod(".cadencer.lock", 0600) == 0 && ::chmod(".", 0733) == 0;
         },
         1, "cadencer.cfg: a run cannot lock the directory (error 75: Permission denied), so it ends at once\n", nullptr},
        {"the same where it may read the directory", true,
         [] {
             writeFile(".cadencer.lock", "");
             return ::chmod(".cadencer.lock", 0600) == 0 && ::chmod(".", 0777) == 0;
         },
         0, "cadencer.cfg: Cadencer reads it: 1 entry\n", nullptr},
        {"an immutable directory", false, [] { return ::system("chattr +i . 2>/dev/null") == 0; }, 1,
         "cadencer.cfg: a run cannot lock the directory (error 75: Operation not permitted), so it ends at once\n",
         [] { [[maybe_unused]] int ignored = ::system("chattr -i jobs 2>/dev/null"); }},
        {"a lock another run holds", false,
         [&] {
             heldDirectory.emplace(systemFileCalls(), ".");
             heldLock.emplace(systemFileCalls(), *heldDirectory);
             return heldLock->held();
         },
         1,
         "cadencer.cfg: another run of Cadencer, or listedit saving, holds the directory's lock now: a run started now "
         "ends at once with error 70\n",
         [&] {
             // The lock was made from the directory object, so it is given up first.
             heldLock.reset();
             heldDirectory.reset();
         }},
        {"a full disk", false,
         [] {
             // A small file system of its own, filled up, with the checklist on it.
             if (::chdir("..") != 0 || ::system("mount -t tmpfs -o size=16k tmpfs jobs 2>/dev/null") != 0) return false;
             // A process standing in jobs before the mount stays in the directory underneath.
             // Going out and in again enters the new file system.
             if (::chdir("jobs") != 0) return false;
             // The mount hides the checklist written before it, so it is written again, and before
             // the filler, while there is still room for it.
             writeFile("cadencer.cfg", entryLines("03-01-1994", " 7 ", "Due", "echo ran > ../ran.txt"));
             // 64 KiB are offered to a file system of 16 KiB, so head is expected to fail when the
             // space runs out; its status says nothing of use and is dropped.
             [[maybe_unused]] int ignored = ::system("head -c 65536 /dev/zero > filler 2>/dev/null");
             return true;
         },
         1,
         "cadencer.cfg: a run cannot write temp.dat here (error 61: No space left on device): it stops before its "
         "first job and shows \"Unable to locate the configuration file\"\n",
         [] { [[maybe_unused]] int ignored = ::system("umount jobs 2>/dev/null"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory outer;
        ::chmod(outer.path().c_str(), 0777);  // so that an ordinary user can reach it and write ran.txt
        ::mkdir("jobs", 0755);
        ASSERT_EQ(::chdir("jobs"), 0);
        // The file is opened to everyone in the next step, so that an ordinary user can write it
        // and a refusal comes from the directory and not from the checklist.
        writeFile("cadencer.cfg", due);
        ::chmod("cadencer.cfg", 0666);
        // setUp may have got part of the way, such as mounting and then failing to enter, so
        // cleanUp runs for a skipped case too. The way back is an absolute path because the
        // current directory may be jobs or its parent by now.
        if (!c.setUp()) {
            std::printf("skipped %s: it cannot be made here\n", c.name);
            ASSERT_EQ(::chdir(outer.path().c_str()), 0);
            if (c.cleanUp) c.cleanUp();
            continue;
        }
        std::string launcher = fasterClockCommand("@1994-03-15 08:00:00");
        if (c.ordinary && root) {
            std::string user;
            // The blank after each word also separates the last one from the clock's words. The
            // order is change of user, clock, listedit, so the clock is set up by the user who
            // will use it.
            for (const std::string& word : asNobody) user += word + " ";
            launcher = user + launcher;
        }
        const Output check = runPlain("--check", launcher);
        EXPECT_EQ(check.status, c.status) << check.out;
        EXPECT_NE(check.out.find(c.says), std::string::npos) << check.out;
        std::string screen;
        const bool stops = cadencerStops(outer.path() + "/jobs", screen, c.ordinary);
        EXPECT_EQ(stops, check.status == 1) << screen << check.out;
        // As the job is due in every case, ran.txt must exist exactly when the run did not stop.
        // This also catches a run that ends without an error screen but never gets to its job.
        EXPECT_EQ(fileExists(outer.path() + "/ran.txt"), !stops) << "the job ran where the run did not stop";
        // cleanUp names jobs from its parent, and a file system cannot be unmounted while a
        // process stands in it, so the test leaves the directory first.
        ASSERT_EQ(::chdir(outer.path().c_str()), 0);
        if (c.cleanUp) c.cleanUp();
        ::chmod("jobs", 0755);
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
             // The link's target is looked up from w, where the link lies, so ../node is the node
             // just made in the directory above.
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
        // stat follows the link, so this describes the node at its end. It does not open it, which
        // matters for a named pipe, where opening one end would wait for the other.
        ASSERT_EQ(::stat("w/cadencer.cfg", &before), 0);
        PtyProgram listedit(on1994(listeditBinary(), directory.path() + "/w"));
        ASSERT_TRUE(listedit.waitForText("Nothing was changed.", 5s)) << listedit.terminal().screenText();
        EXPECT_EQ(listedit.terminal().rowText(7), row80(c.shown));
        // What it took to replace the node before: y to create, F2 to save.
        listedit.type("y");
        // In an empty directory y would open the form for a new checklist. Here it must only end
        // the program, with status 1 for the refusal.
        EXPECT_EQ(listedit.waitForExit(5s), 1) << listedit.terminal().screenText();
        struct stat after {};
        ASSERT_EQ(::stat("w/cadencer.cfg", &after), 0);
        // The mode holds the kind of file as well as its permissions, so a checklist saved over
        // the node, or in place of the link, would show up as a regular file. For a device the
        // numbers compared next show that it is still the same one.
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_rdev, before.st_rdev);
        // Nothing may be added beside the name either, such as a lock or a half-written copy from
        // a save that was begun.
        EXPECT_EQ(directoryEntries("w"), std::vector<std::string>{"cadencer.cfg"});
    }
}

}  // namespace
}  // namespace cadencer
