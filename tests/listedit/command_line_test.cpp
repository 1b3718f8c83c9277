/*
 * Checks how listedit reads its command line and what its two commands that need no screen answer.
 * One table pairs argument lists with the expected mode, directory and error text. The list and
 * check calls take a pointer to the checklist's bytes and the number of the current day, and hand
 * back a status with their texts, so these tests need neither a file nor the clock; a null pointer
 * stands for a checklist that does not exist.
 */
#include "listedit/command_line.h"

#include <gtest/gtest.h>

#include "support/checklist_text.h"

namespace cadencer {
namespace {

using namespace testing;

TEST(ListeditCommandLine, ArgumentsChooseTheModeAndTheDirectory) {
    const struct {
        std::vector<std::string> arguments;
        ListeditMode mode;
        const char* directory;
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
        {{"--list", "--check"}, ListeditMode::BadArgument, "", "only one of --list and --check"},
        {{"-x"}, ListeditMode::BadArgument, "", "unknown option '-x'"},
        {{"a", "b"}, ListeditMode::BadArgument, "a", "unexpected argument 'b'"},
        {{""}, ListeditMode::BadArgument, "", "unexpected argument ''"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const ListeditArguments parsed = parseListeditArguments(c.arguments);
        EXPECT_EQ(parsed.mode, c.mode);
        // The directory counts only for arguments that are accepted. A refused list such as {"a",
        // "b"} is judged by its mode and error alone.
        if (c.mode != ListeditMode::BadArgument) {
            EXPECT_EQ(parsed.directory, c.directory);
        }
        EXPECT_EQ(parsed.error, c.error);
    }
}

// The fixed day from which the due dates follow: 03-08 plus 7 days is 03-15 itself, so entry 1 is
// due now, while 03-10 plus 30 days is 04-09.
const DayNumber today = dayNumberOf("03-15-1994");
const std::string good = entryLines("03-08-1994", " 7 ", "Weekly check of the disks", "df -h") +
                         entryLines("03-10-1994", " 30 ", "Monthly", "du -s /home/someone/with/a/long/path") +
                         entryLines("", " 7 ", "Never", "true");

TEST(ListeditCommandLine, ListPrintsTheColumnsAndTheFullCommand) {
    const PlainOutput output = listEntries(&good, today);
    EXPECT_EQ(output.status, 0);
    EXPECT_EQ(output.out,
              "No.  Last run    Interval  Next due    First text line            Command\n"
              "  1  03-08-1994         7  due now     Weekly check of the disks  df -h\n"
              "  2  03-10-1994        30  04-09-1994  Monthly                    du -s /home/someone/with/a/long/path\n"
              "  3  never              7  never       Never                      true\n");
    // The warning goes to err and leaves the status at 0, so out holds nothing but the table.
    EXPECT_EQ(output.err, "cadencer.cfg:13: entry 3 has no last-run date, so Cadencer never runs it\n");
}

TEST(ListeditCommandLine, CheckSaysWhetherCadencerReadsTheFile) {
    // Six complete lines, but without a CR LF among them Cadencer's count comes to 1. Listedit can
    // still make out the entry, hence the extra line that offers to save it in the right form.
    const std::string lineFeeds = "03-08-1994\n 7 \n\"a\"\n\"\"\n\"\"\n\"true\"\n";
    const std::string broken = "hello\r\n";
    const struct {
        const char* name;
        const std::string* bytes;
        int status;
        std::string out;
    } cases[] = {
        {"readable", &good, 0,
         "cadencer.cfg:13: entry 3 has no last-run date, so Cadencer never runs it\n"
         "cadencer.cfg: Cadencer reads it: 3 entries\n"},
        {"LF line ends", &lineFeeds, 1,
         "cadencer.cfg:1: this line and 5 more end in LF alone, not CR LF\n"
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
        const PlainOutput output = checkEntries(c.bytes, today);
        EXPECT_EQ(output.status, c.status);
        EXPECT_EQ(output.out, c.out);
    }
}

TEST(ListeditCommandLine, ListRefusesWhatCannotBeMadeSenseOf) {
    const std::string broken = "hello\r\n";
    const PlainOutput output = listEntries(&broken, today);
    EXPECT_EQ(output.status, 1);
    EXPECT_EQ(output.out, "");
    EXPECT_NE(output.err.find("cadencer.cfg:1: entry 1, line 1, does not have the six lines of an entry\n"), std::string::npos) << output.err;
    // A missing checklist fails with the same status as an unreadable one.
    EXPECT_EQ(listEntries(nullptr, today).status, 1);
}

}  // namespace
}  // namespace cadencer
