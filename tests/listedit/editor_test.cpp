/*
 * Runs the whole editor against a simulated host and judges it by the screens it showed and the
 * file it left. A test first scripts its keys in an EditorRun, which gives each one its own
 * instant and hands back its index; then run() plays them to the end, and before(index) returns
 * the screen that stood while that key was awaited. when() slips an action in at such a moment,
 * which is how another program's write or a released lock is played. Each run works in its own
 * temporary directory. Saved files are compared byte by byte or read back through Cadencer's own
 * loader.
 */
#include "listedit/editor.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "checklist/checklist_file.h"
#include "console/console.h"
#include "files/file_calls.h"
#include "files/text_file.h"
#include "runlog/run_record.h"
#include "support/checklist_text.h"
#include "support/faulty_file_calls.h"
#include "support/screen_text.h"
#include "support/sim_host.h"
#include "support/terminal_keys.h"
#include "support/temp_directory.h"

namespace cadencer {
namespace {

using namespace testing;
using namespace std::chrono_literals;

using namespace testing::keys;

// Simulated time between two keys. An index times this step is the instant under which the screen
// is stored, so keys, screens and hooks must all use the same step.
constexpr Instant step = 10ms;

// The editor on the simulated host (03-15-1994), its keys scripted one
// every 10 ms, with the screen kept as it stood while each key was awaited.
class EditorRun {
public:
    // The callback keeps a pointer to this object, so an EditorRun has to stay where it was made.
    EditorRun() {
        host.onPresent = [this](const Screen& screen, Instant now) {
            // Several screens can be shown at the same instant; the last one replaces the others
            // and is what stands until the next key.
            screens_[now] = screen;
            // The screen is stored before the action runs, so the action changes the world after
            // the editor has dealt with the previous key and before it gets the next one. The hook
            // is cleared before the call, so it cannot run a second time if the call leads back
            // here.
            if (hook && now >= hookAt) {
                auto once = std::move(hook);
                hook = nullptr;
                once();
            }
        };
    }

    // Keys in order; returns the index of the first one.
    std::size_t keys(const std::vector<std::string>& sequence) {
        // Indexes count from 0, so the number of keys scripted so far is the index of the next.
        const std::size_t first = count_;
        for (const std::string& bytes : sequence) {
            KeyEvent event;
            event.bytes = bytes;
            // Most keys are told apart by their bytes. These few also carry the name the console
            // gives them, as they would coming from a real terminal.
            if (bytes == esc) event.key = Key::Escape;
            if (bytes == insertKey) event.key = Key::Insert;
            // As the terminal reports them: Ctrl+C is Break and Ctrl+S Pause to the console.
            if (bytes == ctrlC) event.key = Key::ScrollLock;
            if (bytes == ctrlS) event.key = Key::NumLock;
            event.held.ctrl = bytes == ctrlC || bytes == ctrlS;
            // Key 0 comes at 10 ms, key 1 at 20 ms. The screen at index times 10 ms is therefore
            // the one drawn after the key before it: before(0) is the opening screen at 0,
            // before(1) shows the effect of key 0.
            host.keyAt(static_cast<long>(++count_) * step, event);
        }
        return first;
    }
    void text(const std::string& characters) {
        // Sends one key for each byte, which is right for ASCII; a character of several bytes has
        // to go to keys() as one string.
        for (char c : characters) keys({std::string(1, c)});
    }
    // The index the next key will get, for marking a place in the script before it is known which
    // key comes there.
    std::size_t next() const { return count_; }

    // "/jobs" is just the name the screens show. The files themselves are read and written in the
    // current directory, which is the test's temporary one.
    int run(FileCalls& calls = systemFileCalls()) { return runEditor(host, calls, "/jobs"); }

