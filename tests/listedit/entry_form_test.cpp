#include "listedit/entry_form.h"

#include <gtest/gtest.h>

#include <map>

#include "console/console.h"
#include "launcher/due_entry_screen.h"
#include "launcher/launcher_values.h"
#include "support/encodings.h"
#include "support/screen_text.h"
#include "support/sim_host.h"
#include "support/terminal_keys.h"

namespace cadencer {
namespace {

using namespace testing;
using namespace std::chrono_literals;

using namespace testing::keys;

const std::string e = "\xc3\xa9";                     // é
const std::string wide = "\xe6\x97\xa5";              // 日
const std::string japanese = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e";  // 日本語

constexpr Instant step = 10ms;

// The form of one entry on the simulated host, its keys one every 10 ms,
// with the screen kept as it stood while each key was awaited.
class FormRun {
public:
    FormRun() {
        host.onPresent = [this](const Screen& screen, Instant now) { screens_[now] = screen; };
    }
    // Keys in order, each one key event; returns the index of the first.
    std::size_t keys(const std::vector<std::string>& sequence) {
        const std::size_t first = count_;
        for (const std::string& bytes : sequence) {
            KeyEvent event;
            event.bytes = bytes;
            host.keyAt(static_cast<long>(++count_) * step, event);
        }
        return first;
    }
    std::optional<ChecklistEntry> run(const std::string& firstLine) {
        ChecklistEntry entry;
        entry.lastRun = "03-08-1994";
        entry.intervalDays = 7;
        entry.screenLines[0] = fixedText(firstLine, lineWidth, host.encoding.characterSet());
        Console console(host, systemFileCalls());
        return editEntry(console, entry, "Entry 1", dayNumberOf("03-15-1994")).entry;
    }
    const Screen& before(std::size_t index) const { return screens_.at(static_cast<long>(index) * step); }

    SimHost host;

private:
    std::map<Instant, Screen> screens_;
    std::size_t count_ = 0;
};

// The first text line's field (row 12), its label with the count (row 11)
// and the cursor's column, while key `index` was awaited.
struct FieldState {
    std::string text;
    std::string count;
    int cursorColumn;
};

FieldState fieldBefore(const FormRun& form, std::size_t index) {
    const Screen& screen = form.before(index);
    std::string label = screen.rowText(11);
    return {screen.rowText(12), label.substr(label.find_last_of(' ') + 1), screen.cursorColumn()};
}

TEST(EntryForm, TypesMovesOverAndDeletesWholeCharacters) {
    FormRun form;
    form.keys({tab, tab});  // to the first text line, the cursor after "Caf"
    const std::size_t typed = form.keys({e, " ", wide, "\xe6\x9c\xac", "\xe8\xaa\x9e"});
    const std::size_t moved = form.keys({left, left, left, left});
    const std::size_t deleted = form.keys({backspace});
    const std::size_t after = form.keys({home, deleteKey});
    form.keys({f2});
    const std::optional<ChecklistEntry> accepted = form.run("Caf");

    const struct {
        std::size_t key;
        std::string text;
        std::string count;
        int cursorColumn;
    } states[] = {
        {typed, "Caf", "3/80", 4},
        {typed + 1, "Caf" + e, "4/80", 5},
        {moved, "Caf" + e + " " + japanese, "11/80", 12},      // the wide characters take two cells each
        {moved + 3, "Caf" + e + " " + japanese, "11/80", 6},   // back over 語, 本 and 日, two cells each
        {deleted, "Caf" + e + " " + japanese, "11/80", 5},     // behind é
        {after, "Caf " + japanese, "10/80", 4},                // é went whole
        {after + 1, "Caf " + japanese, "10/80", 1},
        {after + 2, "af " + japanese, "9/80", 1},
    };
    for (const auto& state : states) {
        SCOPED_TRACE(state.key);
        const FieldState shown = fieldBefore(form, state.key);
        EXPECT_EQ(shown.text, row80(state.text));
        EXPECT_EQ(shown.count, state.count);
        EXPECT_EQ(shown.cursorColumn, state.cursorColumn);
    }
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->screenLines[0], "af " + japanese + std::string(80 - 9, ' '));
}

TEST(EntryForm, TheCursorStandsAfterTheCellsNotTheBytes) {
    FormRun form;
    form.keys({tab, tab, home});
    const std::size_t atEnd = form.keys({end});
    form.keys({"\x1b"});
    form.run("Caf" + e + " r" + e + "sum" + e + " " + japanese + " check");  // Café résumé 日本語 check
    const FieldState shown = fieldBefore(form, atEnd + 1);
    EXPECT_EQ(shown.cursorColumn, 25);
    EXPECT_EQ(shown.count, "24/80");
}

TEST(EntryForm, ATextTakesAtMostEightyColumns) {
    FormRun form;
    form.keys({tab, tab});
    const std::size_t refused = form.keys({wide});
    const std::size_t taken = form.keys({e});
    form.keys({f2});
    const std::optional<ChecklistEntry> accepted = form.run(std::string(79, 'x'));
    EXPECT_EQ(form.before(refused + 1).rowText(24), row80("A text takes at most 80 columns"));
    EXPECT_EQ(fieldBefore(form, taken + 1).count, "80/80");
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->screenLines[0], std::string(79, 'x') + e) << "80 columns in 81 bytes, nothing padded or cut";
}

TEST(EntryForm, OnAnEightBitTerminalAByteIsACharacter) {
    FormRun form;
    form.host.encoding = latin1Encoding();
    form.keys({tab, tab});
    const std::size_t typed = form.keys({"\xe9"});  // é as ISO 8859-1 sends it
    const std::size_t deleted = form.keys({backspace, backspace});
    form.keys({f2});
    const std::optional<ChecklistEntry> accepted = form.run("caf" + e);
    EXPECT_EQ(fieldBefore(form, typed).count, "5/80") << "the two bytes of a UTF-8 é are two characters here";
    EXPECT_EQ(fieldBefore(form, typed + 1).count, "6/80");
    EXPECT_EQ(fieldBefore(form, deleted + 2).text, row80("caf\xc3\x83"));  // "cafÃ", as the terminal shows it
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->screenLines[0], "caf\xc3" + std::string(76, ' '));
}

// Bytes that are not UTF-8 (Latin-1 é, a box of code page 437) show as
// their code page 437 glyphs in the form as on Cadencer's notice.
TEST(EntryForm, ATextThatIsNotUtf8ShowsAsOnTheNotice) {
    const std::string text = "caf\xe9 \xc9\xcd\xbb";
    FormRun form;
    form.keys({"\x1b"});
    form.run(text);
    SimHost host;
    Console console(host, systemFileCalls());
    ChecklistEntry entry;
    entry.screenLines[0] = fixedText(text, lineWidth);
    LauncherValues values;
    showDueEntry(console, entry, values);
    const std::string shown = row80("caf\xce\x98 \xe2\x95\x94\xe2\x95\x90\xe2\x95\x97");  // cafΘ ╔═╗
    EXPECT_EQ(host.shown().rowText(15), shown);
    EXPECT_EQ(form.before(0).rowText(12), shown);
}

}  // namespace
}  // namespace cadencer
