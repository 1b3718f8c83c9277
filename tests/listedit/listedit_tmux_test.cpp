// listedit in tmux while a run of Cadencer stamps the checklist beside it:
// the edit, the run, F2, the merge message, and a file that holds both; and
// listedit in a window made too small for it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "support/checklist_text.h"
#include "support/shell_quoted.h"
#include "support/faked_clock.h"
#include "support/pty_program.h"
#include "support/temp_directory.h"

namespace cadencer {
namespace {

using namespace testing;
using namespace std::chrono_literals;

// A tmux server of the test's own, on a socket in its directory.
class Tmux {
public:
    // The path is set between single quotes in every command line built below, so the directory's
    // name must not hold a single quote.
    explicit Tmux(std::string directory) : socket_(std::move(directory) + "/tmux.sock") {}
    // Ends the panes too, which would otherwise sleep on for up to ten minutes. Both tests declare
    // the server after the directory, so it is gone before the directory that holds its socket.
    ~Tmux() { run("kill-server"); }
    Tmux(const Tmux&) = delete;
    Tmux& operator=(const Tmux&) = delete;

    // The arguments reach the shell as they stand, so the caller quotes what needs it. Output is
    // dropped, and a failure shows only as false.
    bool run(const std::string& arguments) const {
        return std::system(("tmux -S '" + socket_ + "' " + arguments + " >/dev/null 2>&1").c_str()) == 0;
    }
    // Gives what the window shows now, or an empty text when tmux cannot be asked, which waitFor
    // takes as not there yet.
    std::string pane(const std::string& window) const {
        std::string text;
        if (FILE* pipe = ::popen(("tmux -S '" + socket_ + "' capture-pane -p -t " + window + " 2>/dev/null").c_str(), "r")) {
            char buffer[4096];
            for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, got);
            ::pclose(pipe);
        }
        return text;
    }
    // Waits until the window shows the text; what a person would wait for.
    bool waitFor(const std::string& window, const std::string& text, std::chrono::seconds timeout) const {
        // The pane is read before the clock is looked at, so the text is sought at least once even
        // with no time left.
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (pane(window).find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(50ms);
        }
        return true;
    }

private:
    std::string socket_;
};

// The clock starts at 08:00 and runs ten times as fast: the 16 hours to midnight take 96 real
// minutes, so the day stays 03-15-1994 throughout a test.
std::string onFakeClock(const std::string& program) {
    return fasterClockCommand("@1994-03-15 08:00:00 x10") + " " + shellQuoted(program);
}

TEST(ListeditInTmux, EditsMadeWhileCadencerStampsAreMergedOnSave) {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    TempDirectory directory;
    // On 03-15 entry 1 is due, 7 days after 03-08, and entry 2 is not, 30 days after 03-14 being
    // 04-13. The run therefore changes the first entry alone.
    writeFile("cadencer.cfg", entryLines("03-08-1994", " 7 ", "Weekly", "echo ran > ran.txt") +
                                  entryLines("03-14-1994", " 30 ", "Monthly", "true"));
    const std::string cadencer = cadencerBinary();
    const std::string listedit = listeditBinary();
    Tmux tmux(directory.path());
    // Without the status line all 25 rows belong to the pane.
    writeFile("tmux.conf", "set -g status off\n");
    // The command is quoted twice, once for the shell that starts tmux and once for the one tmux
    // starts. The echo marks the end of listedit, and the sleep keeps the pane open so that the
    // mark can still be read.
    ASSERT_TRUE(tmux.run("-f '" + directory.path() + "/tmux.conf' new-session -d -x 80 -y 25 -s edit " +
                         shellQuoted("cd " + shellQuoted(directory.path()) + " && " + onFakeClock(listedit) +
                                     "; echo listedit-ended; exec sleep 600")));
    ASSERT_TRUE(tmux.waitFor("edit", "  2  03-14-1994", 10s)) << tmux.pane("edit");
    tmux.run("send-keys -t edit Down Enter");
    ASSERT_TRUE(tmux.waitFor("edit", "Editing entry 2 of 2", 10s)) << tmux.pane("edit");
    // Five Tabs lead to the command, and End puts the cursor behind its "true".
    tmux.run("send-keys -t edit Tab Tab Tab Tab Tab End");
    // With -l tmux types the text letter by letter and looks up no key names in it.
    tmux.run("send-keys -t edit -l '; echo monthly'");
    tmux.run("send-keys -t edit Enter");
    ASSERT_TRUE(tmux.waitFor("edit", "(changed, not saved)", 10s)) << tmux.pane("edit");

    // With -d the new window is not made the current one, so "-t edit" goes on meaning the window
    // of listedit.
    ASSERT_TRUE(tmux.run("new-window -d -t edit:1 " + shellQuoted("cd " + shellQuoted(directory.path()) + " && " +
                                                                 onFakeClock(cadencer) + "; echo cadencer-ended; exec sleep 600")));
    // The run must be over before F2, or the save might find the file not yet stamped and have
    // nothing to merge.
    ASSERT_TRUE(tmux.waitFor("edit:1", "cadencer-ended", 60s)) << tmux.pane("edit:1");
    EXPECT_EQ(readFile("ran.txt"), "ran\n");

    tmux.run("send-keys -t edit F2");
    ASSERT_TRUE(tmux.waitFor("edit", "Saved 2 entries; merged the changes on disk: entry 1 from disk.", 10s))
        << tmux.pane("edit");
    tmux.run("send-keys -t edit Escape");
    ASSERT_TRUE(tmux.waitFor("edit", "listedit-ended", 10s)) << tmux.pane("edit");
    // Entry 1 has the date from the run and entry 2 the command from the edit.
    EXPECT_EQ(readFile("cadencer.cfg"), entryLines("03-15-1994", " 7 ", "Weekly", "echo ran > ran.txt") +
                                            entryLines("03-14-1994", " 30 ", "Monthly", "true; echo monthly"));
}

// Hidden by a small window, listedit takes none of the keys typed, and Esc
// leads to the question it asks before leaving with unsaved changes, shown
// once the window has room again.
TEST(ListeditInTmux, EscInASmallWindowAsksBeforeUnsavedChangesAreDropped) {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    TempDirectory directory;
    writeFile("cadencer.cfg", entryLines("03-08-1994", " 7 ", "Weekly", "true") +
                                  entryLines("03-14-1994", " 30 ", "Monthly", "true"));
    Tmux tmux(directory.path());
    writeFile("tmux.conf", "set -g status off\n");
    ASSERT_TRUE(tmux.run("-f '" + directory.path() + "/tmux.conf' new-session -d -x 80 -y 25 -s edit " +
                         shellQuoted("cd " + shellQuoted(directory.path()) + " && " + onFakeClock(listeditBinary()) +
                                     "; echo listedit-ended; exec sleep 600")));
    ASSERT_TRUE(tmux.waitFor("edit", "  2  03-14-1994", 10s)) << tmux.pane("edit");
    // Entry 1 is stamped, then the window is made too small.
    tmux.run("send-keys -t edit T");
    // T must have taken effect before the window shrinks, since keys typed in the small window are
    // dropped.
    ASSERT_TRUE(tmux.waitFor("edit", "(changed, not saved)", 10s)) << tmux.pane("edit");
    ASSERT_TRUE(tmux.run("resize-window -t edit -x 60 -y 20"));
    ASSERT_TRUE(tmux.waitFor("edit", "listedit needs a terminal of 80x24; this one is 60x20:", 10s)) << tmux.pane("edit");
    ASSERT_TRUE(tmux.waitFor("edit", "enlarge the window or press Esc", 10s)) << tmux.pane("edit");
    // Keys typed while nothing is in view are not applied.
    tmux.run("send-keys -t edit Down T Delete y");
    tmux.run("send-keys -t edit Escape");
    // The line end matters: the earlier message went on with "or press Esc", so this matches only
    // once Esc has been taken.
    ASSERT_TRUE(tmux.waitFor("edit", "enlarge the window\n", 10s)) << tmux.pane("edit");
    ASSERT_TRUE(tmux.run("resize-window -t edit -x 80 -y 25"));
    ASSERT_TRUE(tmux.waitFor("edit", "Save the changes? y saves and leaves, n leaves without saving, Esc stays", 10s))
        << tmux.pane("edit");
    // Esc has left the program running, with its question open.
    EXPECT_EQ(tmux.pane("edit").find("listedit-ended"), std::string::npos);
    tmux.run("send-keys -t edit y");
    ASSERT_TRUE(tmux.waitFor("edit", "listedit-ended", 10s)) << tmux.pane("edit");
    // Entry 1 has the date from T. Entry 2 is still there with its old date, so the Down, T and
    // Delete typed out of view did nothing.
    EXPECT_EQ(readFile("cadencer.cfg"), entryLines("03-15-1994", " 7 ", "Weekly", "true") +
                                            entryLines("03-14-1994", " 30 ", "Monthly", "true"));
}

}  // namespace
}  // namespace cadencer