    // The screen while key `index` (from 0) was awaited.
    const Screen& before(std::size_t index) const { return screens_.at(static_cast<long>(index) * step); }
    // Runs `action` once the editor awaits key `index`.
    void when(std::size_t index, std::function<void()> action) {
        // There is room for one action at a time; a second call would replace the first.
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

// With today at 03-15-1994 this entry is due now, and the next one, 03-01 and 30 days, is due on
// 03-31, in 16 days. Many expected rows below rest on these two.
const std::string weekly = entryLines("03-08-1994", " 7 ", "Weekly", "df -h");
const std::string monthly = entryLines("03-01-1994", " 30 ", "Monthly", "du -s");

// What Cadencer itself loads from the checklist in the current directory.
Checklist cadencerEntries() {
    // Reads with the loader Cadencer uses and not with listedit's own reader, so a file that only
    // listedit understands would fail here.
    SimHost host;
    Console console(host, systemFileCalls());
    const Directory here(systemFileCalls(), ".");
    LoadedChecklist loaded = loadChecklist(console, systemFileCalls(), here);
    EXPECT_EQ(loaded.outcome, LoadOutcome::Loaded);
    return loaded.checklist;
}

// Builds the value to compare with a loaded entry. The texts go through fixedText with the
// checklist's widths so that both sides have the same form; the second and third screen lines keep
// their defaults.
ChecklistEntry entry(const std::string& lastRun, float interval, const std::string& firstLine, const std::string& command) {
    ChecklistEntry made;
    made.lastRun = fixedText(lastRun, dateWidth);
    made.intervalDays = interval;
    made.screenLines[0] = fixedText(firstLine, lineWidth);
    made.command = fixedText(command, lineWidth);
    return made;
}

// The message on rows 23 and 24, as one text.
std::string messageOf(const Screen& screen) {
    std::string first = screen.rowText(23);
    std::string second = screen.rowText(24);
    // A row is filled up with blanks to its full width. On a row of blanks the search finds
    // nothing, and adding 1 to that result gives 0, so the whole text is erased.
    first.erase(first.find_last_not_of(' ') + 1);
    second.erase(second.find_last_not_of(' ') + 1);
    // A short message stands on row 24 alone, a long one begins on row 23; the blank puts back the
    // word gap where the two rows meet.
    return first.empty() ? second : first + " " + second;
}

// A row of the list: the entry's columns, and how far off Next due is at its end.
std::string listed(const std::string& columns, const std::string& away) {
    std::string row = row80(columns);
    // Puts the text against the right edge with one blank before it and keeps the row at 80
    // columns: "in 7 days" has 9 characters, so the last 10 columns are replaced.
    if (!away.empty()) row.replace(80 - away.size() - 1, away.size() + 1, " " + away);
    return row;
}

TEST(Editor, ANewChecklistStartsWithTodayAsTheFirstEntrysLastRun) {
    TempDirectory directory;
    EditorRun editor;
    editor.keys({"y"});
    // The "y" is key 0, so this first tab is key 1 and before(inForm) is the form as it opened.
    // The tabs go from the date over the interval to the first text line.
    const std::size_t inForm = editor.keys({tab, tab});
    editor.text("Weekly check");
    // Three tabs pass the second and third text lines and reach the command.
    editor.keys({tab, tab, tab});
    editor.text("df -h");
    const std::size_t inList = editor.keys({enter});
    const std::size_t saved = editor.keys({f2});
    editor.keys({esc});

    EXPECT_EQ(editor.run(), 0);
    EXPECT_EQ(editor.before(0).rowText(8), row80("There is no cadencer.cfg in /jobs."));
    EXPECT_EQ(editor.before(0).rowText(10), row80("Create one? (y/n)"));
    // The new entry starts with today and 7 days, so the form works out 03-22-1994 before anything
    // is typed.
    const Screen& form = editor.before(inForm);
    EXPECT_EQ(form.rowText(1).substr(29, 14), "Cadencer v.2.0");
    EXPECT_TRUE(rowColors(form, 1, 0, 7));
    EXPECT_EQ(form.rowText(7), row80("Last run:          03-15-1994  mm-dd-yyyy, empty: never run, N: next start"));
    EXPECT_EQ(form.rowText(8), row80("Interval in days:  7                due 7 days after its last run"));
    EXPECT_EQ(form.rowText(9), row80("Next due:          03-22-1994 (in 7 days)"));
    EXPECT_EQ(form.rowText(10), row80("The entry gets last run 03-15-1994: it first runs on 03-22-1994"));
    // The field in use is drawn with swapped colors, the others are not. The date fills columns 20
    // to 29, so the cursor waits in column 30, just behind it.
    EXPECT_TRUE(cellColors(form, 7, 20, 29, 0, 7)) << "the field being edited";
    EXPECT_TRUE(cellColors(form, 8, 20, 34, 7, 0));
    EXPECT_TRUE(form.cursorVisible());
    EXPECT_EQ(form.cursorRow(), 7);
    EXPECT_EQ(form.cursorColumn(), 30);

    const Screen& list = editor.before(saved);
    EXPECT_EQ(list.rowText(6), row80("No.  Last run    Interval  Next due    First text line"));
    EXPECT_EQ(list.rowText(7), listed("  1  03-15-1994         7  03-22-1994  Weekly check", "in 7 days"));
    EXPECT_TRUE(rowColors(list, 7, 0, 7)) << "the selected entry";
    EXPECT_EQ(list.rowText(24), row80("Press F2 to save the new checklist."));
    EXPECT_EQ(list.rowText(25), row80("Enter edit  Ins add  Del delete  -/+ move  T today  N due  L log  u undo  ? keys"));
    // While the last Enter is awaited the form is still open; that key accepts the entry and leads
    // to the list.
    EXPECT_TRUE(editor.before(inList).cursorVisible()) << "still in the form";
    EXPECT_FALSE(editor.before(saved).cursorVisible()) << "the list hides the cursor";
    EXPECT_EQ(editor.before(saved + 1).rowText(24), row80("Saved 1 entry to cadencer.cfg."));

    EXPECT_EQ(readFile("cadencer.cfg"), entryLines("03-15-1994", " 7 ", "Weekly check", "df -h"));
    // The bytes were compared above; this checks that Cadencer makes the same entry of them.
    EXPECT_EQ(cadencerEntries(), Checklist{entry("03-15-1994", 7, "Weekly check", "df -h")});
    EXPECT_EQ(editor.host.shown().rowText(7), row80("")) << "a normal end leaves a clean screen";
}

TEST(Editor, DecliningANewChecklistCreatesNothing) {
    // The third answer is two keys: "y" opens the form of the first entry, and Ctrl+C leaves it.
    for (const std::string& answer : {std::string("n"), esc, "y" + ctrlC}) {
        SCOPED_TRACE(answer);
        TempDirectory directory;
        EditorRun editor;
        // The two characters have to go in as two key events, since the bytes of one event are
        // taken as one key.
        if (answer.size() == 2) editor.keys({"y", ctrlC});  // the first form, left with Ctrl+C
        else editor.keys({answer});
        EXPECT_EQ(editor.run(), 0);
        // The directory stays empty, so asking the question and opening the form have left neither
        // a checklist nor any other file behind.
        EXPECT_EQ(directoryEntries("."), std::vector<std::string>{});
    }
}

TEST(Editor, FieldsTheChecklistCannotCarryAreRefusedWithTheReason) {
    // Ten backspaces, as many as the date mm-dd-yyyy has characters.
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
    // Some mistakes are refused at once, like a comma in the date, because no further typing could
    // mend them. Others, like "02-30-1994" or "1E39", may be halfway to something valid and are
    // judged when Tab or Enter tries to leave the field.
    const struct {
        const char* name;
        std::vector<std::string> keys;  // typed in the form of entry 1
        const char* reason;
        int row;            // where the cursor stays
        // Trailing blanks are part of the check: "03-08-199 " proves that the refused character
        // did not get into the field. In the last row "Weekly" and 75 letters would make 81
        // columns, so 74 of them are shown.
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
         "A text takes at most 80 columns", 12, "Weekly" + std::string(74, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory directory;
        writeFile("cadencer.cfg", weekly);
        EditorRun editor;
        editor.keys({enter});
        editor.keys(c.keys);
        // Nothing is expected of this Esc itself yet: the screen that stood while it was awaited
        // is the one with the refusal on it.
        const std::size_t refused = editor.keys({esc});
        // The form was changed, so Esc asks and "y" drops the edits; the second Esc then leaves
        // the list.
        editor.keys({"y", esc});
        EXPECT_EQ(editor.run(), 0);
        const Screen& screen = editor.before(refused);
        EXPECT_EQ(screen.rowText(24), row80(c.reason));
        EXPECT_TRUE(rowColors(screen, 24, 2, 0));
        EXPECT_EQ(screen.cursorRow(), c.row);
        // The date and the interval stand behind a label and begin in column 20, while the texts
        // and the command have rows of their own from column 1.
        const int column = c.row <= 8 ? 20 : 1;
        EXPECT_EQ(screen.rowText(c.row).substr(static_cast<std::size_t>(column - 1), c.shown.size()), c.shown);
        EXPECT_EQ(readFile("cadencer.cfg"), weekly) << "abandoned: nothing changed";
    }
}

TEST(Editor, ACommandWithDoubleQuotesIsSavedSoThatCadencerReadsItBackWhole) {
    TempDirectory directory;
    writeFile("cadencer.cfg", weekly);
    EditorRun editor;
    // Enter opens the form on the date; five tabs lead over the interval and the three text lines
    // to the command, with the cursor behind its text.
    editor.keys({enter, tab, tab, tab, tab, tab});
    editor.text(" | grep \"/ \"");
    editor.keys({enter, f2, esc});
    EXPECT_EQ(editor.run(), 0);
    // How the double quotes are written in the file is left open here. What counts is that
    // Cadencer's loader returns the command whole.
    EXPECT_EQ(cadencerEntries(), Checklist{entry("03-08-1994", 7, "Weekly", "df -h | grep \"/ \"")});
}

TEST(Editor, ABackslashInTheCommandSaysWhereCadencerGoesFirst) {
    const struct {
        const char* command;
        const char* note;
        const char* more;  // a long directory takes a second row rather than losing the note's end
    } cases[] = {
        {"C:\\TOOLS\\CHECK.EXE C:", "Cadencer first changes to the directory \"C:\\TOOLS\" (the text before the last \\)", ""},
        {"C:\\TOOLS\\LONGER\\CHECK.EXE C:",
         "Cadencer first changes to the directory \"C:\\TOOLS\\LONGER\" (the text before the", "last \\)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        TempDirectory directory;
        writeFile("cadencer.cfg", entryLines("03-08-1994", " 7 ", "Weekly", c.command));
        EditorRun editor;
        const std::size_t inForm = editor.keys({enter});
        // The form is unchanged, so the first Esc closes it without a question and the second ends
        // the editor.
        editor.keys({esc, esc});
        EXPECT_EQ(editor.run(), 0);
        EXPECT_EQ(editor.before(inForm + 1).rowText(20), row80(c.note));
        EXPECT_EQ(editor.before(inForm + 1).rowText(21), row80(c.more));
    }
}

TEST(Editor, AddMoveDeleteStampAndSave) {
    TempDirectory directory;
    writeFile("cadencer.cfg", weekly + monthly);
    EditorRun editor;
    // The new entry goes in behind the selected one: with entry 2 chosen, Insert makes entry 3.
    editor.keys({down, insertKey, tab, tab});
    editor.text("Third");
    // Enter moves from field to field like Tab, and on the command, the last field, it accepts the
    // form.
    editor.keys({enter, enter, enter, enter});   // through the other texts and the command: accepted
    const std::size_t added = editor.keys({ctrlUp});
    const std::size_t moved = editor.keys({"-"});
    // The new entry stands at 1 by now; "+" and "-" take it down and up again. Down then chooses
    // Weekly at 2, which Delete removes once the question is answered.
    editor.keys({"+", "-", down, deleteKey});
    const std::size_t asked = editor.keys({"y"});
    // Monthly has moved up to number 2; "t" sets its last run to today, which moves its due date
    // from 03-31 to 04-14.
    editor.keys({down, "t"});
    const std::size_t saving = editor.keys({f2});
    editor.keys({esc});
    EXPECT_EQ(editor.run(), 0);

    EXPECT_EQ(editor.before(added).rowText(9), listed("  3  03-15-1994         7  03-22-1994  Third", "in 7 days"));
    EXPECT_TRUE(rowColors(editor.before(added), 9, 0, 7));
    EXPECT_EQ(editor.before(added).rowText(5), row80("/jobs/cadencer.cfg  (changed, not saved)"));
    EXPECT_EQ(editor.before(moved).rowText(8), listed("  2  03-15-1994         7  03-22-1994  Third", "in 7 days"));
    EXPECT_EQ(editor.before(moved).rowText(9), listed("  3  03-01-1994        30  03-31-1994  Monthly", "in 16 days"));
    EXPECT_EQ(editor.before(asked).rowText(24), row80("Delete entry 2? (y/n)"));
    EXPECT_EQ(editor.before(saving).rowText(7), listed("  1  03-15-1994         7  03-22-1994  Third", "in 7 days"));
    EXPECT_EQ(editor.before(saving).rowText(8), listed("  2  03-15-1994        30  04-14-1994  Monthly", "in 30 days"));
    EXPECT_EQ(editor.before(saving).rowText(9), row80(""));

    // Compares order and content at once: Third was moved to the front, Weekly is gone, Monthly
    // carries the stamp. The empty command of Third is kept as an empty text.
    EXPECT_EQ(readFile("cadencer.cfg"),
              entryLines("03-15-1994", " 7 ", "Third", "") + entryLines("03-15-1994", " 30 ", "Monthly", "du -s"));
    EXPECT_EQ(cadencerEntries(),
              (Checklist{entry("03-15-1994", 7, "Third", ""), entry("03-15-1994", 30, "Monthly", "du -s")}));
}

// The checklist as F2 saves it after the keys, in the list of `file`.
std::string savedAfterKeys(const std::string& file, const std::vector<std::string>& keys) {
    // The directory is gone when this returns, so the contents are handed back and not the path.
    TempDirectory directory;
    writeFile("cadencer.cfg", file);
    EditorRun editor;
    editor.keys(keys);
    // Esc after the save has to end the run without a question, as nothing is unsaved then.
    editor.keys({f2, esc});
    EXPECT_EQ(editor.run(), 0);
    return readFile("cadencer.cfg");
}

TEST(Editor, HomeEndAndThePageKeysChooseTheFirstAndTheLastEntry) {
    // A third entry, so that the first, the last and the one in the middle can be told apart.
    const std::string daily = entryLines("03-14-1994", " 1 ", "Daily", "true");
    // The same three entries with today's date. Since "t" stamps the selected entry, the saved
    // file records where each key had moved the selection.
    const std::string stamped[] = {entryLines("03-15-1994", " 7 ", "Weekly", "df -h"),
                                   entryLines("03-15-1994", " 30 ", "Monthly", "du -s"),
                                   entryLines("03-15-1994", " 1 ", "Daily", "true")};
    const struct {
        const char* name;
        std::vector<std::string> keys;  // each followed by T, which stamps the entry chosen
        std::string file;
    } cases[] = {
        {"End, then Home", {end, home}, stamped[0] + monthly + stamped[2]},
        {"PgDn, then PgUp", {pageDown, pageUp}, stamped[0] + monthly + stamped[2]},
        {"Down, then End", {down, end}, weekly + stamped[1] + stamped[2]},
        {"PgUp on the first stays", {pageUp, home}, stamped[0] + monthly + daily},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> keys;
        // Each key is followed by a stamp, so every stop along the way leaves a trace, not just
        // the last one.
        for (const std::string& key : c.keys) keys.insert(keys.end(), {key, "t"});
        EXPECT_EQ(savedAfterKeys(weekly + monthly + daily, keys), c.file);
    }
}

// The help screen tells the keys of both screens from their tables, two to
// a row where they fit, and all of it above the message rows.
TEST(Editor, TheHelpScreenTellsEveryKeyOfBothScreens) {
    TempDirectory directory;
    writeFile("cadencer.cfg", weekly);
    EditorRun editor;
    // One more than the index of "?", which is the screen drawn after that key.
    const std::size_t shown = editor.keys({"?"}) + 1;
    // "x" has no meaning in the list; it shows that any key closes the help, and being used up by
    // that it does nothing else.
    const std::size_t back = editor.keys({"x"}) + 1;
    editor.keys({esc});
    EXPECT_EQ(editor.run(), 0);
    const Screen& help = editor.before(shown);
    EXPECT_EQ(help.rowText(5), row80("listedit keys"));
    EXPECT_EQ(help.rowText(7), row80("In the list"));
    EXPECT_EQ(help.rowText(8), row80("  Up, Down         choose an entry        Home, End    the first, the last"));
    EXPECT_EQ(help.rowText(12), row80("  N                due at the next start  L            its runs in cadencer.log"));
    EXPECT_EQ(help.rowText(15), row80("In the entry form"));
    EXPECT_EQ(help.rowText(18), row80("  Esc, Ctrl+C      abandon (asks first)   Ctrl+U       clear the field"));
    EXPECT_EQ(help.rowText(20), row80("  N in Last run    due at the next start  / or . in date  a hyphen"));
    // The help ends at row 20, so the two message rows, 23 and 24, are free. A longer table of
    // keys would first fill these blank rows.
    for (int row = 21; row <= 24; ++row) EXPECT_EQ(help.rowText(row), row80("")) << row;
    EXPECT_EQ(help.rowText(25), row80("Any key goes back to the list"));
    EXPECT_EQ(editor.before(back).rowText(25),
              row80("Enter edit  Ins add  Del delete  -/+ move  T today  N due  L log  u undo  ? keys"));
}

TEST(Editor, MovingKeysSwapTheSelectedEntryWithItsNeighbour) {
    // Three entries that differ in their texts alone, so the saved order tells exactly what moved.
    const std::string a = entryLines("03-08-1994", " 7 ", "A", "a");
    const std::string b = entryLines("03-08-1994", " 7 ", "B", "b");
    const std::string c = entryLines("03-08-1994", " 7 ", "C", "c");
    const std::string ctrlDown = "\x1b[1;5B";
    const struct {
        const char* name;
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
        EXPECT_EQ(savedAfterKeys(a + b + c, test.keys), test.file);
    }
}

TEST(Editor, FieldsAreEditedInPlace) {
    TempDirectory directory;
    writeFile("cadencer.cfg", weekly);
    EditorRun editor;
    // Home puts the cursor on the first letter, Delete takes the "W" and typing puts a "w" in its
    // place.
    editor.keys({enter, tab, tab, "\x1b[H", deleteKey, "w"});  // Home, Delete: "weekly"
    // Typing inserts at the cursor: Backspace leaves "weekl", two steps left stand before the "k",
    // X goes in there, one step right passes the "k", and Y goes in before the "l".
    editor.keys({"\x1b[F", backspace, "\x1b[D", "\x1b[D", "X", "\x1b[C", "Y"});  // End: "weeXkYl"
    // The arrows up and down and the back tab move between fields, not inside the text.
    editor.keys({"\x1b[B", "\x1b[Z", up});  // down to the second line, back to the first, up: the interval
    editor.keys({"\x1b[1~", "1"});  // Home: "17"
    // From the interval four Enters lead over the three text lines to the command.
    const std::size_t edited = editor.keys({enter, enter, enter, enter});
    editor.keys({"!", enter, f2, esc});  // on the command: "df -h!", then accepted
    EXPECT_EQ(editor.run(), 0);
    EXPECT_EQ(editor.before(edited).rowText(8).substr(0, 36), "Interval in days:  17               ");
    // The cursor stands in column 21, behind the "1" typed at the start of the field in column 20,
    // and not at its end.
    EXPECT_EQ(editor.before(edited).cursorRow(), 8);
    EXPECT_EQ(editor.before(edited).cursorColumn(), 21);
    EXPECT_EQ(readFile("cadencer.cfg"), entryLines("03-08-1994", " 17 ", "weeXkYl", "df -h!"));
}

TEST(Editor, TheEleventhEntryIsRefusedAndADeleteAnsweredNoKeepsTheEntry) {
    TempDirectory directory;
    std::string ten;
    // Ten entries are the most a checklist holds, so one more must be refused.
    for (int k = 0; k < 10; ++k) ten += weekly;
    writeFile("cadencer.cfg", ten);
    EditorRun editor;
    // Insert is key 0 and is refused at once, without opening a form; Delete is key 1 and asks.
    const std::size_t refused = editor.keys({insertKey, deleteKey});
    const std::size_t kept = editor.keys({"n"});
    // Neither key changed anything, so one Esc is enough to leave.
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
        // The stamp makes the one unsaved change, and Esc then has to ask.
        editor.keys({"t", esc});
        const std::size_t asked = editor.keys(c.answers);
        EXPECT_EQ(editor.run(), 0);
        // The question is looked at while the first answer is awaited. In the rows that begin with
        // Esc or "q" the editor stays, and a further Esc has to ask again.
        EXPECT_EQ(editor.before(asked).rowText(24),
                  row80("Save the changes? y saves and leaves, n leaves without saving, Esc stays"));
        EXPECT_EQ(readFile("cadencer.cfg"), c.file);
    }
}

// Holds the directory lock as a running Cadencer does.
class CadencerHoldsTheLock {
public:
    // The lock is on the directory itself. An flock lock belongs to the open file it was taken
    // through, so the editor's own open of the directory is kept out even though both are in one
    // process.
    CadencerHoldsTheLock() : fd_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) { ::flock(fd_, LOCK_EX); }
    ~CadencerHoldsTheLock() { release(); }
    void release() {
        // Closing the descriptor gives up the lock. Setting it to -1 lets the destructor call this
        // again after a test has already released it.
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
    // The stamp is key 0 and the first F2 key 1, pressed while the lock is held.
    editor.keys({"t", f2});
    const std::size_t again = editor.keys({f2});
    const std::size_t refused = again;
    editor.keys({esc});
    // Runs after the first F2 was refused and before the second arrives: the file must still be
    // untouched, and once the lock is released the second save can go through.
    editor.when(again, [&] {
        EXPECT_EQ(readFile("cadencer.cfg"), weekly);
        lock.release();
    });
    EXPECT_EQ(editor.run(), 0);
    EXPECT_EQ(messageOf(editor.before(refused)), "Not saved: a run of Cadencer, or another listedit saving, holds this "
                                                 "directory's lock; changes kept. F2 again later.");
    // The stamped date is still in the list after the refusal, so the second F2 needs no new edit.
    EXPECT_EQ(editor.before(refused).rowText(7), listed("  1  03-15-1994         7  03-22-1994  Weekly", "in 7 days"));
    EXPECT_EQ(readFile("cadencer.cfg"), entryLines("03-15-1994", " 7 ", "Weekly", "df -h"));
}

TEST(Editor, AFileChangedOnDiskIsMergedWithTheEdits) {
    const std::string stampedWeekly = entryLines("03-15-1994", " 7 ", "Weekly", "df -h");
    const std::string end = "\x1b[F";
    // Three states meet in each row: the file as it was loaded, the user's edits and the file as
    // it is now on disk. A field changed on one side is taken from that side, and a question comes
    // up only when both sides changed the same field, or when the file is gone or cannot be read.
    const struct {
        const char* name;
        // The merge works by field and not by whole entry: in the second row the date comes from
        // the disk and the command from the user, both for entry 1, without a question.
        std::vector<std::string> edit;  // keys in the list before F2
        // An empty text here stands for a deleted file.
        std::string onDisk;             // written while the editor waits for F2
        std::vector<std::string> answers;
        std::string question;           // on row 24 while the first answer is awaited
        std::string said;               // on row 24 after the save
        // An empty text here means that there must be no file at the end.
        std::string file;
    } cases[] = {
        {"a run's stamp while the user edits another entry", {down, enter, tab, tab, tab, tab, tab, end, "!", enter},
         stampedWeekly + monthly, {}, "",
         "Saved 2 entries; merged the changes on disk: entry 1 from disk.",
         stampedWeekly + entryLines("03-01-1994", " 30 ", "Monthly", "du -s!")},
        {"a run's stamp and the user's edit of the same entry", {enter, tab, tab, tab, tab, tab, end, "!", enter},
         stampedWeekly + monthly, {}, "",
         "Saved 2 entries; merged the changes on disk: entry 1 from disk.",
         entryLines("03-15-1994", " 7 ", "Weekly", "df -h!") + monthly},
        {"both changed one field, the disk's kept", {enter, tab, tab, end, "!", enter, enter, enter, enter},
         entryLines("03-08-1994", " 7 ", "Weekly?", "df -h") + monthly, {"x", "d"},
         "Keep which? h yours from here, d the one on disk, o all yours, Esc not now",
         "Saved 2 entries; merged the changes on disk: entry 1 as you chose.",
         entryLines("03-08-1994", " 7 ", "Weekly?", "df -h") + monthly},
        {"both changed one field, the user's kept", {enter, tab, tab, end, "!", enter, enter, enter, enter},
         entryLines("03-08-1994", " 7 ", "Weekly?", "df -h") + monthly, {"h"},
         "Keep which? h yours from here, d the one on disk, o all yours, Esc not now",
         "Saved 2 entries; merged the changes on disk: entry 1 as you chose.",
         entryLines("03-08-1994", " 7 ", "Weekly!", "df -h") + monthly},
        {"both changed one field, all of the user's written over", {"t", enter, tab, tab, "\x1b[F", "!", f2},
         entryLines("03-08-1994", " 7 ", "Weekly?", "df -h") + monthly, {"o", "y"},
         "Keep which? h yours from here, d the one on disk, o all yours, Esc not now",
         "Saved 2 entries; written over the file as it was on disk.",
         entryLines("03-15-1994", " 7 ", "Weekly!", "df -h") + monthly},
        {"an entry added on disk", {"t"}, weekly + monthly + entryLines("03-02-1994", " 1 ", "Daily", "true"), {}, "",
         "Saved 3 entries; merged the changes on disk: entry 3 from disk.",
         stampedWeekly + monthly + entryLines("03-02-1994", " 1 ", "Daily", "true")},
        {"the file deleted underneath, made anew", {"t"}, "", {"y"},
         "cadencer.cfg was deleted since it was loaded. Save yours as a new cadencer.cfg (y/n)?",
         "Saved 2 entries; made cadencer.cfg anew, as it had been deleted.", stampedWeekly + monthly},
        {"the file deleted underneath, left so", {"t"}, "", {"n"},
         "cadencer.cfg was deleted since it was loaded. Save yours as a new cadencer.cfg (y/n)?",
         "Not saved; your changes are kept.", ""},
        {"the file changed into one Cadencer cannot read", {"t"}, "\"cut short\r\n", {"y"},
         "cadencer.cfg changed on disk into a file Cadencer cannot read. Write yours over it (y/n)?",
         "Saved 2 entries; written over the file as it was on disk.", stampedWeekly + monthly},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory directory;
        writeFile("cadencer.cfg", weekly + monthly);
        EditorRun editor;
        editor.keys(c.edit);
        const std::size_t saving = editor.keys({f2});
        // The first answer if the row has one, and otherwise the closing Esc. That is why the
        // question is compared only where one is expected.
        const std::size_t asked = editor.next();
        editor.keys(c.answers);
        const std::size_t saved = editor.keys({esc});
        // Answers the question on unsaved changes in the row that ends without a save. In the
        // others the Esc before it has already ended the editor.
        editor.keys({"n"});
        // The file is changed after the last edit and before F2 arrives, so the editor has to
        // notice it at the moment of saving.
        editor.when(saving, [&] {
            if (c.onDisk.empty()) ::unlink("cadencer.cfg");
            else writeFile("cadencer.cfg", c.onDisk);
        });
        EXPECT_EQ(editor.run(), 0);
        if (!c.question.empty()) {
            EXPECT_EQ(messageOf(editor.before(asked)), c.question);
        }
        EXPECT_EQ(messageOf(editor.before(saved)), c.said);
        // With an empty expectation the stream must fail to open, which tells a missing file from
        // an empty one.
        EXPECT_EQ(c.file.empty() ? !std::ifstream("cadencer.cfg") : readFile("cadencer.cfg") == c.file, true)
            << readFile("cadencer.cfg");
    }
}

TEST(Editor, AnEntryChangedHereAndOnDiskIsShownBothWays) {
    TempDirectory directory;
    writeFile("cadencer.cfg", weekly + monthly);
    EditorRun editor;
    // Adds "!" to the first text line and goes through the other fields to accept the form.
    editor.keys({enter, tab, tab, "\x1b[F", "!", enter, enter, enter, enter});
    const std::size_t saving = editor.keys({f2});
    const std::size_t asked = editor.keys({esc});
    // The first Esc has put off the save, so the edits are still unsaved: this Esc asks about
    // them, and "n" leaves.
    editor.keys({esc, "n"});
    // The disk gets both a new date and another first text line. The user did not touch the date,
    // so only the text line is in dispute and the date is not shown in the question.
    editor.when(saving, [&] { writeFile("cadencer.cfg", entryLines("03-15-1994", " 7 ", "Weekly?", "df -h") + monthly); });
    EXPECT_EQ(editor.run(), 0);
    const Screen& shown = editor.before(asked);
    EXPECT_EQ(shown.rowText(17), row80("Entry 1 was changed here and on disk:"));
    EXPECT_EQ(shown.rowText(18), row80("  first text line here: Weekly!"));
    EXPECT_EQ(shown.rowText(19), row80("  first text line on disk: Weekly?"));
    EXPECT_EQ(editor.before(asked + 1).rowText(24), row80("Not saved; your changes are kept."));
    // The file is left as the other side wrote it, date included: putting off the choice writes
    // nothing, not even the part that could be merged.
    EXPECT_EQ(readFile("cadencer.cfg"), entryLines("03-15-1994", " 7 ", "Weekly?", "df -h") + monthly);
}

TEST(Editor, AFailedSaveSaysWhyAndKeepsTheEditsAndTheFile) {
    const struct {
        int errnoValue;
        const char* said;
    } cases[] = {
        {ENOSPC, "Not saved: error 61 (disk full); changes kept."},
        {EIO, "Not saved: error 57 (input/output error); changes kept."},
        {EACCES, "Not saved: error 75 (access refused); changes kept."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        TempDirectory directory;
        writeFile("cadencer.cfg", weekly);
        FaultyFileCalls calls;
        // The save fails while the content is being written, before anything could take the place
        // of cadencer.cfg.
        calls.failNamed = "write";
        calls.failErrno = c.errnoValue;
        EditorRun editor;
        editor.keys({"t", f2});
        const std::size_t failed = editor.keys({esc});
        // Still unsaved, so the Esc before it asks, and "n" ends the run.
        editor.keys({"n"});
        EXPECT_EQ(editor.run(calls), 0);
        EXPECT_EQ(editor.before(failed).rowText(24), row80(c.said));
        // The heading must go on saying that there are unsaved changes; dropping the mark after a
        // failure would let the user leave without a question.
        EXPECT_EQ(editor.before(failed).rowText(5), row80("/jobs/cadencer.cfg  (changed, not saved)"));
        EXPECT_EQ(readFile("cadencer.cfg"), weekly);
        // The lock file made for the save stays in the directory. The half-written new file must
        // be gone.
        EXPECT_EQ(directoryEntries("."), (std::vector<std::string>{".cadencer.lock", "cadencer.cfg"}))
            << "no new file left behind";
    }
}

// The read-back after the new file is in place checks the save; when it
// fails, the save is still told as done, with what could not be checked, and
// the next save finds the file as written.
TEST(Editor, AFailedReadBackAfterASaveSaysItSavedAndWhatWasNotChecked) {
    // The read-back's calls (opening the new file to reading its end), as a
    // clean save makes them; a failed close after them loses nothing read.
    std::vector<std::string> readBack;
    std::size_t fromRename = 0;  // how many calls after the rename the first of them comes
    {
        TempDirectory directory;
        writeFile("cadencer.cfg", weekly);
        FaultyFileCalls calls;
        EditorRun editor;
        editor.keys({"t", f2, esc});
        EXPECT_EQ(editor.run(calls), 0);
        // In the list of calls the save's "replace" puts the new file in place. The first opening
        // for reading after it begins the read-back, and the close after that ends it.
        const auto renamed = std::find(calls.calls.begin(), calls.calls.end(), "replace");
        const auto opened = std::find(renamed, calls.calls.end(), "openForReading");
        const auto closed = std::find(opened, calls.calls.end(), "close");
        ASSERT_NE(closed, calls.calls.end());
        readBack.assign(opened, closed);
        fromRename = static_cast<std::size_t>(opened - renamed);
        // One opening and two reads, the second of which meets the end of the file. Fixing the
        // list here also keeps the loops below from passing with nothing to try.
        ASSERT_EQ(readBack, (std::vector<std::string>{"openForReading", "read", "read"}));
    }
    const struct {
        int errnoValue;
        const char* words;
    } failures[] = {{EIO, "input/output error"}, {EACCES, "access refused"}};
    // Each of the three calls fails once with each of the two errors, which makes six runs.
    for (std::size_t site = 0; site < readBack.size(); ++site)
        for (const auto& failure : failures) {
            SCOPED_TRACE(readBack[site] + " " + std::to_string(site) + " of the read-back, " + failure.words);
            TempDirectory directory;
            writeFile("cadencer.cfg", weekly + monthly);
            FaultyFileCalls calls;
            calls.failErrno = failure.errnoValue;
            // 0 means that the new file has not been put in place yet.
            std::size_t renamedAt = 0;
            calls.beforeCall = [&](const std::string& name) {
                // Only the first "replace" is noted. The list of calls keeps growing, so the sum
                // below is met once, in the first save, and the second save runs without a
                // failure.
                if (name == "replace" && renamedAt == 0) renamedAt = calls.calls.size();
                // With the distance found in the clean run this picks the call at the given place
                // in the read-back. failCall gets the index of the newest call in the list, its
                // length less one.
                if (renamedAt != 0 && calls.calls.size() == renamedAt + fromRename + site)
                    calls.failCall = static_cast<int>(calls.calls.size()) - 1;
            };
            EditorRun editor;
            editor.keys({"t", f2});
            // The first key after the failed read-back; the stamp on the second entry then gives
            // the next save something to write.
            const std::size_t saved = editor.keys({down, "t", f2});
            const std::size_t again = editor.keys({esc});
            EXPECT_EQ(editor.run(calls), 0);
            const Screen& shown = editor.before(saved);
            // No mark for unsaved changes: the new file is in place, so the edits count as saved
            // although the check could not be made.
            EXPECT_EQ(shown.rowText(5), row80("/jobs/cadencer.cfg"));
            const std::string said = messageOf(shown);
            EXPECT_TRUE(said.starts_with("Saved 2 entries to cadencer.cfg. Reading it back to check it failed: error "))
                << said;
            EXPECT_NE(said.find(std::string("(") + failure.words + ")."), std::string::npos) << said;
            // The next save writes over the file as it was written, without a merge.
            EXPECT_EQ(editor.before(again).rowText(24), row80("Saved 2 entries to cadencer.cfg."));
            // Both stamps are there, the one from the save that could not be checked and the one
            // from the save after it.
            EXPECT_EQ(readFile("cadencer.cfg"),
                      entryLines("03-15-1994", " 7 ", "Weekly", "df -h") + entryLines("03-15-1994", " 30 ", "Monthly", "du -s"));
        }
}

// The new content is in place, but the rename may not survive a crash:
// the save is no failure, and the message line says what may be lost.
TEST(Editor, ADirectoryThatCannotBeFlushedAfterTheSaveIsSaid) {
    TempDirectory directory;
    writeFile("cadencer.cfg", weekly);
    FaultyFileCalls calls;
    calls.failDirectoryFlushes(EIO);
    EditorRun editor;
    editor.keys({"t", f2});
    // A single Esc ends the run, which shows that the editor counts the changes as saved.
    const std::size_t saved = editor.keys({esc});
    EXPECT_EQ(editor.run(calls), 0);
    EXPECT_EQ(editor.before(saved).rowText(24),
              row80("Saved 1 entry, but the directory could not be flushed: a crash may undo it."));
    EXPECT_EQ(readFile("cadencer.cfg"), entryLines("03-15-1994", " 7 ", "Weekly", "df -h"));
}

TEST(Editor, SavingKeepsALinkedChecklistsLinkAndPermissions) {
    TempDirectory directory;
    // The content lives in a file of another name, and cadencer.cfg is a symbolic link to it. A
    // new file put in place under the link's own name would replace the link and leave real.cfg
    // with the old content.
    writeFile("real.cfg", weekly);
    ::chmod("real.cfg", 0640);
    ASSERT_EQ(::symlink("real.cfg", "cadencer.cfg"), 0);
    EditorRun editor;
    editor.keys({"t", f2, esc});
    EXPECT_EQ(editor.run(), 0);
    struct stat link {};
    // lstat looks at the link itself, where stat would follow it and report the target.
    ASSERT_EQ(::lstat("cadencer.cfg", &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    struct stat target {};
    ASSERT_EQ(::stat("real.cfg", &target), 0);
    // The mask keeps the permission bits and drops the file type. The mode 0640 was set on the old
    // file, so a newly written one has to take it over.
    EXPECT_EQ(target.st_mode & 07777, 0640u);
    EXPECT_EQ(readFile("real.cfg"), entryLines("03-15-1994", " 7 ", "Weekly", "df -h"));
}

TEST(Editor, AFileCadencerCannotReadOpensWithWhatWasFoundAndIsSavedInItsForm) {
    TempDirectory directory;
    std::string lineFeeds = weekly + monthly + "\r\n";
    // Takes the CR out of every CR LF and leaves the LF. The twelve lines of the two entries and
    // the blank one behind them make thirteen, which gives "this line and 12 more".
    for (auto at = lineFeeds.find("\r\n"); at != std::string::npos; at = lineFeeds.find("\r\n", at)) lineFeeds.erase(at, 1);
    writeFile("cadencer.cfg", lineFeeds);
    EditorRun editor;
    // F2 is key 0, so before(saving) is the opening screen. The next one holds the question and
    // the one after that the result of "y".
    const std::size_t saving = editor.keys({f2, "y"});
    editor.keys({esc});
    EXPECT_EQ(editor.run(), 0);
    const Screen& opened = editor.before(saving);
    EXPECT_EQ(opened.rowText(7), listed("  1  03-08-1994         7  due now     Weekly", "today"));
    EXPECT_EQ(opened.rowText(17), row80("Found when loading (saving writes the form Cadencer reads):"));
    EXPECT_EQ(opened.rowText(18),
              row80("line 1: this line and 12 more end in LF alone, not CR LF: Cadencer reads on past"));
    EXPECT_EQ(opened.rowText(19), row80("  it into the next line"));
    EXPECT_EQ(opened.rowText(20), row80("line 13: a blank line at the end"));
    EXPECT_EQ(editor.before(saving + 1).rowText(24),
              row80("Cadencer cannot read the file; save what listedit made of it (y/n)?"));
    EXPECT_EQ(editor.before(saving + 2).rowText(18), row80("")) << "saved: nothing is wrong any more";
    // The saved file has CR LF again and has lost the blank line, so it is exactly the two entries
    // it was made from.
    EXPECT_EQ(readFile("cadencer.cfg"), weekly + monthly);
    EXPECT_EQ(cadencerEntries().size(), 2u);
}

// A text after the interval on its line shifts every field after it, and a
// save would make that loss permanent, as a run of Cadencer would: F2 asks
// first, and n leaves the file as it is. Once saved, the question is not
// asked again.
// Leaving a file that listedit could only read in a recovered form offers
// the save that makes it one Cadencer reads.
TEST(Editor, LeavingAFileCadencerCannotReadOffersToSaveItInItsForm) {
    // The same entry with LF line ends, so listedit can recover it while Cadencer cannot read it.
    std::string lineFeeds = weekly;
    for (auto at = lineFeeds.find("\r\n"); at != std::string::npos; at = lineFeeds.find("\r\n", at)) lineFeeds.erase(at, 1);
    const struct {
        const char* name;
        std::vector<std::string> answers;
        std::string file;
    } cases[] = {
        {"y saves it in Cadencer's form", {"y"}, weekly},
        {"n leaves it as it is", {"n"}, lineFeeds},
        {"Esc stays, then n", {esc, esc, "n"}, lineFeeds},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory directory;
        writeFile("cadencer.cfg", lineFeeds);
        EditorRun editor;
        // Nothing was edited, yet Esc asks, because the file itself is not in Cadencer's form.
        editor.keys({esc});
        const std::size_t asked = editor.keys(c.answers);
        EXPECT_EQ(editor.run(), 0);
        EXPECT_EQ(messageOf(editor.before(asked)),
                  "Cadencer cannot read cadencer.cfg as it is. Save it in the form Cadencer reads? y saves and leaves, "
                  "n leaves it as it is, Esc stays");
        EXPECT_EQ(readFile("cadencer.cfg"), c.file);
    }
}

TEST(Editor, SavingAFileWithWarningsAsksFirst) {
    TempDirectory directory;
    // After the 7 the line goes on with " days", which is read as the next field. Every text moves
    // back by one, so the six fields are used up before the real command is reached.
    const std::string shifted = "03-08-1994\r\n7 days\r\n\"Disk\"\r\n\"\"\r\n\"\"\r\n\"df -h > df.txt\"\r\n";
    writeFile("cadencer.cfg", shifted);
    EditorRun editor;
    const std::size_t refused = editor.keys({f2, "n"});
    // F2 asks again after the refusal, "y" saves, and the last F2 has to save without a question.
    const std::size_t saved = editor.keys({f2, "y", f2});
    editor.keys({esc});
    EXPECT_EQ(editor.run(), 0);
    EXPECT_EQ(editor.before(refused + 1).rowText(24),
              row80("Saving keeps what Cadencer reads, warnings and all. Save (y/n)?"));
    EXPECT_EQ(editor.before(saved).rowText(24), row80("Not saved; your changes are kept."));
    EXPECT_EQ(editor.before(saved + 2).rowText(24), row80("Saved 1 entry to cadencer.cfg."));
    EXPECT_EQ(editor.before(saved + 3).rowText(24), row80("Saved 1 entry to cadencer.cfg.")) << "asked once";
    // The command is no longer in the file: this is the loss the question warns of.
    EXPECT_EQ(readFile("cadencer.cfg").find("df -h > df.txt"), std::string::npos);
}

TEST(Editor, AFileThatMakesNoSenseIsLeftAsItIsWithTheReason) {
    TempDirectory directory;
    const std::string broken = weekly.substr(0, weekly.find("\"")) + monthly;  // entry 1 lost its texts
    writeFile("cadencer.cfg", broken);
    EditorRun editor;
    // One key is enough to end: there is no list to work in, just a message to read, and the
    // status is 1.
    editor.keys({"x"});
    EXPECT_EQ(editor.run(), 1);
    // Unlike a normal end, this one leaves the message on the screen, with the cursor on the free
    // last row below it.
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

namespace cadencer {
namespace {

// Writes a record with the same function that makes the log's text, so the tests follow its form.
// The month, the time, the 1.5 seconds and the first line "Weekly" are fixed, also for entry 2, as
// results are matched by number and command.
std::string logRecordOf(int entry, const std::string& command, CommandEnd end, int day, std::vector<std::string> rows) {
    JobRecord record;
    record.started = WallClock{1994, 3, day, 8, 0, 20, 0};
    record.entryNumber = entry;
    record.firstLine = "Weekly";
    record.commandLine = command;
    record.end = end;
    record.seconds = 1.5;
    record.outputRows = std::move(rows);
    return jobRecordText(record);
}

// Each entry's last result beside its last run, matched by number and
// command; L shows the entry's records newest first and scrolls them.
TEST(Editor, TheListShowsEachEntrysLastResultAndLOpensItsRecords) {
    TempDirectory directory;
    writeFile("cadencer.cfg", weekly + monthly);
    std::vector<std::string> rows;
    for (int row = 1; row <= 20; ++row) rows.push_back("row " + std::to_string(row));
    // The log holds four pieces, oldest first. The second ran a command that entry 2 no longer
    // has, and the last lacks the blank line that ends a record. So exit 1 is the last result of
    // entry 1, and entry 2 has none.
    writeFile("cadencer.log", logRecordOf(1, "df -h", {CommandEnd::Way::Exited, 0}, 1, {"fine"}) +
                                  logRecordOf(2, "du -sh /old", {CommandEnd::Way::Killed, 9}, 1, {}) +
                                  logRecordOf(1, "df -h", {CommandEnd::Way::Exited, 1}, 8, rows) +
                                  "1994-03-15 08:00:20  entry 1  exit 0  0.1 s  Weekly\n  $ df -h\n");  // cut short
    EditorRun editor;
    // Key 0, so before(opened) is the list and the next screen is the view of the log. The
    // selection is on entry 1, whose records it shows.
    const std::size_t opened = editor.keys({"L"});
    const std::size_t scrolled = editor.keys({down});
    const std::size_t back = editor.keys({esc});
    editor.keys({esc});
    EXPECT_EQ(editor.run(), 0);

    const Screen& list = editor.before(opened);
    EXPECT_EQ(list.rowText(6), row80("No.  Last run   Result     Interval  Next due    First text line"));
    EXPECT_EQ(list.rowText(7), "  1  03-08-1994 exit 1            7  due now     Weekly                    today");
    EXPECT_EQ(list.rowText(8), "  2  03-01-1994                  30  03-31-1994  Monthly              in 16 days")
        << "another command";

    const Screen& view = editor.before(scrolled);
    EXPECT_EQ(view.rowText(5), row80("cadencer.log, entry 1: Weekly"));
    EXPECT_EQ(view.rowText(6), row80("1994-03-08 08:00:20  entry 1  exit 1  1.5 s  Weekly"));
    EXPECT_EQ(view.rowText(7), row80("  $ df -h"));
    EXPECT_EQ(view.rowText(8), row80("  | row 1"));
    // The newer record has a heading, a command and 20 rows, 22 lines, and the older one 3; with a
    // blank line after each that makes 27. Rows 6 to 23 show 18 of them at a time.
    EXPECT_EQ(view.rowText(24), row80("Lines 1 to 18 of 27, newest first"));
    EXPECT_EQ(editor.before(back).rowText(6), row80("  $ df -h")) << "one line down";
    EXPECT_EQ(editor.before(back).rowText(24), row80("Lines 2 to 19 of 27, newest first"));
    EXPECT_EQ(editor.before(back + 1).rowText(7), list.rowText(7)) << "Esc goes back to the list";
}

// A run that stamped the file on disk logged its result too: after the
// merge the list shows it, as --list does.
TEST(Editor, AfterAMergeTheListShowsTheResultsLoggedMeanwhile) {
    TempDirectory directory;
    writeFile("cadencer.cfg", weekly + monthly);
    EditorRun editor;
    const std::size_t saving = editor.keys({down, "t", f2});
    const std::size_t saved = editor.keys({esc});
    // The hook waits for F2, the third key. There was no log when the editor started, so the
    // result can reach the list only if the log is read again with the merge.
    editor.when(saving + 2, [&] {
        writeFile("cadencer.cfg", entryLines("03-15-1994", " 7 ", "Weekly", "df -h") + monthly);
        // The record is dated 03-01 while the new last run is 03-15: the result is matched by
        // number and command, not by date.
        writeFile("cadencer.log", logRecordOf(1, "df -h", {CommandEnd::Way::Exited, 3}, 1, {}));
    });
    EXPECT_EQ(editor.run(), 0);
    const Screen& list = editor.before(saved);
    EXPECT_EQ(messageOf(list), "Saved 2 entries; merged the changes on disk: entry 1 from disk.");
    EXPECT_EQ(list.rowText(6), row80("No.  Last run   Result     Interval  Next due    First text line"));
    EXPECT_EQ(list.rowText(7), listed("  1  03-15-1994 exit 3            7  03-22-1994  Weekly", "in 7 days"));
}

TEST(Editor, NothingIsLostWithoutAQuestionAndEveryKeyDoesWhatItSays) {
    const std::string stamped = entryLines("03-15-1994", " 7 ", "Weekly", "df -h");
    // The terminal wraps pasted text in these two sequences. Between them a TAB is part of the
    // text; typed by hand it would move to the next field.
    const std::string pasteStart = "\x1b[200~";
    const std::string pasteEnd = "\x1b[201~";
    // Each row starts from the one weekly entry and lists its keys from the list screen up to the
    // end of the run, so the unsaved state and its question are part of the script. F2 appears
    // twice where the first accepts the form and the second saves.
    const struct {
        const char* name;
        std::vector<std::string> keys;
        std::size_t asked;        // the key while which row 24 holds `question`
        std::string question;
        int status;
        std::string file;
    } cases[] = {
        {"Esc on a changed form asks, n goes on editing, y drops", {enter, tab, tab, "x", esc, "k", esc, "y", esc}, 5,
         "Drop your changes to this entry? y drops them, any other key goes on editing", 0, weekly},
        {"Esc on an unchanged form asks nothing", {enter, esc, esc}, 2, "", 0, weekly},
        {"Ctrl+C in the list asks about unsaved changes", {"t", ctrlC, "n"}, 2,
         "Save the changes? y saves and leaves, n leaves without saving, Esc stays", 0, weekly},
        {"Ctrl+C in the list, answered y, saves", {"t", ctrlC, "y"}, 2,
         "Save the changes? y saves and leaves, n leaves without saving, Esc stays", 0, stamped},
        {"Ctrl+C in a changed form asks twice", {"t", enter, tab, tab, "x", ctrlC, "y", "n"}, 6,
         "Drop your changes to this entry? y drops them, any other key goes on editing", 0, weekly},
        {"Ctrl+C with nothing changed leaves at once", {ctrlC}, 0, "", 0, weekly},
        {"Ctrl+S saves as F2 does", {"t", ctrlS, esc}, 2, "Saved 1 entry to cadencer.cfg.", 0, stamped},
        {"a refusal stays until a key is taken", {enter, "x", "\x1b[24~", esc, "y", esc}, 2,
         "The date is mm-dd-yyyy: digits and hyphens only", 0, weekly},
        {"a refusal stays while typing goes on", {enter, tab, tab, ",", "\"", "c", "d", esc, "y", esc}, 6,
         "A text holding a double quote cannot hold a comma: it would not read back whole", 0, weekly},
        {"and goes at the next key that is not typed", {enter, tab, tab, ",", "\"", "c", "\x1b[D", esc, "y", esc}, 7, "",
         0, weekly},
        {"a pasted TAB is a blank in a text", {enter, tab, tab, pasteStart, "a", tab, "b", pasteEnd, f2, f2, esc}, 9,
         "", 0, entryLines("03-08-1994", " 7 ", "Weeklya b", "df -h")},
        {"u undoes the stamp", {"t", "u", f2, esc}, 0, "", 0, weekly},
        {"u undoes an accepted form and a delete", {enter, tab, tab, "x", f2, deleteKey, "y", "u", "u", f2, esc}, 0, "", 0,
         weekly},
        {"u has nothing to undo after a save", {"t", f2, "u", esc}, 3, "Nothing to undo since the last save.", 0,
         entryLines("03-15-1994", " 7 ", "Weekly", "df -h")},
        {"N makes the entry due at the next start", {"N"}, 1,
         "Set the last run of entry 1 to 01-01-0000: it is due at the next start.", 0, weekly},
        {"N in the form, saved", {enter, "n", f2, f2, esc}, 0, "", 0, entryLines("01-01-0000", " 7 ", "Weekly", "df -h")},
        {"Ctrl+U clears a field", {enter, tab, tab, ctrlU, "N", "e", "w", f2, f2, esc}, 0, "", 0,
         entryLines("03-08-1994", " 7 ", "New", "df -h")},
        {"/ and . in a date are hyphens",
         {enter, backspace, backspace, backspace, backspace, backspace, backspace, backspace, backspace, backspace,
          backspace, "0", "3", "/", "1", "0", ".", "1", "9", "9", "4", f2, f2, esc},
         0, "", 0, entryLines("03-10-1994", " 7 ", "Weekly", "df -h")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory directory;
        writeFile("cadencer.cfg", weekly);
        EditorRun editor;
        editor.keys(c.keys);
        // This row's keys end at the message it checks. The stamp is still unsaved then, so the
        // run needs an Esc and an "n" to come to an end.
        if (std::string(c.name).starts_with("N makes")) editor.keys({esc, "n"});
        EXPECT_EQ(editor.run(), c.status);
        // An empty question means that row 24 is not looked at, except in the row whose name
        // begins with "and goes", where the blank row is the point. The names take part in the
        // logic here, so renaming a row can switch its check off.
        if (!c.question.empty() || std::string(c.name).starts_with("and goes")) {
            EXPECT_EQ(editor.before(c.asked).rowText(24), row80(c.question));
        }
        EXPECT_EQ(readFile("cadencer.cfg"), c.file);
    }
}

TEST(Editor, TheFormSaysWhatTheEntryGetsAndWhenItRuns) {
    TempDirectory directory;
    writeFile("cadencer.cfg", weekly);
    EditorRun editor;
    // Every step below is checked on the screen that followed its last key, hence the index plus
    // the number of keys in that step.
    const std::size_t opened = editor.keys({enter});
    const std::size_t nextStart = editor.keys({"n"});
    // One Backspace turns 01-01-0000 into a date with a three-digit year, which is no date yet;
    // the next step takes off the other three digits and types 2099.
    const std::size_t bad = editor.keys({backspace});
    const std::size_t future = editor.keys({backspace, backspace, backspace, "2", "0", "9", "9"});
    const std::size_t zero = editor.keys({tab, backspace, "0"});
    editor.keys({esc, "y", esc});
    EXPECT_EQ(editor.run(), 0);
    EXPECT_EQ(editor.before(opened + 1).rowText(9), row80("Next due:          due now (today)"));
    EXPECT_EQ(editor.before(opened + 1).rowText(10), row80("The entry gets last run 03-08-1994: it first runs at the next start"));
    EXPECT_EQ(editor.before(nextStart + 1).rowText(7).substr(0, 30), "Last run:          01-01-0000 ");
    EXPECT_EQ(editor.before(nextStart + 1).rowText(9), row80("Next due:          due now (next start)"));
    EXPECT_EQ(editor.before(nextStart + 1).rowText(10), row80("The entry gets 01-01-0000: it first runs at the next start"));
    EXPECT_EQ(editor.before(bad + 1).rowText(9), row80("Next due:          none: the last run is not a date yet"));
    // The hint beside the interval takes columns 37 to 80. It is worked out from the last run, so
    // it goes blank while that is no date.
    EXPECT_EQ(editor.before(bad + 1).rowText(8).substr(36), std::string(44, ' ')) << "no hint beside an invalid date";
    EXPECT_EQ(editor.before(future + 7).rowText(24),
              row80("The last run 01-01-2099 lies in the future: Cadencer waits for it"));
    // Seven days after 01-01-2099. With the interval 0 below, the due date is the last run itself,
    // 38278 days away and not 38285.
    EXPECT_EQ(editor.before(future + 7).rowText(9), row80("Next due:          01-08-2099 (in 38285 days)"));
    EXPECT_EQ(editor.before(zero + 3).rowText(8), row80("Interval in days:  0                due at every start from 01-01-2099 on"));
    EXPECT_EQ(editor.before(zero + 3).rowText(9), row80("Next due:          01-01-2099 (in 38278 days)"));
}

}  // namespace
}  // namespace cadencer
