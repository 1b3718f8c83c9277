// What a run's end says on standard error and keeps in the run log, for
// every way a run can end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "driver/run.h"
#include "driver/run_fixture.h"
#include "files/file_calls.h"
#include "runlog/run_record.h"
#include "support/checklist_text.h"
#include "support/faulty_file_calls.h"
#include "support/screen_text.h"

namespace cadencer::testing {
namespace {

using namespace std::chrono_literals;

std::vector<LogRecord> logRecords() { return fileExists("cadencer.log") ? readRecords(readFile("cadencer.log")) : std::vector<LogRecord>{}; }

// Each failure the run can meet, with the words the end says of it.
TEST_F(Run, EachNumberedErrorSaysWhatFailed) {
    const std::string due = entryLines("03-01-1994", " 7 ", "Due", "echo due");
    const struct {
        const char* name;
        std::string file;
        int interpreterError;  // what starting the interpreter answers
        std::string said;
    } cases[] = {
        {"an empty checklist", "", 0, "Unrecoverable error: 62: cadencer.cfg in " + home + " is empty"},
        {"an interval beyond any number", due + entryLines("03-01-1994", "1E40", "Big", "echo"), 0,
         "Unrecoverable error: 6: the interval of entry 2 (line 8) is 1E40, larger than any number of days"},
        {"a month past the tables", due + entryLines("13-01-1996", " 7 ", "Bad", "echo"), 0,
         "Unrecoverable error: 4: the last-run date of entry 2 (line 7) is 13-01-1996: its month is past December"},
        {"a year beyond any number", entryLines("03-01-1E40", " 7 ", "Far", "echo"), 0,
         "Unrecoverable error: 6: the last-run date of entry 1 (line 1) is 03-01-1E40: its year is larger than any "
         "year can be"},
        {"an interpreter that cannot be started", due, 5,
         "Unrecoverable error: 5: a value was out of range, or the command interpreter could not be started"},
        {"too little memory for it", due, 7, "Unrecoverable error: 7: there was too little memory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("cadencer.cfg", c.file);
        std::remove("cadencer.log");
        SimHost failing;
        failing.interpreter = [&](const std::string&, const std::string& line, Screen&) {
            return line.starts_with("echo") ? c.interpreterError : 0;
        };
        runCadencer(failing, systemFileCalls());
        ASSERT_FALSE(failing.reportedAfterEnd.empty()) << screenText(failing.shown());
        EXPECT_EQ(failing.reportedAfterEnd.front(), "cadencer: " + c.said);
        // The log keeps the words, under a header that names the number.
        const std::vector<LogRecord> records = logRecords();
        ASSERT_FALSE(records.empty());
        EXPECT_TRUE(records.back().stopsRun);
        EXPECT_EQ(records.back().words, std::vector<std::string>{c.said});
        EXPECT_TRUE(records.back().result.starts_with("stopped by error ")) << records.back().result;
        EXPECT_EQ(readFile("cadencer.cfg"), c.file) << "nothing written back";
    }
}

// A second run meets the lock and says who holds it; it is no run of its
// own, so the log has no record of it.
TEST_F(Run, ASecondRunSaysWhichProcessHoldsTheDirectory) {
    writeFile("cadencer.cfg", entryLines("03-01-1994", " 7 ", "Due", "echo"));
    FileCalls& calls = systemFileCalls();
    FileHandle directoryHandle = noFile;
    ASSERT_EQ(calls.openDirectory(noFile, ".", directoryHandle), 0);
    FileHandle lock = noFile;
    ASSERT_EQ(calls.lockDirectory(directoryHandle, lock), 0);
    runCadencer(host, calls);
    calls.close(lock);
    calls.close(directoryHandle);
    ASSERT_EQ(host.reportedAfterEnd.size(), 1u);
    const std::string& said = host.reportedAfterEnd[0];
    EXPECT_TRUE(said.starts_with("cadencer: Unrecoverable error: 70: another run of Cadencer, or listedit saving, "
                                 "holds this directory"))
        << said;
#ifndef _WIN32
    EXPECT_TRUE(said.ends_with("process " + std::to_string(::getpid()) + ")")) << said;
#endif
    EXPECT_FALSE(fileExists("cadencer.log"));
}

// Esc and Break say which jobs ran without their stamps; the same words stand
// in the log, once the run has its directory (not yet during the welcome).
TEST_F(Run, AKeyThatEndsTheCycleSaysWhatRanUnstamped) {
    const std::string file = entryLines("03-01-1994", " 7 ", "First", "echo first") +
                             entryLines("03-01-1994", " 7 ", "Second", "echo second");
    const struct {
        const char* name;
        Instant at;
        KeyEvent key;
        std::vector<std::string> said;
        bool logged;
    } cases[] = {
        {"Esc on the second", 25s, escapeKey(),
         {"Termination of this Cadencer cycle.",
          "entry 1 \"First\" ran in this cycle and is not stamped: it runs again at the next start"},
         true},
        {"Esc on the first", 13s, escapeKey(),
         {"Termination of this Cadencer cycle.", "no job ran in this cycle; the checklist is as it was"}, true},
        {"Break on the first", 13s, breakKey(), {"*Break*", "no job ran in this cycle; the checklist is as it was"},
         true},
        {"Break in the welcome", 3s, breakKey(), {"*Break*", "no job ran in this cycle; the checklist is as it was"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("cadencer.cfg", file);
        std::remove("cadencer.log");
        SimHost ended;
        ended.commandDuration = 1s;
        ended.keyAt(c.at, c.key);
        ended.keyAt(c.at + 2s, character('x'));
        runCadencer(ended, systemFileCalls());
        std::vector<std::string> lines;
        for (const std::string& word : c.said) lines.push_back("cadencer: " + word);
        EXPECT_EQ(ended.reportedAfterEnd, lines);
        const std::vector<LogRecord> records = logRecords();
        ASSERT_EQ(records.empty(), !c.logged);
        if (c.logged) {
            EXPECT_EQ(records.back().words, c.said);
        }
        EXPECT_EQ(readFile("cadencer.cfg"), file);
    }
}

// After a run that stopped, the next one that ends as it should says so, so
// that the log's newest word on the runs is true; a log without a stop gets
// no such record.
TEST_F(Run, TheRunAfterAStopSaysItEndedAndOnlyThen) {
    writeFile("cadencer.cfg", "");
    run();
    ASSERT_EQ(logRecords().size(), 1u);
    writeFile("cadencer.cfg", entryLines("03-14-1994", " 7 ", "Not due", "echo"));
    SimHost second;
    runCadencer(second, systemFileCalls());
    std::vector<LogRecord> records = logRecords();
    ASSERT_EQ(records.size(), 2u) << readFile("cadencer.log");
    EXPECT_FALSE(records[1].stopsRun);
    EXPECT_EQ(records[1].result, "ended");
    EXPECT_EQ(records[1].entryNumber, 0);
    EXPECT_EQ(second.reportedAfterEnd, std::vector<std::string>{}) << "the normal end stays silent";
    SimHost third;
    runCadencer(third, systemFileCalls());
    EXPECT_EQ(logRecords().size(), 2u) << readFile("cadencer.log");
}

// A checklist made read-only gives a log its owner can still write, so that
// making the checklist writable again is all it takes.
TEST_F(Run, ALogBesideAReadOnlyChecklistStaysWritable) {
#ifdef _WIN32
    GTEST_SKIP() << "a Windows log never takes the read-only attribute";
#else
    const std::string file = entryLines("03-01-1994", " 7 ", "Due", "echo");
    writeFile("cadencer.cfg", file);
    std::filesystem::permissions("cadencer.cfg", std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    run();
    ASSERT_TRUE(fileExists("cadencer.log"));
    const auto perms = std::filesystem::status("cadencer.log").permissions();
    EXPECT_EQ(perms, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                         std::filesystem::perms::group_read);
    std::filesystem::permissions("cadencer.cfg", std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    SimHost second;
    runCadencer(second, systemFileCalls());
    EXPECT_EQ(second.reportedAfterEnd, std::vector<std::string>{}) << "the log was written";
    EXPECT_EQ(readFile("cadencer.cfg").substr(0, 10), "03-15-1994");
#endif
}

}  // namespace
}  // namespace cadencer::testing
