/*
 * Runs the whole editor against a simulated screen, keyboard and clock, then looks at what it
 * showed and what it left on disk. A test sets up a temporary directory and scripts its keys
 * before run(), since run() returns only when the editor ends; afterwards it asks for the screen
 * that stood before a given key. The files are reached by relative names in the current directory,
 * while /jobs is the name the screens show. Some tests also load the result with Cadencer's own
 * loader, to prove that it reads back as the same entries.
 */
#include "listedit/editor.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>

#include "checklist/checklist_file.h"
#include "files/file_calls.h"
#include "files/text_file.h"
#include "console/console.h"
#include "support/checklist_text.h"
#include "support/faulty_file_calls.h"
#include "support/screen_text.h"
#include "support/sim_host.h"
#include "support/temp_directory.h"

namespace cadencer {
namespace {

using namespace testing;
using namespace std::chrono_literals;

// Keys as the terminal sends them.
const std::string up = "\x1b[A";
const std::string down = "\x1b[B";
const std::string insertKey = "\x1b[2~";
const std::string deleteKey = "\x1b[3~";
const std::string ctrlUp = "\x1b[1;5A";
const std::string f2 = "\x1bOQ";
const std::string esc = "\x1b";
const std::string tab = "\t";
const std::string enter = "\r";
const std::string backspace = "\x7f";

// Key n, counted from 0, arrives at (n + 1) * 10 ms, so the screen awaiting it is the one
// presented at n * 10 ms. Instant 0 stays free for the opening screen.
constexpr Instant step = 10ms;

// The editor on the simulated host (03-15-1994), its keys scripted one
// every 10 ms, with the screen kept as it stood while each key was awaited.
class EditorRun {
public:
    EditorRun() {
        // The callback captures this, so an EditorRun must stay where it was built.
        host.onPresent = [this](const Screen& screen, Instant now) {
            // A later screen at the same instant replaces the earlier one, so what remains is the
            // state after the previous key was dealt with in full.
            screens_[now] = screen;
            if (hook && now >= hookAt) {
                // The hook is cleared before it runs, so a screen presented from within the action
                // could not start it a second time.
                auto once = std::move(hook);
                hook = nullptr;
                once();
            }
        };
    }

    // Keys in order; returns the index of the first one.
    std::size_t keys(const std::vector<std::string>& sequence) {
        const std::size_t first = count_;
        for (const std::string& bytes : sequence) {
            KeyEvent event;
            event.bytes = bytes;
            if (bytes == esc) event.key = Key::Escape;
            if (bytes == insertKey) event.key = Key::Insert;
            // The count goes up first, so the first key comes at 10 ms and not at 0, and a second
            // call of keys() carries on where the last one stopped.
            host.keyAt(static_cast<long>(++count_) * step, event);
        }
        return first;
    }
    void text(const std::string& characters) {
        for (char c : characters) keys({std::string(1, c)});
    }
    std::size_t next() const { return count_; }

    int run(FileCalls& calls = systemFileCalls()) { return runEditor(host, calls, "/jobs"); }

    // The screen while key `index` (from 0) was awaited.
    const Screen& before(std::size_t index) const { return screens_.at(static_cast<long>(index) * step); }
    // Runs `action` once the editor awaits key `index`.
    void when(std::size_t index, std::function<void()> action) {
        // The screen of that instant is stored before the action runs, and key `index` comes one
        // step later; what the action does to the disk thus falls between two keys. There is room
        // for one action: a second call replaces the first.
        hookAt = static_cast<long>(index) * step;
        hook = std::move(action);
    }

