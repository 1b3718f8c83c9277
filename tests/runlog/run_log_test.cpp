/*
 * Checks the log of runs, from the text of a record to the file cadencer.log. The first tests turn
 * jobs, stops and run ends into text and read it back with readRecords, which takes a record only
 * when its closing blank line is there. The tests on the file append through file calls that can
 * be made to fail, and check permissions, line ends, the bound on size and what happens after a
 * write cut short. They work in a temporary directory that is also the current one, so plain file
 * names reach it.
 */
#include "runlog/run_log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "support/faulty_file_calls.h"
#include "support/temp_directory.h"
#include "text/error_numbers.h"

namespace cadencer {
namespace {

using namespace testing;

// Everything but the entry, its end and its output is fixed, so the expected headers can be
// written out in full.
JobRecord jobOf(int entry, CommandEnd end, std::vector<std::string> rows = {}) {
    JobRecord record;
    record.started = WallClock{2026, 12, 21, 7, 30, 2, 0};
    record.entryNumber = entry;
    record.firstLine = "Weekly: backup of the home folder";
    record.commandLine = "sh backup.sh";
    record.end = end;
    // Headers show one decimal, so this reads "12.4 s" there.
    record.seconds = 12.44;
    record.outputRows = std::move(rows);
    return record;
}

mode_t modeOf(const std::string& path) {
    // Starts as zeros, so a stat that fails and fills in nothing gives mode 0, which no test
    // expects.
    struct stat status {};
    ::stat(path.c_str(), &status);
    // Keeps the permission bits with setuid, setgid and sticky, and drops the file's type, so the
    // result can be compared with 0640.
    return status.st_mode & 07777;
}

TEST(RunRecord, EachWayAJobEndsHasItsHeader) {
    const struct {
        CommandEnd end;
        const char* header;
        // The short form says "ok" for exit 0 alone, and "cut short" for all three ways a run's
        // end takes the job with it; the header tells those three apart.
        const char* shortText;
    } cases[] = {
        {{CommandEnd::Way::Exited, 0}, "2026-12-21 07:30:02  entry 2  exit 0  12.4 s  Weekly: backup of the home folder", "ok"},
        {{CommandEnd::Way::Exited, 1}, "2026-12-21 07:30:02  entry 2  exit 1  12.4 s  Weekly: backup of the home folder", "exit 1"},
        {{CommandEnd::Way::Killed, 9}, "2026-12-21 07:30:02  entry 2  signal 9  12.4 s  Weekly: backup of the home folder", "signal 9"},
        {{CommandEnd::Way::RunEnded, 0, CommandEnd::Cause::Terminate},
         "2026-12-21 07:30:02  entry 2  ended by SIGTERM  12.4 s  Weekly: backup of the home folder", "cut short"},
        {{CommandEnd::Way::RunEnded, 0, CommandEnd::Cause::HangUp},
         "2026-12-21 07:30:02  entry 2  ended by SIGHUP  12.4 s  Weekly: backup of the home folder", "cut short"},
        {{CommandEnd::Way::RunEnded, 0, CommandEnd::Cause::TerminalLost},
         "2026-12-21 07:30:02  entry 2  ended by lost terminal  12.4 s  Weekly: backup of the home folder", "cut short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        const std::string text = jobRecordText(jobOf(2, c.end, {"rsync: error", "", "done"}));
        // An empty output row is written as "  |" with no blank after it. The empty line at the
        // end closes the record.
        EXPECT_EQ(text, std::string(c.header) + "\n  $ sh backup.sh\n  | rsync: error\n  |\n  | done\n\n");
        const std::vector<LogRecord> records = readRecords(text);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].entryNumber, 2);
        EXPECT_EQ(records[0].commandLine, "sh backup.sh");
        EXPECT_EQ(shortResult(records[0]), c.shortText);
        // The text of a record read back leaves out the closing empty line, so one line feed
        // restores what was written.
        EXPECT_EQ(records[0].text + "\n", text);
    }
}

TEST(RunRecord, AKeyThatEndsTheCycleLeavesOneLine) {
    // With no rows to add, the record is its header and the closing empty line.
    const std::string text = runStopText(WallClock{2026, 12, 21, 7, 31, 10, 0}, 3, "cycle ended by Esc", {});
    EXPECT_EQ(text, "2026-12-21 07:31:10  entry 3  cycle ended by Esc\n\n");
    const std::vector<LogRecord> records = readRecords(text);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_FALSE(records[0].isJob);
    EXPECT_EQ(records[0].entryNumber, 3);
}

// A stopped run's record keeps its words; only while it is the newest
// record of the runs does the log say the last run stopped.
TEST(RunRecord, AStoppedRunIsTheLastWordUntilARunEnds) {
    const WallClock when{2026, 12, 21, 7, 31, 10, 0};
    // Entry number 0 stands for the run as a whole: the header says "run" in place of "entry 0",
    // and it is read back as 0.
    const std::string stop =
        runStopText(when, 0, "stopped by error 62", {"Unrecoverable error: 62: cadencer.cfg in /j is empty"});
    EXPECT_EQ(stop, "2026-12-21 07:31:10  run  stopped by error 62\n"
                    "  ! Unrecoverable error: 62: cadencer.cfg in /j is empty\n\n");
    const std::string job = jobRecordText(JobRecord{when, 1, "Daily", "true", CommandEnd{}, 0.5, {}, {}});
    // All records here bear the same time, so the newest is the one that stands last in the log.
    const struct {
        const char* name;
        std::string log;
        std::string said;
    } cases[] = {
        {"no log", "", ""},
        {"the stop is the newest",
         job + stop, "the last run stopped (2026-12-21 07:31:10): Unrecoverable error: 62: cadencer.cfg in /j is empty"},
        {"a job ran after it", stop + job, ""},
        {"a run ended after it", stop + runEndText(when), ""},
        {"a cycle ended by Esc", job + runStopText(when, 2, "cycle ended by Esc", {"Termination of this Cadencer cycle."}),
         "the last run stopped (2026-12-21 07:31:10): Termination of this Cadencer cycle."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<LogRecord> records = readRecords(c.log);
        // The sentence joins the time in the header with the record's words. It is empty when the
        // last run did not stop.
        EXPECT_EQ(lastRunStopped(records), c.said);
    }
    const std::vector<LogRecord> records = readRecords(stop);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_FALSE(records[0].isJob);
    EXPECT_EQ(records[0].entryNumber, 0);
    // The words come back without the "  ! " that marks them in the log.
    EXPECT_EQ(records[0].words, std::vector<std::string>{"Unrecoverable error: 62: cadencer.cfg in /j is empty"});
}

// However far a kill let the last write go, the records before it are read
// whole and the cut one not at all.
TEST(RunRecord, ARecordCutShortAnywhereIsSkipped) {
    const std::string first = jobRecordText(jobOf(1, {CommandEnd::Way::Exited, 0}, {"one"}));
    const std::string second = jobRecordText(jobOf(2, {CommandEnd::Way::Exited, 1}, {"two", "rows"}));
    // The cuts run from nothing of the second record to all but its last byte. Even that last cut,
    // where only the final line feed is lacking, leaves the record out.
    for (std::size_t cut = 0; cut < second.size(); ++cut) {
        SCOPED_TRACE(cut);
        const std::vector<LogRecord> records = readRecords(first + second.substr(0, cut));
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].entryNumber, 1);
    }
}

