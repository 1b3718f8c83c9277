#include "listedit/run_check.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "console/console.h"
#include "driver/run.h"
#include "files/text_file.h"
#include "listedit/command_search.h"
#include "support/checklist_text.h"
#include "support/faulty_file_calls.h"
#include "support/sim_host.h"
#include "support/temp_directory.h"

namespace cadencer {
namespace {

using namespace testing;

// A file system without locks, beside a run of Cadencer on the same: --check
// warns, and the run goes on without the lock and runs the job.
TEST(RunCheck, AFileSystemWithoutLocksIsAWarningAndARunThereGoesOn) {
    TempDirectory directory;
    writeFile("cadencer.cfg", entryLines("03-01-1994", " 7 ", "Due", "echo ran"));
    FaultyFileCalls checkCalls;
    checkCalls.failNamed = "lockDirectory";
    checkCalls.failErrno = ENOLCK;
    SimHost checkHost;
    Console console(checkHost, checkCalls);
    const Directory here(checkCalls, ".");
    const RunCheck check = checkRunHere(console, checkCalls, here, dayNumberOf("03-15-1994"), ProgramSearch{});
    EXPECT_EQ(check.verdict, CheckVerdict::ReadsWithWarnings);
    ASSERT_EQ(check.findings.size(), 1u);
    EXPECT_EQ(check.findings[0].text, "the file system here has no locks: a run goes on without one and says so, but "
                                      "a second run started meanwhile is not kept out");
    EXPECT_EQ(directoryEntries("."), std::vector<std::string>{"cadencer.cfg"}) << "nothing tried without the lock";

    FaultyFileCalls runCalls;
    runCalls.failNamed = "lockDirectory";
    runCalls.failErrno = ENOLCK;
    SimHost runHost;
    runCadencer(runHost, runCalls);
    ASSERT_EQ(runHost.interpreterLines.size(), 1u) << "the job ran";
    EXPECT_EQ(readFile("cadencer.cfg").substr(0, 10), "03-15-1994") << "and its date was saved";
}

// What --check tries in the directory leaves nothing behind.
TEST(RunCheck, TheDirectoryIsTriedAndLeftAsItWas) {
    TempDirectory directory;
    writeFile("cadencer.cfg", entryLines("03-01-1994", " 7 ", "Due", "echo ran"));
    writeFile("temp.dat", "the user's own\r\n");
    SimHost host;
    Console console(host, systemFileCalls());
    const Directory here(systemFileCalls(), ".");
    const RunCheck check = checkRunHere(console, systemFileCalls(), here, dayNumberOf("03-15-1994"), ProgramSearch{});
    EXPECT_EQ(check.verdict, CheckVerdict::Reads);
    EXPECT_TRUE(check.findings.empty());
    std::vector<std::string> names = directoryEntries(".");
    std::erase(names, ".cadencer.lock");  // the lock file a run leaves too, where the platform's lock has one
    EXPECT_EQ(names, (std::vector<std::string>{"cadencer.cfg", "temp.dat"}));
    EXPECT_EQ(readFile("temp.dat"), "the user's own\r\n");
}

}  // namespace
}  // namespace cadencer
