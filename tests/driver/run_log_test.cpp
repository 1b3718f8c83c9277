// What a run leaves in cadencer.log and tells on standard error at its end.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "console/glyphs.h"
#include "driver/run.h"
#include "files/file_calls.h"
#include "runlog/run_record.h"
#include "support/checklist_text.h"
#include "support/faulty_file_calls.h"
#include "support/screen_text.h"
#include "support/sim_host.h"
#include "support/temp_directory.h"

namespace cadencer {
namespace {

using namespace testing;
using namespace std::chrono_literals;

// A due entry of the checklist file, its first text line indented.
std::string job(const std::string& title, const std::string& command) {
    // The expected records and end lines carry the title without these three blanks, so the tests
    // also see that the indent is dropped. An interval of 7 days from 03-01-1994 makes the entry
    // due on 03-08, a week before the simulated date.
    return entryLines("03-01-1994", " 7 ", "   " + title, command);
}

// A record without the date and time that start it.
std::string undated(const LogRecord& record) { return record.text.substr(19); }

// The clock starts at a fixed moment, so the stamps and the times in the log can be compared as
// literal text.
struct RunLogged : ::testing::Test {
    TempDirectory directory;
    SimHost host{WallClock{1994, 3, 15, 8, 0, 0, 0}};
    std::vector<LogRecord> log() { return readRecords(readFile("cadencer.log")); }
};

// Three jobs end in three ways: exit 0, exit 1 and a signal. The log gets a record of each, while
// standard error gets a line just for the two that failed, and the run itself still returns 0.
TEST_F(RunLogged, EachJobLeavesItsRecordAndEachFailureALineAtTheEnd) {
    writeFile("cadencer.cfg", job("Daily: fine", "sh fine.sh") + job("Weekly: backup", "sh backup.sh /home") +
                                  job("Monthly: killed", "sh killed.sh"));
    host.commandDuration = 12400ms;
    // The 0 returned here says that the interpreter could be started; how the command itself ended
    // comes from commandEnd below. The line arrives with blanks after the command, so cutting at
    // the first double blank leaves "sh fine.sh" alone.
    host.interpreter = [](const std::string&, const std::string& line, Screen& screen) {
        screen.print(decodeText("output of " + line.substr(0, line.find("  "))), LineBreak::Yes);
        // The trailing blanks are there to be lost: the record is expected to hold "second row"
        // without them.
        screen.print(decodeText("second row   "), LineBreak::Yes);
        return 0;
    };
    // Matched by prefix because of the blanks that follow the command. A default CommandEnd stands
    // for exit 0, as the first record shows.
    host.commandEnd = [](const std::string& line) {
        if (line.starts_with("sh backup.sh")) return CommandEnd{CommandEnd::Way::Exited, 1};
        if (line.starts_with("sh killed.sh")) return CommandEnd{CommandEnd::Way::Killed, 9};
        return CommandEnd{};
    };
    EXPECT_EQ(runCadencer(host, systemFileCalls()), 0);

    const std::vector<LogRecord> records = log();
    ASSERT_EQ(records.size(), 3u) << readFile("cadencer.log");
    EXPECT_EQ(undated(records[0]), "  entry 1  exit 0  12.4 s  Daily: fine\n"
                                   "  $ sh fine.sh\n"
                                   "  | output of sh fine.sh\n"
                                   "  | second row\n");
    EXPECT_EQ(undated(records[1]), "  entry 2  exit 1  12.4 s  Weekly: backup\n"
                                   "  $ sh backup.sh /home\n"
                                   "  | output of sh backup.sh /home\n"
                                   "  | second row\n");
    // The first 45 characters are the heading line with its line break; the command and output
    // rows of this record are not compared.
    EXPECT_EQ(undated(records[2]).substr(0, 45), "  entry 3  signal 9  12.4 s  Monthly: killed\n");
    // The first job began after the welcome pause and its countdown.
    EXPECT_EQ(records[0].text.substr(0, 19), "1994-03-15 08:00:19");
    EXPECT_EQ(host.reportedAfterEnd,
              (std::vector<std::string>{
                  "cadencer: entry 2 \"Weekly: backup\" exited with status 1 after 12.4 s; see cadencer.log",
                  "cadencer: entry 3 \"Monthly: killed\" was killed by signal 9 after 12.4 s; see cadencer.log"}));
    EXPECT_EQ(readFile("cadencer.cfg").substr(0, 10), "03-15-1994") << "every job is stamped all the same";
}

TEST_F(RunLogged, NothingIsToldWhenAllWentWell) {
    writeFile("cadencer.cfg", job("Daily", "true"));
    runCadencer(host, systemFileCalls());
    EXPECT_EQ(log().size(), 1u);
    EXPECT_EQ(host.reportedAfterEnd, std::vector<std::string>{});
}

// Commands through the real interpreter: how each ends, and the rows of its
// output that the user saw.
TEST_F(RunLogged, RealCommandsLeaveHowTheyEndedAndTheirLastRows) {
    // For the seq command lastRows stays empty, and the expected rows are computed in the loop
    // instead.
    struct Case {
        const char* command;
        const char* result;
        std::vector<std::string> lastRows;
    };
    // The kill command ends its own shell, which gives a signal instead of an exit status. The
    // octal bytes of printf spell two CJK characters and then a lone 0xFF, which is no UTF-8 and
    // must come out as U+FFFD; the blanks before its line break must go.
    const Case cases[] = {
        {"echo all is well", "exit 0", {"all is well"}},
        {"echo no space left; exit 1", "exit 1", {"no space left"}},
        {"echo going; kill -9 $$", "signal 9", {"going"}},
        {"printf '\\346\\227\\245\\346\\234\\254 \\377 end  \\n'", "exit 0", {"日本 \xef\xbf\xbd end"}},
        {"seq 1 300000", "exit 0", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Without this the records of the case before would still be in the log, and the count of
        // one below would fail.
        std::remove("cadencer.log");
        writeFile("cadencer.cfg", job("Real", c.command));
        SimHost real{WallClock{1994, 3, 15, 8, 0, 0, 0}};
        real.realInterpreter = true;
        runCadencer(real, systemFileCalls());
        const std::vector<LogRecord> records = log();
        ASSERT_EQ(records.size(), 1u) << readFile("cadencer.log");
        EXPECT_EQ(records[0].result, c.result);
        EXPECT_EQ(records[0].commandLine, c.command);
        std::vector<std::string> rows;
        std::size_t at = 0;
        // Collects the output rows from the record's text. After the match, at stands just past
        // the bar, and at + 1 skips the blank that follows it: in "\n  | going\n" at is 4, end is
        // 10, and five characters are taken from 5. A row with nothing after the bar has at equal
        // to end and yields an empty string. The next search starts before the row's line break,
        // which may itself begin the next match.
        while ((at = records[0].text.find("\n  |", at)) != std::string::npos) {
            at += 4;
            const std::size_t end = records[0].text.find('\n', at);
            rows.push_back(records[0].text.substr(at + 1 > end ? end : at + 1, end - std::min(at + 1, end)));
        }
        if (std::string(c.command).starts_with("seq")) {
            std::vector<std::string> expected;
            // The record keeps the last 20 rows of a long output, here 299981 to 300000.
            for (int number = 299981; number <= 300000; ++number) expected.push_back(std::to_string(number));
            EXPECT_EQ(rows, expected);
        } else {
            EXPECT_EQ(rows, c.lastRows);
        }
    }
}

// The key falls into the countdown of entry 2, after entry 1 has run. The log therefore holds the
// ordinary record of entry 1 and a second one that names entry 2 as the place where the cycle
// ended.
TEST_F(RunLogged, EscAndBreakEndingTheCycleNameTheEntry) {
    const std::string file = job("First", "echo first") + job("Second", "echo second");
    for (const bool esc : {true, false}) {
        SCOPED_TRACE(esc ? "Esc" : "Break");
        std::remove("cadencer.log");
        writeFile("cadencer.cfg", file);
        SimHost ended{WallClock{1994, 3, 15, 8, 0, 0, 0}};
        ended.commandDuration = 1s;
        // The second countdown runs from about 23 s on.
        ended.keyAt(25s, esc ? escapeKey() : breakKey());
        if (!esc) ended.keyAt(27s, character('x'));
        runCadencer(ended, systemFileCalls());
        const std::vector<LogRecord> records = log();
        ASSERT_EQ(records.size(), 2u) << readFile("cadencer.log");
        EXPECT_EQ(records[0].result, "exit 0");
        const std::string said = esc ? "Termination of this Cadencer cycle." : "*Break*";
        const std::string unstamped =
            "entry 1 \"First\" ran in this cycle and is not stamped: it runs again at the next start";
        // The same two sentences go to both places, marked with "!" in the log and prefixed with
        // "cadencer: " on standard error.
        EXPECT_EQ(undated(records[1]), std::string("  entry 2  cycle ended by ") + (esc ? "Esc" : "Break") +
                                           "\n  ! " + said + "\n  ! " + unstamped + "\n");
        EXPECT_EQ(ended.reportedAfterEnd, (std::vector<std::string>{"cadencer: " + said, "cadencer: " + unstamped}));
        // A cycle that is cut off writes no stamp, not even for the job that had finished, so the
        // file must be byte for byte the same.
        EXPECT_EQ(readFile("cadencer.cfg"), file);
    }
}

// A log that cannot be written changes nothing of the run: the same lines
// run, the same screens show, the same checklist is written; only the end
// says so.
TEST_F(RunLogged, ALogThatCannotBeWrittenLeavesTheRunAsItWas) {
    const std::string file = job("Weekly: backup", "sh backup.sh") + job("Daily", "true");
    // Runs the same checklist with the file calls and host given, and returns the screens shown
    // and the checklist afterwards. A screen equal to the one before it is dropped, so the
    // comparison is of changes in content and not of how often it was presented.
    auto runWith = [&](FileCalls& calls, SimHost& simulated) {
        writeFile("cadencer.cfg", file);
        std::vector<std::string> screens;
        simulated.onPresent = [&](const Screen& screen, Instant) {
            if (screens.empty() || screens.back() != screenText(screen)) screens.push_back(screenText(screen));
        };
        simulated.commandEnd = [](const std::string& line) {
            return line.starts_with("sh backup.sh") ? CommandEnd{CommandEnd::Way::Exited, 1} : CommandEnd{};
        };
        runCadencer(simulated, calls);
        return std::make_pair(screens, readFile("cadencer.cfg"));
    };
    SimHost logged{WallClock{1994, 3, 15, 8, 0, 0, 0}};
    const auto withLog = runWith(systemFileCalls(), logged);
    // The second run must start without a log, or the check below that none exists would find this
    // one.
    std::remove("cadencer.log");

    FaultyFileCalls refusing;
    refusing.failErrno = EROFS;
    // Every opening of the log fails, not only the first.
    refusing.beforeCall = [&refusing](const std::string&) { refusing.failNamed = "openForAppending"; };
    SimHost unlogged{WallClock{1994, 3, 15, 8, 0, 0, 0}};
    const auto withoutLog = runWith(refusing, unlogged);
    EXPECT_EQ(withoutLog.first, withLog.first);
    EXPECT_EQ(withoutLog.second, withLog.second);
    EXPECT_EQ(unlogged.commandLines, logged.commandLines);
    // Equal clocks at the end show that the failed log cost the run no extra wait.
    EXPECT_EQ(unlogged.now(), logged.now());
    EXPECT_FALSE(fileExists("cadencer.log"));
    // The line on the failed job lacks the "; see cadencer.log" it has when the log was written,
    // since there is nothing to see.
    EXPECT_EQ(unlogged.reportedAfterEnd,
              (std::vector<std::string>{"cadencer: entry 1 \"Weekly: backup\" exited with status 1 after 0.0 s",
                                        "cadencer: cadencer.log was not written: access refused"}));
}

TEST_F(RunLogged, ALogThatIsNoRegularFileIsLeftAloneAndTheEndSaysSo) {
    writeFile("cadencer.cfg", job("Daily", "true"));
    // A directory in the log's place must neither be replaced nor have files put into it, and the
    // job is still run and stamped.
    std::filesystem::create_directory("cadencer.log");
    EXPECT_EQ(runCadencer(host, systemFileCalls()), 0);
    EXPECT_EQ(readFile("cadencer.cfg").substr(0, 10), "03-15-1994");
    EXPECT_EQ(directoryEntries("cadencer.log"), std::vector<std::string>{});
    EXPECT_EQ(host.reportedAfterEnd,
              std::vector<std::string>{"cadencer: cadencer.log was not written: it is not a regular file"});
}

}  // namespace
}  // namespace cadencer