std::string withCrLf(const std::string& text) {
    std::string result;
    for (char c : text) result += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return result;
}

// A log written on Windows, CR LF line ends, reads as the same records.
TEST(RunRecord, ALogWithCrLfLineEndsReadsAsOneWithLineFeeds) {
    // The empty output row is there on purpose: with CR LF its line ends in a CR that must not be
    // taken for output.
    const std::string first = jobRecordText(jobOf(1, {CommandEnd::Way::Exited, 0}, {"one", ""}));
    const std::string second = runStopText(WallClock{2026, 12, 21, 7, 31, 10, 0}, 3, "cycle ended by Esc", {});
    const std::string cut = jobRecordText(jobOf(2, {CommandEnd::Way::Exited, 1}, {"two"}));
    // The third record lacks its last line feed, so both readings should find the first two and
    // skip it.
    const std::vector<LogRecord> plain = readRecords(first + second + cut.substr(0, cut.size() - 1));
    const std::vector<LogRecord> crLf = readRecords(withCrLf(first + second + cut.substr(0, cut.size() - 1)));
    ASSERT_EQ(plain.size(), 2u);
    ASSERT_EQ(crLf.size(), 2u);
    // The text is compared as well, so the CRs must be gone from the records read.
    for (std::size_t k = 0; k < plain.size(); ++k) {
        EXPECT_EQ(crLf[k].text, plain[k].text);
        EXPECT_EQ(crLf[k].result, plain[k].result);
        EXPECT_EQ(crLf[k].commandLine, plain[k].commandLine);
    }
}

