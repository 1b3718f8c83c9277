/*
 * Exercises listedit's command-line side: the parser of the arguments, then the functions that
 * print the entries, the log, the check and the due jobs. Each printing function returns a
 * PlainOutput with exit status, standard output and standard error, which the tests compare mostly
 * as whole texts. The checklist goes in as a pointer to its bytes, null meaning that there is no
 * file, and the day is passed in, so nothing depends on the clock. checkOf puts the bytes on disk
 * first, so its callers make a TempDirectory before they call it and hand its result to
 * checkEntries or dueEntries.
 */
#include "listedit/command_line.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "files/file_calls.h"
#include "files/text_file.h"
#include "support/checklist_text.h"
#include "support/sim_host.h"
#include "support/temp_directory.h"
#include "text/utf8.h"

namespace cadencer {
namespace {

using namespace testing;

// Each row is one whole command line without the program's name. An option and the directory may
// come in either order, no arguments at all means editing, and the options that choose a mode
// exclude each other, while --wide, --tsv and --json only qualify --list.
TEST(ListeditCommandLine, ArgumentsChooseTheModeAndTheDirectory) {
    const struct {
        std::vector<std::string> arguments;
        ListeditMode mode;
        const char* directory;
        // Empty for an accepted command line, so the comparison below also proves that no message
        // is left over beside a valid mode.
        const char* error;
    } cases[] = {
        {{}, ListeditMode::Edit, "", ""},
        {{"/srv/jobs"}, ListeditMode::Edit, "/srv/jobs", ""},
        {{"--list"}, ListeditMode::List, "", ""},
        {{"--check", "jobs"}, ListeditMode::Check, "jobs", ""},
        {{"jobs", "--list"}, ListeditMode::List, "jobs", ""},
        {{"--help"}, ListeditMode::Help, "", ""},
        {{"--version"}, ListeditMode::Version, "", ""},
        {{"--help", "x"}, ListeditMode::BadArgument, "", "'--help' stands alone"},
        {{"--list", "--check"}, ListeditMode::BadArgument, "", "only one of --list, --check, --due and --log"},
        {{"--due"}, ListeditMode::Due, "", ""},
        {{"--list", "--json"}, ListeditMode::List, "", ""},
        {{"--list", "--wide"}, ListeditMode::List, "", ""},
        {{"--check", "--wide"}, ListeditMode::BadArgument, "", "--wide goes with --list alone"},
        {{"--list", "--wide", "--tsv"}, ListeditMode::BadArgument, "", "--wide goes with --list alone"},
        {{"--tsv"}, ListeditMode::BadArgument, "", "--tsv and --json go with --list"},
        {{"--list", "--tsv", "--json"}, ListeditMode::BadArgument, "", "only one of --tsv and --json"},
        {{"-x"}, ListeditMode::BadArgument, "", "unknown option '-x'"},
        {{"a", "b"}, ListeditMode::BadArgument, "a", "unexpected argument 'b'"},
        {{""}, ListeditMode::BadArgument, "", "unexpected argument ''"},
        {{"--log"}, ListeditMode::Log, "", ""},
        {{"--log", "2", "jobs"}, ListeditMode::Log, "jobs", ""},
        {{"--log", "jobs"}, ListeditMode::Log, "jobs", ""},
        {{"--log", "./7"}, ListeditMode::Log, "./7", ""},
        {{"--log", "0"}, ListeditMode::BadArgument, "", "entries are numbered from 1"},
        {{"--log", "--list"}, ListeditMode::BadArgument, "", "only one of --list, --check, --due and --log"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const ListeditArguments parsed = parseListeditArguments(c.arguments);
        EXPECT_EQ(parsed.mode, c.mode);
        // A refused command line promises no directory, as the parser may or may not have stored
        // one before it met the error, so such a row is held to its mode and its message.
        if (c.mode != ListeditMode::BadArgument) {
            EXPECT_EQ(parsed.directory, c.directory);
        }
        EXPECT_EQ(parsed.error, c.error);
    }
    // The number after --log is an entry only when it is written as a bare number: "2" chooses
    // entry 2, while "jobs" and "./7" are directories. Without a number logEntry is 0, which
    // stands for the records of every entry, and this is why a typed 0 has to be refused in the
    // table above.
    EXPECT_EQ(parseListeditArguments({"--log", "2", "jobs"}).logEntry, 2u);
    EXPECT_EQ(parseListeditArguments({"--log", "jobs"}).logEntry, 0u);
}

// The day every test here takes as today. The expected due dates and the "in 16 days" texts are
// counted from it, so changing it means working them out again.
const DayNumber today = dayNumberOf("03-15-1994");
const std::string good = entryLines("03-08-1994", " 7 ", "Weekly check of the disks", "df -h") +
                         entryLines("03-10-1994", " 30 ", "Monthly", "du -s /home/someone/with/a/long/path") +
                         entryLines("", " 7 ", "Never", "true");

// A run that stopped is said under the table while it is the log's newest
// word on the runs; beside the fields for scripts it goes to standard error.
TEST(ListeditCommandLine, ListSaysTheLastRunStopped) {
    // A record ends with a blank line, so the two strings can be joined in either order to make a
    // log with the job or the stop as its newest record.
    const std::string job = "1994-03-14 08:00:20  entry 1  exit 0  1.0 s  Weekly check of the disks\n  $ df -h\n\n";
    // A stopped run has a heading without an entry number and its message on a line that starts
    // with "!". The sentence expected below takes the time from the heading and the text from that
    // line.
    const std::string stop = "1994-03-15 08:00:12  run  stopped by error 6\n"
                             "  ! Unrecoverable error: 6: the interval of entry 2 (line 8) is 1E40, larger than any "
                             "number of days\n\n";
    const std::string said = "the last run stopped (1994-03-15 08:00:12): Unrecoverable error: 6: the interval of "
                             "entry 2 (line 8) is 1E40, larger than any number of days\n";
    // The stop comes last, so it is the newest word and has to be told.
    const std::vector<LogRecord> stopped = readRecords(job + stop);
    const PlainOutput table = listEntries(&good, today, CharacterSet::Utf8, ListFormat::Table, stopped);
    EXPECT_TRUE(table.out.ends_with("\n" + said)) << table.out;
    const PlainOutput json = listEntries(&good, today, CharacterSet::Utf8, ListFormat::Json, stopped);
    EXPECT_EQ(json.out.find("the last run stopped"), std::string::npos);
    // Only the end is compared, which leaves room for other notes on standard error before this
    // sentence.
    EXPECT_TRUE(json.err.ends_with(said)) << json.err;
    // The order in the log decides, not the time written in the records: here the job follows the
    // stop although its time, 03-14, is earlier than the stop's 03-15, and the stop counts as
    // overtaken.
    const std::vector<LogRecord> ranSince = readRecords(stop + job);
    EXPECT_EQ(listEntries(&good, today, CharacterSet::Utf8, ListFormat::Table, ranSince).out.find("stopped"),
              std::string::npos);
}

// --log prints the records newest first: every one, or those of one entry
// that ran its present command.
TEST(ListeditCommandLine, LogPrintsTheRecordsNewestFirst) {
    const std::string first = "1994-03-08 08:00:20  entry 1  exit 0  1.0 s  Weekly check of the disks\n  $ df -h\n";
    const std::string other = "1994-03-09 08:00:20  entry 2  exit 1  1.0 s  Monthly\n  $ du -s /old\n";
    const std::string last = "1994-03-15 08:00:20  entry 1  signal 9  1.0 s  Weekly check of the disks\n  $ df -h\n";
    // This record has a heading and no command line. It names entry 2, yet it tells how the run
    // ended and so counts as a stop.
    const std::string cycle = "1994-03-15 08:00:40  entry 2  cycle ended by Esc\n";
    const std::vector<LogRecord> records = readRecords(first + "\n" + other + "\n" + last + "\n" + cycle + "\n");
    // Entry 0 asks for the whole log. The sentence on the stopped run comes first with a blank
    // line after it, then the four records from the last in the file back to the first.
    EXPECT_EQ(logRecords(&records, &good, 0, today).out,
              "the last run stopped (1994-03-15 08:00:40): cycle ended by Esc\n\n" + cycle + "\n" + last + "\n" + other +
                  "\n" + first + "\n");
    // Both records of entry 1 ran "df -h", its command in the checklist, so both belong to it. The
    // sentence on the stopped run is left out when one entry is asked for.
    EXPECT_EQ(logRecords(&records, &good, 1, today).out, last + "\n" + first + "\n");
    // The record ran "du -s /old" while the checklist now has another command at number 2.
    // Matching by number alone would credit the present job with the results of an earlier one.
    EXPECT_EQ(logRecords(&records, &good, 2, today).out, "") << "entry 2 runs another command now";
    // With no checklist there is no present command to compare, so the number has to do. The cycle
    // record names entry 2 as well but is not listed, as it is not the record of a job.
    EXPECT_EQ(logRecords(&records, nullptr, 2, today).out, other + "\n") << "without a checklist, by number alone";
    const PlainOutput missing = logRecords(&records, &good, 4, today);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "cadencer.cfg: there is no entry 4; it holds 3 entries\n");
    // The entry number is checked against the checklist before the log matters, so the message is
    // the same with a null log.
    EXPECT_EQ(logRecords(nullptr, &good, 4, today).err, missing.err) << "whether or not there is a log";
    // A missing log is told as such and gives status 1, unlike a log in which nothing matches,
    // which prints an empty text.
    const PlainOutput none = logRecords(nullptr, &good, 0, today);
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "cadencer.log: there is none here; cadencer writes it when a job runs\n");
}

// Without a character set, format or log the full table is printed. Each column is as wide as its
// widest text and two blanks follow it; the command stands last, so its length moves nothing else.
TEST(ListeditCommandLine, ListPrintsTheColumnsAndTheFullCommand) {
    const PlainOutput output = listEntries(&good, today);
    EXPECT_EQ(output.status, 0);
    EXPECT_EQ(output.out,
              "No.  Last run    Interval  Next due    First text line            Command\n"
              "  1  03-08-1994         7  due now     Weekly check of the disks  df -h\n"
              "  2  03-10-1994        30  04-09-1994  Monthly                    du -s /home/someone/with/a/long/path\n"
              "  3  never              7  never       Never                      true\n");
    EXPECT_EQ(output.err, "cadencer.cfg:13: entry 3 has no last-run date, so Cadencer never runs it\n");
}

// On a screen the table fits 80 columns: the list screen's row, the
// command below it, each cut at a character's end with an ellipsis.
TEST(ListeditCommandLine, ListOnAScreenFitsEightyColumns) {
    // Too long for its row: behind five blanks there is room for 74 characters and the ellipsis, 5
    // + 74 + 1 = 80.
    const std::string longCommand = "find /srv -name '*.tmp' -mtime +30 -exec rm {} \\; ; du -sh /srv/backups/daily /x";
    // The first text is cut too: it begins behind 39 columns, so 40 characters and the ellipsis
    // fit. The second entry mixes two-byte and three-byte characters with a byte that is not
    // UTF-8, which a cut or a count by bytes would get wrong.
    const std::string file = entryLines("03-08-1994", " 7 ", "Weekly check of the disks on every server in the hall",
                                        longCommand) +
                             entryLines("03-10-1994", " 30 ", "Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac", "echo caf\xe9");
    const PlainOutput output = listEntries(&file, today, CharacterSet::Utf8, ListFormat::Narrow);
    EXPECT_EQ(output.status, 0);
    EXPECT_EQ(output.out,
              "No.  Last run    Interval  Next due    First text line\n"
              "  1  03-08-1994         7  due now     Weekly check of the disks on every serve\xe2\x80\xa6\n"
              "     find /srv -name '*.tmp' -mtime +30 -exec rm {} \\; ; du -sh /srv/backups/da\xe2\x80\xa6\n"
              "  2  03-10-1994        30  04-09-1994  Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac\n"
              "     echo caf\xce\x98\n"
              "Long texts are cut to fit 80 columns; listedit --list --wide shows them whole.\n");
    // Walks the output line by line and measures cells, not bytes: the ellipsis alone is three
    // bytes in one cell, so a byte count would refuse rows that fit.
    std::size_t start = 0;
    for (std::size_t end; (end = output.out.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(textWidth(output.out.substr(start, end - start), CharacterSet::Utf8), 80u);
    // When nothing had to be cut, the closing line on --wide is not printed.
    const std::string shortOnes = entryLines("03-08-1994", " 7 ", "Weekly", "df -h");
    EXPECT_EQ(listEntries(&shortOnes, today, CharacterSet::Utf8, ListFormat::Narrow).out,
              "No.  Last run    Interval  Next due    First text line\n"
              "  1  03-08-1994         7  due now     Weekly\n"
              "     df -h\n");
}

// Once there is a log, the table shows each entry's last result beside its
// last run: that of the entry's present command, by number.
TEST(ListeditCommandLine, ListShowsTheLastResultsOnceThereIsALog) {
    // The record of entry 1 ran its present command. That of entry 2 ran "du -s /old", which is no
    // longer its command, so its exit 1 must not show up in the table.
    const std::vector<LogRecord> runLog = readRecords(
        "1994-03-08 08:00:20  entry 1  signal 9  1.0 s  Weekly check of the disks\n  $ df -h\n\n"
        "1994-03-10 08:00:20  entry 2  exit 1  1.0 s  Monthly\n  $ du -s /old\n\n");
    // The Result column appears because the log holds records; the same checklist without a log is
    // printed without it. An entry with no matching record keeps blanks there, so the later
    // columns still line up.
    EXPECT_EQ(listEntries(&good, today, CharacterSet::Utf8, ListFormat::Table, runLog).out,
              "No.  Last run    Result    Interval  Next due    First text line            Command\n"
              "  1  03-08-1994  signal 9         7  due now     Weekly check of the disks  df -h\n"
              "  2  03-10-1994                  30  04-09-1994  Monthly                    du -s /home/someone/with/a/long/path\n"
              "  3  never                        7  never       Never                      true\n");
}

// Accented letters, wide characters and a Latin-1 byte (shown as its code
// page 437 glyph, as the screens show it) take the cells they show in.
TEST(ListeditCommandLine, ListAlignsTheColumnsByTheCellsTheTextsTake) {
    // Bytes, characters and cells differ here: the first text is 12 bytes in 10 cells, the second
    // is 16 bytes in 13 cells because each of its three wide characters takes two, and the last
    // ends in a single byte that is shown as one glyph.
    const std::string file = entryLines("03-08-1994", " 7 ", "Caf\xc3\xa9 cr\xc3\xa8me", "echo \xc3\xa9") +
                             entryLines("03-08-1994", " 7 ", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e backup", "true") +
                             entryLines("03-08-1994", " 7 ", "caf\xe9", "x");
    // The heading, 15 cells, is the widest text of its column, so every row is filled up to 15 and
    // two blanks follow: 7 blanks after the 10 cells of the first text, 4 after the 13 of the
    // second.
    EXPECT_EQ(listEntries(&file, today).out,
              "No.  Last run    Interval  Next due  First text line  Command\n"
              "  1  03-08-1994         7  due now   Caf\xc3\xa9 cr\xc3\xa8me       echo \xc3\xa9\n"
              "  2  03-08-1994         7  due now   \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e backup    true\n"
              "  3  03-08-1994         7  due now   caf\xce\x98             x\n");
    // On an 8-bit terminal each byte is a character: the nine bytes of 日本語 are nine.
    EXPECT_EQ(listEntries(&file, today, CharacterSet::SingleByte).out.substr(0, 63),
              "No.  Last run    Interval  Next due  First text line   Command\n");
}

// The run check of the bytes as cadencer.cfg in the current directory (none: no file).
RunCheck checkOf(const std::string* bytes) {
    // The file goes into the current directory, so the caller needs a live TempDirectory. With
    // null nothing is written, and the directory must hold no cadencer.cfg from an earlier case.
    if (bytes != nullptr) writeFile("cadencer.cfg", *bytes);
    SimHost host;
    Console console(host, systemFileCalls());
    const Directory here(systemFileCalls(), ".");
    return checkAsCadencerRuns(console, systemFileCalls(), here, today);
}

// The status answers the question for scripts: 0 when Cadencer reads the file, even with a note,
// and 1 when it does not or when there is no file.
TEST(ListeditCommandLine, CheckSaysWhetherCadencerReadsTheFile) {
    // A complete entry whose six lines end in LF alone. As Cadencer ends a line at CR LF, it
    // counts the whole file as one line, which is no multiple of six.
    const std::string lineFeeds = "03-08-1994\n 7 \n\"a\"\n\"\"\n\"\"\n\"true\"\n";
    // This also counts as one line, but no entry can be made of it, so the closing advice to open
    // and save it with listedit is missing from its expected text.
    const std::string broken = "hello\r\n";
    const struct {
        const char* name;
        const std::string* bytes;
        int status;
        std::string out;
    } cases[] = {
        {"readable, with a note", &good, 0,
         "cadencer.cfg:13: entry 3 has no last-run date, so Cadencer never runs it\n"
         "cadencer.cfg: Cadencer reads it: 3 entries\n"},
        {"LF line ends", &lineFeeds, 1,
         "cadencer.cfg:1: this line and 5 more end in LF alone, not CR LF: Cadencer reads on past it into the next "
         "line\n"
         "cadencer.cfg: Cadencer cannot read it: it counts 1 line, not six for every entry, and shows \"Unable to "
         "determine the number of applications\"\n"
         "cadencer.cfg: listedit can open it and save it in the form Cadencer reads\n"},
        {"nonsense", &broken, 1,
         "cadencer.cfg:1: entry 1, line 1, does not have the six lines of an entry\n"
         "cadencer.cfg: Cadencer cannot read it: it counts 1 line, not six for every entry, and shows \"Unable to "
         "determine the number of applications\"\n"},
        {"no file", nullptr, 1, "cadencer.cfg: there is none here; run listedit to create one\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each case, so that the case without a file does not find the one the
        // case before it wrote.
        TempDirectory directory;
        // The bytes are used twice: checkOf writes them for Cadencer's own reading, and
        // checkEntries gets them again for findings that name a line.
        const PlainOutput output = checkEntries(checkOf(c.bytes), c.bytes, today);
        EXPECT_EQ(output.status, c.status);
        EXPECT_EQ(output.out, c.out);
    }
}

// Each row carries the entry's last result from cadencer.log, as text and
// as fields; an entry the log has no record of has none.
TEST(ListeditCommandLine, ListGivesRowsForScriptsWithTheFullTexts) {
    // Texts that are awkward in rows for scripts: double quotes, a backslash, a tab, a first line
    // of 61 characters that must come out uncut, an interval with a fraction and an entry without
    // a date.
    const std::string file = entryLines("03-08-1994", " 7 ", "Weekly \"disks\"\\C", "df -h\t/") +
                             entryLines("03-01-1994", " 30 ", std::string(60, 'm') + "!", "du -s") +
                             entryLines("", " 1.5 ", "Never", "true");
    // Entry 2 has two records, and the later one, exit 1, is its last result. Entry 1 was ended by
    // a named signal, which gives "cut short" as its text and SIGTERM in a field of its own,
    // leaving the exit code and the signal number empty.
    const std::vector<LogRecord> runLog =
        readRecords("1994-03-01 08:00:20  entry 2  exit 0  1.0 s  m\n  $ du -s\n\n"
                    "1994-03-02 08:00:20  entry 2  exit 1  1.0 s  m\n  $ du -s\n\n"
                    "1994-03-08 08:00:20  entry 1  ended by SIGTERM  1.0 s  W\n  $ df -h\t/\n\n");
    // A tab separates fields here, so a tab inside a text is written as \t and a backslash as two;
    // double quotes stay as they are. A value that does not exist is an empty field, so each row
    // keeps its 16 fields.
    const PlainOutput tsv = listEntries(&file, today, CharacterSet::Utf8, ListFormat::Tsv, runLog);
    EXPECT_EQ(tsv.status, 0);
    EXPECT_EQ(tsv.out, "number\tlast_run\tlast_run_iso\tlast_result\texit_code\tsignal\tended_by\tinterval\tnext_due\t"
                       "next_due_iso\tdue\tdue_in\tfirst_line\tsecond_line\tthird_line\tcommand\n"
                       "1\t03-08-1994\t1994-03-08\tcut short\t\t\tSIGTERM\t7\tdue now\t1994-03-15\ttrue\ttoday\t"
                       "Weekly \"disks\"\\\\C\t\t\tdf -h\\t/\n"
                       "2\t03-01-1994\t1994-03-01\texit 1\t1\t\t\t30\t03-31-1994\t1994-03-31\tfalse\tin 16 days\t" +
                           std::string(60, 'm') + "!\t\t\tdu -s\n"
                       "3\t\t\t\t\t\t\t1.5\tnever\t\tfalse\t\tNever\t\t\ttrue\n");
    const PlainOutput json = listEntries(&file, today, CharacterSet::Utf8, ListFormat::Json, runLog);
    EXPECT_EQ(json.out,
              "[\n {\"number\": 1, \"last_run\": \"03-08-1994\", \"last_run_iso\": \"1994-03-08\", "
              "\"last_result\": \"cut short\", \"exit_code\": null, \"signal\": null, \"ended_by\": \"SIGTERM\", "
              "\"interval\": 7, \"next_due\": \"due now\", \"next_due_iso\": \"1994-03-15\", \"due\": true, "
              "\"due_in\": \"today\", \"first_line\": \"Weekly \\\"disks\\\"\\\\C\", \"second_line\": \"\", "
              "\"third_line\": \"\", \"command\": \"df -h\\u0009/\"},\n"
              " {\"number\": 2, \"last_run\": \"03-01-1994\", \"last_run_iso\": \"1994-03-01\", "
              "\"last_result\": \"exit 1\", \"exit_code\": 1, \"signal\": null, \"ended_by\": null, \"interval\": 30, "
              "\"next_due\": \"03-31-1994\", \"next_due_iso\": \"1994-03-31\", \"due\": false, \"due_in\": \"in 16 days\", "
              "\"first_line\": \"" + std::string(60, 'm') + "!\", \"second_line\": \"\", \"third_line\": \"\", "
              "\"command\": \"du -s\"},\n"
              " {\"number\": 3, \"last_run\": \"\", \"last_run_iso\": null, \"last_result\": \"\", \"exit_code\": null, "
              "\"signal\": null, \"ended_by\": null, \"interval\": 1.5, \"next_due\": \"never\", \"next_due_iso\": null, "
              "\"due\": false, \"due_in\": \"\", \"first_line\": \"Never\", \"second_line\": \"\", \"third_line\": \"\", "
              "\"command\": \"true\"}\n]\n");
}

// A Latin-1 text on a UTF-8 system: JSON keeps its bytes, in hexadecimal
// beside a null text, since any glyphs would not be what the shell runs;
// the check's report on a UTF-8 terminal gives the glyphs the screens
// show, and on an 8-bit terminal the file's bytes.
TEST(ListeditCommandLine, ATextThatIsNotUtf8KeepsItsBytesInJsonAndShowsAsGlyphsInTheReport) {
    const std::string file = entryLines("03-08-1994", " 7 ", "caf\xe9", "echo caf\xe9");
    const std::string json = listEntries(&file, today, CharacterSet::Utf8, ListFormat::Json).out;
    // The four bytes of the text are 63 61 66 e9. The name without a suffix is still there with
    // null, so a reader of the JSON finds it in either case.
    EXPECT_NE(json.find("\"first_line\": null, \"first_line_bytes\": \"636166e9\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"command\": null, \"command_bytes\": \"6563686f20636166e9\""), std::string::npos) << json;
    // An ordinary text, here an empty one, stays a string and gets no field for its bytes.
    EXPECT_NE(json.find("\"second_line\": \"\","), std::string::npos) << json;
    // The byte e9 on its own would make the whole output invalid for a JSON reader, not just this
    // one text.
    EXPECT_TRUE(isValidUtf8(json));

    TempDirectory directory;
    // The interval's line goes on after the number, which gives the report a reason to quote the
    // rest of the line and with it the byte e9.
    const std::string shifted = "03-08-1994\r\n7 caf\xe9\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"true\"\r\n";
    const std::string onUtf8 = checkEntries(checkOf(&shifted), &shifted, today, CharacterSet::Utf8).out;
    EXPECT_NE(onUtf8.find("the rest of the line, \"caf\xce\x98\""), std::string::npos) << onUtf8;
    EXPECT_TRUE(isValidUtf8(onUtf8));
    const std::string onLatin1 = checkEntries(checkOf(&shifted), &shifted, today, CharacterSet::SingleByte).out;
    EXPECT_NE(onLatin1.find("the rest of the line, \"caf\xe9\""), std::string::npos) << onLatin1;
}

// Due jobs go to standard output with status 0. When a run would stop, standard output stays
// empty, the reason goes to standard error and the status is 1.
TEST(ListeditCommandLine, DueSaysWhatTheNextStartRunsOrWhyItStops) {
    // Counted to 03-15-1994: Weekly falls due that day, Monthly on 03-31 and Daily on 03-02, so
    // the first and the third are due. They keep their numbers 1 and 3 from the checklist and are
    // not counted anew.
    const std::string file = entryLines("03-08-1994", " 7 ", "Weekly", "df -h") +
                             entryLines("03-01-1994", " 30 ", "Monthly", "du -s") +
                             entryLines("03-01-1994", " 1 ", "Daily", "true");
    // Month 13 still lets the file be read, as the form of the entry is right. The trouble comes
    // once a run works with the date, which is why this differs from a file that cannot be read.
    const std::string stops = entryLines("13-01-1996", " 7 ", "Weekly", "df -h");
    const struct {
        const char* name;
        const std::string* bytes;
        int status;
        std::string out;
        std::string err;
    } cases[] = {
        {"two due", &file, 0, "1  Weekly\n    df -h\n3  Daily\n    true\n", ""},
        {"a date Cadencer stops on", &stops, 1, "",
         "cadencer.cfg:1: the last-run date \"13-01-1996\": Cadencer stops with error 4 (a month beyond its tables) when "
         "it comes to this entry; the dates of the jobs it ran before are never saved\n"
         "cadencer.cfg: Cadencer reads it, but a run stops on it\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory directory;
        // checkOf comes first because its result tells dueEntries whether Cadencer gets through
        // the file at all; the bytes then supply the entries to print.
        const PlainOutput output = dueEntries(checkOf(c.bytes), c.bytes, today);
        EXPECT_EQ(output.status, c.status);
        EXPECT_EQ(output.out, c.out);
        EXPECT_EQ(output.err, c.err);
    }
}

TEST(ListeditCommandLine, ListRefusesWhatCannotBeMadeSenseOf) {
    const std::string broken = "hello\r\n";
    const PlainOutput output = listEntries(&broken, today);
    EXPECT_EQ(output.status, 1);
    EXPECT_EQ(output.out, "");
    // The message is looked for inside the text, so further lines on standard error do not matter
    // here.
    EXPECT_NE(output.err.find("cadencer.cfg:1: entry 1, line 1, does not have the six lines of an entry\n"), std::string::npos) << output.err;
    // No checklist at all is a failure as well, not an empty table.
    EXPECT_EQ(listEntries(nullptr, today).status, 1);
}

}  // namespace
}  // namespace cadencer
