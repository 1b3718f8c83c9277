// Two listedit programs on one checklist, each on a pseudo-terminal of its
// own: what the second to save keeps of the first one's changes.
#include <gtest/gtest.h>

#include "support/checklist_text.h"
#include "support/faked_clock.h"
#include "support/pty_program.h"
#include "support/temp_directory.h"

namespace cadencer {
namespace {

using namespace testing;
using namespace std::chrono_literals;

// What an xterm sends for these keys. Each starts with the escape byte, which typed alone is the
// Esc key that leaves the editor below.
const std::string f2 = "\x1bOQ";
const std::string down = "\x1b[B";
const std::string end = "\x1b[F";
const std::string deleteKey = "\x1b[3~";

// Both editors start in the same directory, so they open the same cadencer.cfg, and under the same
// faked time.
PtyProgram::Options editorIn(const std::string& directory) {
    PtyProgram::Options options;
    options.arguments = {listeditBinary()};
    options.directory = directory;
    options.environment = fasterClock("@1994-03-15 08:00:00 x10");
    return options;
}

// Types the keys and waits for what they should show.
void typeAndSee(PtyProgram& editor, const std::string& keys, const std::string& shown) {
    // A failed wait ends this helper and not the test that called it; the screen is printed to
    // show how far the editor got.
    editor.type(keys);
    ASSERT_TRUE(editor.waitForText(shown, 5s)) << shown << "\n" << editor.terminal().screenText();
}

TEST(TwoEditors, TheSecondToSaveKeepsTheFirstOnesDeletionAndOrder) {
    const std::string e1 = entryLines("03-08-1994", " 7 ", "E1", "true");
    const std::string e2 = entryLines("03-09-1994", " 7 ", "E2", "true 2");
    const std::string e2Monthly = entryLines("03-09-1994", " 30 ", "E2", "true 2");
    const std::string e3 = entryLines("03-10-1994", " 7 ", "E3", "true 3");
    const std::string e3Edited = entryLines("03-10-1994", " 7 ", "E3!", "true 3");
    const std::string deletedOnDisk = "Keep it? h yours from here, d delete it as on disk, o all yours, Esc not now";
    const struct {
        const char* name;
        // In the first two cases Enter opens E2, Tab goes to the interval, \x7f rubs out the 7 and
        // 30 is typed. The literal is split after \x7f because the digits would otherwise be read
        // as part of the escape. F2 then returns to the list, where E3 is deleted and y confirms
        // it.
        std::string first;   // what the first editor does to the list, then F2
        // Two Tabs reach the first text line and "!" is added at its end. The F2 here takes the
        // edit into the list; the one that saves the file is sent later.
        std::string second;  // what the second does, opened before the first saved
        // Empty where the merge needs no answer; question and answer are then unused.
        std::string asked;   // the conflict the second's F2 shows, if any
        std::string question;
        std::string answer;
        std::string said;
        std::string file;
    } cases[] = {
        {"deleted there, changed here, the deletion kept", down + "\r\t\x7f" "30" + f2 + down + deleteKey + "y",
         down + down + "\r\t\t" + end + "!" + f2, "Entry 3 was changed here and deleted on disk:", deletedOnDisk, "d",
         "Saved 2 entries; merged: entry 2 from disk, your entry 3 deleted on disk.",
         e1 + e2Monthly},
        {"deleted there, changed here, the change kept", down + "\r\t\x7f" "30" + f2 + down + deleteKey + "y",
         down + down + "\r\t\t" + end + "!" + f2, "Entry 3 was changed here and deleted on disk:", deletedOnDisk, "h",
         "Saved 3 entries; merged: entry 2 from disk, entry 3 as you chose.",
         e1 + e2Monthly + e3Edited},
        {"deleted there, another entry changed here", down + down + deleteKey + "y", "\r\t\t" + end + "!" + f2, "", "", "",
         "Saved 2 entries; merged the changes on disk: your entry 3 deleted on disk.",
         entryLines("03-08-1994", " 7 ", "E1!", "true") + e2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory directory;
        writeFile("cadencer.cfg", e1 + e2 + e3);
        PtyProgram second(editorIn(directory.path()));
        // E3 is the last entry, so once it shows, the second editor has loaded the list as it was
        // before the first one's changes.
        ASSERT_TRUE(second.waitForText("E3", 5s)) << second.terminal().screenText();
        {
            // The block ends the first editor before the second types anything, so its changes are
            // on disk by the second one's save.
            PtyProgram first(editorIn(directory.path()));
            ASSERT_TRUE(first.waitForText("E3", 5s)) << first.terminal().screenText();
            typeAndSee(first, c.first, "(changed, not saved)");
            // The file is still as this editor loaded it, so the message speaks of no merge.
            typeAndSee(first, f2, "Saved 2 entries to cadencer.cfg.");
            first.type("\x1b");
            EXPECT_EQ(first.waitForExit(5s), 0) << first.terminal().screenText();
        }
        typeAndSee(second, c.second, "(changed, not saved)");
        if (c.asked.empty()) {
            typeAndSee(second, f2, c.said);
        } else {
            typeAndSee(second, f2, c.asked);
            // The question is drawn in a row of its own and may come after the conflict's text, so
            // it is waited for separately.
            ASSERT_TRUE(second.waitUntil([&](const VirtualTerminal& t) { return t.rowText(24).starts_with(c.question); }, 5s))
                << second.terminal().screenText();
            typeAndSee(second, c.answer, c.said);
        }
        second.type("\x1b");
        EXPECT_EQ(second.waitForExit(5s), 0) << second.terminal().screenText();
        EXPECT_EQ(readFile("cadencer.cfg"), c.file);
    }
}

}  // namespace
}  // namespace cadencer