struct RunLogFile : ::testing::Test {
    TempDirectory directory;
    FaultyFileCalls calls;
    // Stands for the checklist's file, whose permissions a new log takes.
    FileFacts like;
    void SetUp() override {
        like.kind = FileKind::Regular;
        // Differs from 0644 and 0600, the common modes of a new file, so a log with 0640 shows
        // that the mode was taken from here.
        like.permissions = 0640;
    }
    // Gives 0 when the record was written, otherwise an error number. The directory is opened anew
    // for each call, as separate runs would do.
    int append(const std::string& record) {
        const Directory here(calls, ".");
        return appendToRunLog(calls, here, record, like);
    }
    std::vector<LogRecord> records() {
        const Directory here(calls, ".");
        return readRunLog(calls, here);
    }
};

TEST_F(RunLogFile, ANewLogHasTheChecklistsPermissionsAndRecordsFollowEachOther) {
    const std::string first = jobRecordText(jobOf(1, {CommandEnd::Way::Exited, 0}));
    const std::string second = jobRecordText(jobOf(2, {CommandEnd::Way::Killed, 9}));
    ASSERT_EQ(append(first), 0);
    ASSERT_EQ(append(second), 0);
    EXPECT_EQ(readFile("cadencer.log"), first + second);
    EXPECT_EQ(modeOf("cadencer.log"), 0640u);
}

// The program killed in the middle of its one write: the next run's record
// starts a line of its own, and readers see both whole records.
// The log's lines end as the system ends them (CR LF on Windows), trimmed
// or not, whatever line ends the log had before.
TEST_F(RunLogFile, ItsLinesEndAsTheSystemEndsThem) {
    // Twenty rows of 78 make a record of some size, 83 bytes a row with its mark and line feed, so
    // the bound is reached in fewer appends.
    std::vector<std::string> rows(20, std::string(78, 'x'));
    const std::string record = jobRecordText(jobOf(1, {CommandEnd::Way::Exited, 0}, rows));
    for (const std::string lineEnd : {"\n", "\r\n"}) {
        SCOPED_TRACE(lineEnd.size());
        // Each line end starts with no log, since the first check wants exactly two records in it.
        std::filesystem::remove("cadencer.log");
        calls.lineEnding = lineEnd;
        // What one record should be on disk: with CR LF it is longer by one byte a line, and the
        // sizes below count with that.
        const std::string written = lineEnd == "\n" ? record : withCrLf(record);
        ASSERT_EQ(append(record), 0);
        ASSERT_EQ(append(record), 0);
        EXPECT_EQ(readFile("cadencer.log"), written + written);
        // Past the bound: the newest whole records, each line ended the same way.
        while (readFile("cadencer.log").size() + written.size() <= runLogBound) ASSERT_EQ(append(record), 0);
        // The loop stopped where one more record would pass the bound, so this append is the one
        // that makes the log drop old records.
        ASSERT_EQ(append(record), 0);
        const std::string bytes = readFile("cadencer.log");
        EXPECT_LE(bytes.size(), runLogBound);
        // All records are alike, so a size that divides evenly and a start that matches one record
        // mean that none was cut in two.
        EXPECT_EQ(bytes.size() % written.size(), 0u);
        EXPECT_EQ(bytes.substr(0, written.size()), written);
        EXPECT_EQ(records().size(), bytes.size() / written.size());
    }
}