    SimHost host;

private:
    std::map<Instant, Screen> screens_;
    std::size_t count_ = 0;
    Instant hookAt{};
    std::function<void()> hook;
};

// With 03-15-1994 as today, 03-08 plus 7 days makes this entry due now, and 03-01 plus 30 days
// puts the next one at 03-31.
const std::string weekly = entryLines("03-08-1994", " 7 ", "Weekly", "df -h");
const std::string monthly = entryLines("03-01-1994", " 30 ", "Monthly", "du -s");

// What Cadencer itself loads from the checklist in the current directory.
Checklist cadencerEntries() {
    SimHost host;
    Console console(host);
    Checklist checklist;
    float lineCount = 0;
    float entryCount = 0;
    const Directory here(systemFileCalls(), ".");
    EXPECT_EQ(loadChecklist(console, systemFileCalls(), here, checklist, lineCount, entryCount), LoadOutcome::Loaded);
    return checklist;
}

ChecklistEntry entry(const std::string& lastRun, float interval, const std::string& firstLine, const std::string& command) {
    ChecklistEntry made;
    made.lastRun = fixedText(lastRun, dateWidth);
    made.intervalDays = interval;
    // Only the first text is set; the other two keep their default, which has to equal the blank
    // lines that the loader reads.
    made.screenLines[0] = fixedText(firstLine, lineWidth);
    made.command = fixedText(command, lineWidth);
    return made;
}

TEST(Editor, ANewChecklistStartsWithTodayAsTheFirstEntrysLastRun) {
    TempDirectory directory;
    EditorRun editor;
    editor.keys({"y"});
    // Two tabs lead past the interval to the first text; the three further down pass the other two
    // texts to reach the command.
    const std::size_t inForm = editor.keys({tab, tab});
    editor.text("Weekly check");
    editor.keys({tab, tab, tab});
    editor.text("df -h");
    // `inList` is the Enter that accepts the form, so the screen before it still shows the form
    // and the one before the next key shows the list.
    const std::size_t inList = editor.keys({enter});
    const std::size_t saved = editor.keys({f2});
    editor.keys({esc});

    EXPECT_EQ(editor.run(), 0);
    EXPECT_EQ(editor.before(0).rowText(8), row80("There is no cadencer.cfg in /jobs."));
    EXPECT_EQ(editor.before(0).rowText(10), row80("Create one? (y/n)"));
    const Screen& form = editor.before(inForm);
    EXPECT_EQ(form.rowText(1).substr(29, 14), "Cadencer v.2.0");
    EXPECT_TRUE(rowColors(form, 1, 0, 7));
    EXPECT_EQ(form.rowText(7), row80("Last run:          03-15-1994  mm-dd-yyyy, or empty: never run"));
    EXPECT_EQ(form.rowText(8), row80("Interval in days:  7                due 7 days after its last run"));
    EXPECT_EQ(form.rowText(9), row80("Next due:          03-22-1994"));
    EXPECT_TRUE(cellColors(form, 7, 20, 29, 0, 7)) << "the field being edited";
    EXPECT_TRUE(cellColors(form, 8, 20, 34, 7, 0));
    EXPECT_TRUE(form.cursorVisible());
    EXPECT_EQ(form.cursorRow(), 7);
    // The date starts at column 20 and has ten characters, so the cursor waits behind it at 20 +
    // 10.
    EXPECT_EQ(form.cursorColumn(), 30);

    const Screen& list = editor.before(saved);
    EXPECT_EQ(list.rowText(6), row80("No.  Last run    Interval  Next due    First text line"));
    EXPECT_EQ(list.rowText(7), row80("  1  03-15-1994         7  03-22-1994  Weekly check"));
    EXPECT_TRUE(rowColors(list, 7, 0, 7)) << "the selected entry";
    EXPECT_EQ(list.rowText(24), row80("Press F2 to save the new checklist."));
    EXPECT_EQ(list.rowText(25), row80("Enter edit  Ins add  Del delete  Ctrl+Up/Dn -/+ move  T today  F2 save  Esc quit"));
    EXPECT_TRUE(editor.before(inList).cursorVisible()) << "still in the form";
    EXPECT_FALSE(editor.before(saved).cursorVisible()) << "the list hides the cursor";
    EXPECT_EQ(editor.before(saved + 1).rowText(24), row80("Saved 1 entry to cadencer.cfg."));

    EXPECT_EQ(readFile("cadencer.cfg"), entryLines("03-15-1994", " 7 ", "Weekly check", "df -h"));
    EXPECT_EQ(cadencerEntries(), Checklist{entry("03-15-1994", 7, "Weekly check", "df -h")});
    EXPECT_EQ(editor.host.shown().rowText(7), row80("")) << "a normal end leaves a clean screen";
}

TEST(Editor, DecliningANewChecklistCreatesNothing) {
    for (const std::string& answer : {std::string("n"), esc}) {
        SCOPED_TRACE(answer);
        TempDirectory directory;
        EditorRun editor;
        editor.keys({answer});
        EXPECT_EQ(editor.run(), 0);
        EXPECT_EQ(directoryEntries("."), std::vector<std::string>{});
    }
}

TEST(Editor, FieldsTheChecklistCannotCarryAreRefusedWithTheReason) {
    // The cursor starts behind the date, so ten Backspaces empty it.
    const std::string erase(10, '\x7f');
    auto each = [](const std::string& text) {
        std::vector<std::string> keys;
        for (char c : text) keys.emplace_back(1, c);
        return keys;
    };
    auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Some input is refused while it is typed, so the field never shows it: "Weekly" and 74 of the
    // 75 x make 80 characters, and the last x is dropped. Other values are judged on leaving the
    // field with Tab or Enter; they stay visible and the cursor stays with them. A deletion can be
    // refused too: removing d from the command is fine, but removing f as well would put a blank
    // in front.
    const struct {
        const char* name;
        std::vector<std::string> keys;  // typed in the form of entry 1
        const char* reason;
        int row;            // where the cursor stays
        std::string shown;  // what the field shows there
    } cases[] = {
        {"a date that does not exist", join(each(erase + "02-30-1994"), {tab}),
         "\"02-30-1994\" is not a date: mm-dd-yyyy, or empty for never run", 7, "02-30-1994"},
        {"a comma in the date", {backspace, ","},
         "A comma cannot stand in the date: it would end the line for Cadencer", 7, "03-08-199 "},
        {"a letter in the date", {backspace, "x"}, "The date is mm-dd-yyyy: digits and hyphens only", 7, "03-08-199 "},
        {"an interval that is no number", {tab, backspace, "x", tab},
         "The interval is a number of days, such as 7 or 1.5", 8, "x              "},
        {"an interval out of range", join({tab, backspace}, join(each("1E39"), {enter})),
         "The interval is out of range: at most about 3.4E+38 either way", 8, "1E39           "},
        {"a double quote starting a text", {tab, tab, "\x1b[H", "\""}, "A text cannot start with a double quote", 12,
         "Weekly "},
        {"a comma in a command with a double quote", join({tab, tab, tab, tab, tab}, each(" \"a\",")),
         "A text holding a double quote cannot hold a comma: it would not read back whole", 18, "df -h \"a\" "},
        {"a deletion that leaves a quote behind a blank",
         join({tab, tab, tab, tab, tab}, join(each(" \"a\""), {"\x1b[H", deleteKey, deleteKey})),
         "A text holding a double quote cannot start with a blank", 18, "f -h \"a\" "},
        {"a text over 80 characters", join({tab, tab}, each(std::string(75, 'x'))),
         "A text holds at most 80 characters", 12, "Weekly" + std::string(74, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory directory;
        writeFile("cadencer.cfg", weekly);
        EditorRun editor;
        editor.keys({enter});
        editor.keys(c.keys);
        // The screen before this Esc carries the reason. This Esc abandons the form, and the next
        // leaves the editor without a question because nothing changed.
        const std::size_t refused = editor.keys({esc});
        editor.keys({esc});
        EXPECT_EQ(editor.run(), 0);
        const Screen& screen = editor.before(refused);
        EXPECT_EQ(screen.rowText(24), row80(c.reason));
        EXPECT_TRUE(rowColors(screen, 24, 2, 0));
        EXPECT_EQ(screen.cursorRow(), c.row);
        // The date and interval fields begin at column 20, the texts and the command at column 1.
        const int column = c.row <= 8 ? 20 : 1;
        EXPECT_EQ(screen.rowText(c.row).substr(static_cast<std::size_t>(column - 1), c.shown.size()), c.shown);
        EXPECT_EQ(readFile("cadencer.cfg"), weekly) << "abandoned: nothing changed";
    }
}

TEST(Editor, ACommandWithDoubleQuotesIsSavedSoThatCadencerReadsItBackWhole) {
    TempDirectory directory;
    writeFile("cadencer.cfg", weekly);
    EditorRun editor;
    // Five tabs go from the last run over the interval and the three texts to the command, where
    // typing continues at its end.
    editor.keys({enter, tab, tab, tab, tab, tab});
    // The blank just before the closing quote has to survive too, so the result is judged by what
    // Cadencer's loader returns and not by the bytes in the file.
    editor.text(" | grep \"/ \"");
    editor.keys({enter, f2, esc});
    EXPECT_EQ(editor.run(), 0);
    EXPECT_EQ(cadencerEntries(), Checklist{entry("03-08-1994", 7, "Weekly", "df -h | grep \"/ \"")});
}

TEST(Editor, ABackslashInTheCommandSaysWhereCadencerGoesFirst) {
    TempDirectory directory;
    writeFile("cadencer.cfg", entryLines("03-08-1994", " 7 ", "Weekly", "C:\\TOOLS\\CHECK.EXE C:"));
    EditorRun editor;
    const std::size_t inForm = editor.keys({enter});
    editor.keys({esc, esc});
    EXPECT_EQ(editor.run(), 0);
    EXPECT_EQ(editor.before(inForm + 1).rowText(20),
              row80("Cadencer first changes to the directory \"C:\\TOOLS\" (the text before the last \\)"));
}

TEST(Editor, AddMoveDeleteStampAndSave) {
    TempDirectory directory;
    writeFile("cadencer.cfg", weekly + monthly);
    EditorRun editor;
    // The new entry goes in behind the selected one: with Monthly selected it becomes number 3,
    // and its form opens on the last run, two tabs before the first text.
    editor.keys({down, insertKey, tab, tab});
    editor.text("Third");
    editor.keys({enter, enter, enter, enter});   // through the other texts and the command: accepted
    const std::size_t added = editor.keys({ctrlUp});
    const std::size_t moved = editor.keys({"-"});
    // Third is at 1 after the first -, goes to 2 and back to 1; Down then selects entry 2, which
    // is Weekly by now, and Delete asks about it.
    editor.keys({"+", "-", down, deleteKey});
    const std::size_t asked = editor.keys({"y"});
    // After the deletion Monthly is entry 2, the last one; stamping it moves its next due date
    // from 03-31 to 04-14.
    editor.keys({down, "t"});
    const std::size_t saving = editor.keys({f2});
    editor.keys({esc});
    EXPECT_EQ(editor.run(), 0);

    EXPECT_EQ(editor.before(added).rowText(9), row80("  3  03-15-1994         7  03-22-1994  Third"));
    EXPECT_TRUE(rowColors(editor.before(added), 9, 0, 7));
    EXPECT_EQ(editor.before(added).rowText(5), row80("/jobs/cadencer.cfg  (changed, not saved)"));
    EXPECT_EQ(editor.before(moved).rowText(8), row80("  2  03-15-1994         7  03-22-1994  Third"));
    EXPECT_EQ(editor.before(moved).rowText(9), row80("  3  03-01-1994        30  03-31-1994  Monthly"));
    EXPECT_EQ(editor.before(asked).rowText(24), row80("Delete entry 2? (y/n)"));
    EXPECT_EQ(editor.before(saving).rowText(7), row80("  1  03-15-1994         7  03-22-1994  Third"));
    EXPECT_EQ(editor.before(saving).rowText(8), row80("  2  03-15-1994        30  04-14-1994  Monthly"));
    EXPECT_EQ(editor.before(saving).rowText(9), row80(""));

    EXPECT_EQ(readFile("cadencer.cfg"),
              entryLines("03-15-1994", " 7 ", "Third", "") + entryLines("03-15-1994", " 30 ", "Monthly", "du -s"));
    EXPECT_EQ(cadencerEntries(),
              (Checklist{entry("03-15-1994", 7, "Third", ""), entry("03-15-1994", 30, "Monthly", "du -s")}));
}

TEST(Editor, MovingKeysSwapTheSelectedEntryWithItsNeighbour) {
    const std::string a = entryLines("03-08-1994", " 7 ", "A", "a");
    const std::string b = entryLines("03-08-1994", " 7 ", "B", "b");
    const std::string c = entryLines("03-08-1994", " 7 ", "C", "c");
    const std::string ctrlDown = "\x1b[1;5B";
    const struct {
        const char* name;
        // The selection travels with the entry that moves, so two Ctrl+Down carry A to the bottom:
        // b a c, then b c a. At either end the key does nothing, and a third Down stays on the
        // last of three entries.
        std::vector<std::string> keys;
        std::string file;
    } cases[] = {
        {"Ctrl+Down", {ctrlDown}, b + a + c},
        {"+", {"+"}, b + a + c},
        {"Ctrl+Up", {down, ctrlUp}, b + a + c},
        {"-", {down, "-"}, b + a + c},
        {"twice down", {ctrlDown, ctrlDown}, b + c + a},
        {"up from the top", {ctrlUp, "-"}, a + b + c},
        {"down from the bottom", {down, down, down, ctrlDown, "+"}, a + b + c},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        TempDirectory directory;
        writeFile("cadencer.cfg", a + b + c);
        EditorRun editor;
        editor.keys(test.keys);
        editor.keys({f2, esc});
        EXPECT_EQ(editor.run(), 0);
        EXPECT_EQ(readFile("cadencer.cfg"), test.file);
    }
}

TEST(Editor, FieldsAreEditedInPlace) {
    TempDirectory directory;
    writeFile("cadencer.cfg", weekly);
    EditorRun editor;
    editor.keys({enter, tab, tab, "\x1b[H", deleteKey, "w"});  // Home, Delete: "weekly"
    // Backspace leaves "weekl"; two steps left put the cursor behind "wee", X goes in there, and
    // after one step right over the k comes Y.
    editor.keys({"\x1b[F", backspace, "\x1b[D", "\x1b[D", "X", "\x1b[C", "Y"});  // End: "weeXkYl"
    editor.keys({"\x1b[B", "\x1b[Z", up});  // down to the second line, back to the first, up: the interval
    editor.keys({"\x1b[1~", "1"});  // Home: "17"
    // Each of these Enters accepts a field and goes to the next, so four lead from the interval
    // over the three texts to the command.
    const std::size_t edited = editor.keys({enter, enter, enter, enter});
    editor.keys({"!", enter, f2, esc});  // on the command: "df -h!", then accepted
    EXPECT_EQ(editor.run(), 0);
    EXPECT_EQ(editor.before(edited).rowText(8).substr(0, 36), "Interval in days:  17               ");
    EXPECT_EQ(editor.before(edited).cursorRow(), 8);
    EXPECT_EQ(editor.before(edited).cursorColumn(), 21);
    EXPECT_EQ(readFile("cadencer.cfg"), entryLines("03-08-1994", " 17 ", "weeXkYl", "df -h!"));
}

TEST(Editor, TheEleventhEntryIsRefusedAndADeleteAnsweredNoKeepsTheEntry) {
    TempDirectory directory;
    std::string ten;
    for (int k = 0; k < 10; ++k) ten += weekly;
    writeFile("cadencer.cfg", ten);
    EditorRun editor;
    // The refused Insert leaves the editor in the list, so the Delete that follows applies to
    // entry 1.
    const std::size_t refused = editor.keys({insertKey, deleteKey});
    const std::size_t kept = editor.keys({"n"});
    editor.keys({esc});
    EXPECT_EQ(editor.run(), 0);
    EXPECT_EQ(editor.before(refused + 1).rowText(24), row80("A checklist holds at most ten entries."));
    EXPECT_EQ(editor.before(kept + 1).rowText(24), row80("Kept entry 1."));
    EXPECT_EQ(readFile("cadencer.cfg"), ten);
}

TEST(Editor, LeavingWithUnsavedChangesAsksFirst) {
    const std::string stamped = entryLines("03-15-1994", " 7 ", "Weekly", "df -h");
    const struct {
        const char* name;
        // The first answer goes to the question raised by Esc. In these cases a key that is not y
        // or n returns to the list, where Esc has to raise the question again; capital Y counts as
        // y.
        std::vector<std::string> answers;
        std::string file;
    } cases[] = {
        {"y saves and leaves", {"y"}, stamped},
        {"n leaves without saving", {"n"}, weekly},
        {"Esc stays, then n", {esc, esc, "n"}, weekly},
        {"any other key stays, then y", {"q", esc, "Y"}, stamped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory directory;
        writeFile("cadencer.cfg", weekly);
        EditorRun editor;
        editor.keys({"t", esc});
        const std::size_t asked = editor.keys(c.answers);
        EXPECT_EQ(editor.run(), 0);
        EXPECT_EQ(editor.before(asked).rowText(24),
                  row80("Save the changes? y saves and leaves, n leaves without saving, Esc stays"));
        EXPECT_EQ(readFile("cadencer.cfg"), c.file);
    }
}

// Holds the directory lock as a running Cadencer does.
class CadencerHoldsTheLock {
public:
    // A flock lock belongs to the open file description, so it also stands against another opening
    // of the directory within this same process.
    CadencerHoldsTheLock() : fd_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) { ::flock(fd_, LOCK_EX); }
    ~CadencerHoldsTheLock() { release(); }
    void release() {
        // Closing the descriptor gives up the lock; -1 afterwards keeps the destructor from
        // closing it a second time.
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

TEST(Editor, WhileCadencerRunsSavingSaysSoAndKeepsTheEdits) {
    TempDirectory directory;
    writeFile("cadencer.cfg", weekly);
    CadencerHoldsTheLock lock;
    EditorRun editor;
    editor.keys({"t", f2});
    const std::size_t again = editor.keys({f2});
    const std::size_t refused = again;
    editor.keys({esc});
    // The first F2 has failed by now. The action checks that the file is untouched and frees the
    // lock, so the second F2 can save and the kept stamp reaches the file.
    editor.when(again, [&] {
        EXPECT_EQ(readFile("cadencer.cfg"), weekly);
        lock.release();
    });
    EXPECT_EQ(editor.run(), 0);
    EXPECT_EQ(editor.before(refused).rowText(24),
              row80("Cadencer is running in this directory: not saved, changes kept. F2 again later."));
    EXPECT_EQ(editor.before(refused).rowText(7), row80("  1  03-15-1994         7  03-22-1994  Weekly"));
    EXPECT_EQ(readFile("cadencer.cfg"), entryLines("03-15-1994", " 7 ", "Weekly", "df -h"));
}

TEST(Editor, AFileChangedOnDiskIsNeverWrittenOver) {
    TempDirectory directory;
    writeFile("cadencer.cfg", weekly);
    const std::string byHand = weekly + monthly;
    EditorRun editor;
    editor.keys({"t"});
    const std::size_t firstSave = editor.keys({f2});
    const std::size_t declined = editor.keys({"n"});
    const std::size_t secondSave = editor.keys({f2});
    const std::size_t reloaded = editor.keys({"y"});
    editor.keys({esc});
    // The file changes after the editor has loaded it and before the first F2. Answering n keeps
    // both the edits and the changed file; F2 then asks again, and y replaces the edits with the
    // two entries on disk.
    editor.when(firstSave, [&] { writeFile("cadencer.cfg", byHand); });
    EXPECT_EQ(editor.run(), 0);
    EXPECT_EQ(editor.before(declined).rowText(24),
              row80("cadencer.cfg changed on disk since it was loaded. Reload it (y/n)?"));
    EXPECT_EQ(editor.before(secondSave).rowText(24), row80("Not saved; your changes are kept."));
    EXPECT_EQ(editor.before(reloaded + 1).rowText(24), row80("Reloaded cadencer.cfg; your changes are gone."));
    EXPECT_EQ(editor.before(reloaded + 1).rowText(7), row80("  1  03-08-1994         7  due now     Weekly"));
    EXPECT_EQ(editor.before(reloaded + 1).rowText(8), row80("  2  03-01-1994        30  03-31-1994  Monthly"));
    EXPECT_EQ(readFile("cadencer.cfg"), byHand);
}

TEST(Editor, AFailedSaveSaysWhyAndKeepsTheEditsAndTheFile) {
    TempDirectory directory;
    writeFile("cadencer.cfg", weekly);
    FaultyFileCalls calls;
    // The call named "write" fails as on a full disk; ENOSPC must reach the user as error 61.
    calls.failNamed = "write";
    calls.failErrno = ENOSPC;
    EditorRun editor;
    editor.keys({"t", f2});
    const std::size_t failed = editor.keys({esc});
    // The changes are still unsaved, so Esc asks and n is needed to leave.
    editor.keys({"n"});
    EXPECT_EQ(editor.run(calls), 0);
    EXPECT_EQ(editor.before(failed).rowText(24), row80("Not saved: error 61 (disk full); changes kept."));
    EXPECT_EQ(editor.before(failed).rowText(5), row80("/jobs/cadencer.cfg  (changed, not saved)"));
    EXPECT_EQ(readFile("cadencer.cfg"), weekly);
    EXPECT_EQ(directoryEntries("."), std::vector<std::string>{"cadencer.cfg"}) << "no new file left behind";
}

TEST(Editor, SavingKeepsALinkedChecklistsLinkAndPermissions) {
    TempDirectory directory;
    writeFile("real.cfg", weekly);
    ::chmod("real.cfg", 0640);
    ::symlink("real.cfg", "cadencer.cfg");
    EditorRun editor;
    editor.keys({"t", f2, esc});
    EXPECT_EQ(editor.run(), 0);
    struct stat link {};
    // lstat looks at the link itself and stat at the file behind it. Putting a new file in place
    // of the name cadencer.cfg would turn the link into a plain file and leave real.cfg old.
    ASSERT_EQ(::lstat("cadencer.cfg", &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    struct stat target {};
    ASSERT_EQ(::stat("real.cfg", &target), 0);
    EXPECT_EQ(target.st_mode & 07777, 0640u);
    EXPECT_EQ(readFile("real.cfg"), entryLines("03-15-1994", " 7 ", "Weekly", "df -h"));
}

TEST(Editor, AFileCadencerCannotReadOpensWithWhatWasFoundAndIsSavedInItsForm) {
    TempDirectory directory;
    // Two entries of six lines and one blank line make 13 lines, the counts in the messages below.
    std::string lineFeeds = weekly + monthly + "\r\n";
    // Erasing the CR leaves the LF at the same position, from which the search goes on.
    for (auto at = lineFeeds.find("\r\n"); at != std::string::npos; at = lineFeeds.find("\r\n", at)) lineFeeds.erase(at, 1);
    writeFile("cadencer.cfg", lineFeeds);
    EditorRun editor;
    // F2 has to write here although no entry was edited: the form of the file is what needs
    // changing.
    const std::size_t saving = editor.keys({f2});
    editor.keys({esc});
    EXPECT_EQ(editor.run(), 0);
    const Screen& opened = editor.before(saving);
    EXPECT_EQ(opened.rowText(7), row80("  1  03-08-1994         7  due now     Weekly"));
    EXPECT_EQ(opened.rowText(17), row80("Found when loading (saving writes the form Cadencer reads):"));
    EXPECT_EQ(opened.rowText(18),
              row80("line 1: this line and 12 more end in LF alone, not CR LF"));
    EXPECT_EQ(opened.rowText(19), row80("line 13: a blank line at the end"));
    EXPECT_EQ(editor.before(saving + 1).rowText(18), row80("")) << "saved: nothing is wrong any more";
    EXPECT_EQ(readFile("cadencer.cfg"), weekly + monthly);
    EXPECT_EQ(cadencerEntries().size(), 2u);
}

TEST(Editor, AFileThatMakesNoSenseIsLeftAsItIsWithTheReason) {
    TempDirectory directory;
    // The cut keeps the date and interval of entry 1; with the six lines of monthly that makes the
    // eight lines the message names.
    const std::string broken = weekly.substr(0, weekly.find("\"")) + monthly;  // entry 1 lost its texts
    writeFile("cadencer.cfg", broken);
    EditorRun editor;
    // One key is enough to end the run; the status is 1, and unlike after a normal end the message
    // stays on the screen.
    editor.keys({"x"});
    EXPECT_EQ(editor.run(), 1);
    const Screen& shown = editor.host.shown();
    EXPECT_EQ(shown.rowText(7), row80("Cadencer cannot read it, and listedit cannot make sense of it:"));
    EXPECT_EQ(shown.rowText(9),
              row80("line 1: entry 1, lines 1 to 8, does not have the six lines of an entry"));
    EXPECT_EQ(shown.rowText(24), row80("Nothing was changed."));
    EXPECT_EQ(shown.rowText(25), row80(""));
    EXPECT_EQ(shown.cursorRow(), 25);
    EXPECT_EQ(shown.cursorColumn(), 1);
    EXPECT_EQ(readFile("cadencer.cfg"), broken);
}

}  // namespace
}  // namespace cadencer