TEST_F(RunLogFile, AfterAWriteCutShortTheNextRecordIsReadWhole) {
    const std::string first = jobRecordText(jobOf(1, {CommandEnd::Way::Exited, 0}, {"one"}));
    const std::string cut = jobRecordText(jobOf(2, {CommandEnd::Way::Exited, 1}, {"a long row of output"}));
    const std::string next = jobRecordText(jobOf(3, {CommandEnd::Way::Exited, 0}));
    ASSERT_EQ(append(first), 0);
    // Ten bytes short ends the write inside the output row, after "a long row o" and with no line
    // end. The next record must therefore begin a line of its own to be readable.
    calls.writeCutAt = cut.size() - 10;
    EXPECT_EQ(append(cut), diskFull);
    calls.writeCutAt.reset();
    ASSERT_EQ(append(next), 0);
    const std::vector<LogRecord> read = records();
    // The cut record is passed over, and the ones before and after it are both read.
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].entryNumber, 1);
    EXPECT_EQ(read[1].entryNumber, 3);
    EXPECT_EQ(read[1].text + "\n", next);
}

TEST_F(RunLogFile, PastItsBoundTheLogKeepsItsNewestRecordsWhole) {
    std::vector<std::string> rows(20, std::string(78, 'x'));
    std::size_t appended = 0;
    int entry = 0;
    // Twice the bound is appended, so old records must have been dropped on the way.
    while (appended < 2 * runLogBound) {
        ++entry;
        // The entry number goes round from 1 to 10, but the exit status is the running count, so
        // the newest record can be told from the others at the end.
        const std::string record = jobRecordText(jobOf(entry % 10 + 1, {CommandEnd::Way::Exited, entry}, rows));
        ASSERT_EQ(append(record), 0);
        appended += record.size();
    }
    const std::string bytes = readFile("cadencer.log");
    EXPECT_LE(bytes.size(), runLogBound);
    // Dropping old records must not take more than it needs: the log stays within two records of
    // its bound.
    EXPECT_GT(bytes.size(), runLogBound - 2 * jobRecordText(jobOf(1, {}, rows)).size());
    const std::vector<LogRecord> read = readRecords(bytes);
    std::string whole;
    // Puts the records read back together as they were written; if that equals the file, no piece
    // of a record lies between them.
    for (const LogRecord& record : read) whole += record.text + "\n";
    EXPECT_EQ(whole, bytes) << "only whole records";
    EXPECT_EQ(read.back().result, "exit " + std::to_string(entry)) << "the newest is kept";
    // Dropping old records keeps the permissions too.
    EXPECT_EQ(modeOf("cadencer.log"), 0640u);
}

TEST_F(RunLogFile, NothingButARegularFileIsWritten) {
    // Opening a FIFO to write waits for a reader, and there is none here, so the append must
    // refuse it and not hang.
    ASSERT_EQ(::mkfifo("fifo", 0600), 0);
    ASSERT_EQ(::symlink("fifo", "cadencer.log"), 0);
    EXPECT_NE(append(jobRecordText(jobOf(1, {}))), 0);
    ASSERT_EQ(::unlink("cadencer.log"), 0);
    // A link that leads nowhere: the append must fail and leave the link as it is.
    ASSERT_EQ(::symlink("nowhere/cadencer.log", "cadencer.log"), 0);
    EXPECT_NE(append(jobRecordText(jobOf(1, {}))), 0);
    // Just the link and the FIFO are there, so neither attempt left a file behind.
    EXPECT_EQ(directoryEntries("."), (std::vector<std::string>{"cadencer.log", "fifo"}));
    ASSERT_EQ(::unlink("cadencer.log"), 0);
    writeFile("kept.log", "");
    ASSERT_EQ(::symlink("kept.log", "cadencer.log"), 0);
    EXPECT_EQ(append(jobRecordText(jobOf(1, {}))), 0);
    EXPECT_EQ(readFile("kept.log"), jobRecordText(jobOf(1, {}))) << "a link to a regular file is followed";
}

}  // namespace
}  // namespace cadencer
