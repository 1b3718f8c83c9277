// The built program inside real terminals, tmux and GNU screen, which read
// its output with their own parsers: a misreading shared by the program's
// emulator and the test's own terminal (both libvterm) cannot hide here.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "runlog/run_record.h"
#include "support/shell_quoted.h"
#include "support/checklist_text.h"
#include "support/faked_clock.h"
#include "support/screen_text.h"
#include "support/locales.h"
#include "support/pty_program.h"
#include "support/temp_directory.h"

namespace cadencer {
namespace {

using namespace testing;
using namespace std::chrono_literals;

// What a shell command prints, and whether it succeeded.
std::pair<bool, std::string> outputOf(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return {false, output};
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    return {::pclose(pipe) == 0, output};
}

// Whether a shell command ended with status 0.
bool succeeds(const std::string& command) { return std::system(command.c_str()) == 0; }

bool installed(const std::string& program) {
    return outputOf("command -v " + program + " >/dev/null 2>&1").first;
}

// Whether the text stands in the default colours and attributes in a
// capture with escape sequences, following the SGR sequences of its line.
bool inDefaultColours(const std::string& capture, const std::string& text) {
    const std::size_t at = capture.find(text);
    if (at == std::string::npos) return false;
    const std::size_t lineStart = capture.rfind('\n', at);
    bool foreground = false, background = false, attributes = false;
    for (std::size_t start = lineStart == std::string::npos ? 0 : lineStart;
         (start = capture.find("\x1b[", start)) < at;) {
        const std::size_t end = capture.find('m', start);
        const std::string parameters = capture.substr(start + 2, end - start - 2) + ";";
        for (std::size_t from = 0, semicolon; (semicolon = parameters.find(';', from)) != std::string::npos;
             from = semicolon + 1) {
            const int parameter = from == semicolon ? 0 : std::stoi(parameters.substr(from, semicolon - from));
            if (parameter == 0) foreground = background = attributes = false;
            else if (parameter == 39) foreground = false;
            else if (parameter == 49) background = false;
            else if ((parameter >= 30 && parameter <= 38) || (parameter >= 90 && parameter <= 97)) foreground = true;
            else if ((parameter >= 40 && parameter <= 48) || (parameter >= 100 && parameter <= 107)) background = true;
            else if (parameter >= 1 && parameter <= 9) attributes = true;
            else if (parameter >= 22 && parameter <= 29) attributes = false;
        }
        start = end;
    }
    return !foreground && !background && !attributes;
}

enum class Multiplexer { Tmux, Screen };

struct Locale {
    const char* name;  // for LC_ALL
    bool latin1;       // the program and the terminal speak ISO 8859-1
};

// One terminal of either kind running one command line, read back as rows
// with trailing blanks dropped. When the command has ended, the shell
// writes "after" where it left the cursor, then ended.txt appears, and the
// terminal stays as it is.
class RealTerminal {
public:
    RealTerminal(Multiplexer kind, const std::string& directory, const Locale& locale, const std::string& command,
                 int rows = 25, int columns = 80)
        : kind_(kind), directory_(directory), rows_(rows) {
        const std::string shell =
            "cd " + shellQuoted(directory) + " && " + command + "; printf after; echo ended > ended.txt; exec sleep 600";
        if (kind_ == Multiplexer::Tmux) {
            writeFile(directory + "/tmux.conf", "set -g status off\n");
            if (!tmux("-f " + shellQuoted(directory + "/tmux.conf") + " new-session -d -x " + std::to_string(columns) +
                      " -y " + std::to_string(rows) + " -s run " + shellQuoted(shell)))
                ADD_FAILURE() << "tmux did not start";
        } else {
            writeFile(directory + "/screenrc", std::string(locale.latin1 ? "defencoding iso8859-1\ndefutf8 off\n"
                                                                         : "defutf8 on\n") +
                                                   "startup_message off\n");
            session_ = "cadencer-test-" + std::to_string(::getpid());
            if (!succeeds("LC_ALL=" + std::string(locale.latin1 ? "C.UTF-8" : locale.name) + " screen -c " +
                          shellQuoted(directory + "/screenrc") + " -dmS " + session_ + " sh -c " + shellQuoted(shell)))
                ADD_FAILURE() << "screen did not start";
        }
    }
    // The session may have ended with its shell already: whether it was
    // still there to end does not matter.
    ~RealTerminal() {
        if (kind_ == Multiplexer::Tmux)
            tmux("kill-server");
        else
            succeeds("screen -S " + session_ + " -X quit >/dev/null 2>&1");
    }
    RealTerminal(const RealTerminal&) = delete;
    RealTerminal& operator=(const RealTerminal&) = delete;

    // tmux gives UTF-8; GNU screen writes the low byte of each cell, one
    // byte a cell, so its rows compare as ISO 8859-1 bytes.
    std::vector<std::string> rows() const {
        std::string text;
        if (kind_ == Multiplexer::Tmux) {
            text = outputOf("tmux -S " + shellQuoted(socket()) + " capture-pane -p -t run 2>/dev/null").second;
        } else {
            const std::string file = directory_ + "/hardcopy.txt";
            std::remove(file.c_str());
            // screen writes the copy when the session gets to the command;
            // without a session there is none, and no rows.
            if (succeeds("screen -S " + session_ + " -X hardcopy " + shellQuoted(file) + " >/dev/null 2>&1"))
                for (int tries = 0; tries < 500 && !fileExists(file); ++tries) std::this_thread::sleep_for(20ms);
            text = fileExists(file) ? readFile(file) : "";
        }
        std::vector<std::string> rows;
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            std::string row = text.substr(start, end - start);
            while (!row.empty() && row.back() == ' ') row.pop_back();
            rows.push_back(row);
        }
        rows.resize(static_cast<std::size_t>(std::max(rows_, 25)));
        return rows;
    }

    bool waitUntil(const std::function<bool(const std::vector<std::string>&)>& condition,
                   std::chrono::milliseconds timeout) const {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (!condition(rows())) {
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(50ms);
        }
        return true;
    }

    void type(const std::string& keys) const {
        const bool typed = kind_ == Multiplexer::Tmux ? tmux("send-keys -t run -l " + shellQuoted(keys))
                                                      : succeeds("screen -S " + session_ + " -X stuff " + shellQuoted(keys));
        if (!typed) ADD_FAILURE() << "the keys were not typed: " << keys;
    }

    // tmux only: whether the cursor is shown, and its row and column from 0.
    std::string cursorState() const {
        return outputOf("tmux -S " + shellQuoted(socket()) + " display -p -t run '#{cursor_flag} #{cursor_y} #{cursor_x}'")
            .second;
    }

    // tmux only: the screen with every colour and attribute as escape sequences.
    std::string withAttributes() const {
        return outputOf("tmux -S " + shellQuoted(socket()) + " capture-pane -p -e -t run").second;
    }

    // tmux only: each cell's foreground and background as SGR colour
    // numbers (30 to 37 and 90 to 97, 40 to 47 and 100 to 107), -1 for the
    // terminal's default, row by row.
    std::vector<std::vector<std::pair<int, int>>> colours() const {
        const std::string capture =
            outputOf("tmux -S " + shellQuoted(socket()) + " capture-pane -p -e -N -t run").second;
        std::vector<std::vector<std::pair<int, int>>> rows(1);
        std::pair<int, int> pen{-1, -1};
        for (std::size_t at = 0; at < capture.size(); ++at) {
            const char byte = capture[at];
            if (byte == '\n') {
                rows.emplace_back();
            } else if (byte == '\x1b' && at + 1 < capture.size() && capture[at + 1] == '[') {
                const std::size_t end = capture.find_first_of("mHJK", at);
                std::vector<int> parameters;
                for (std::size_t from = at + 2; from <= end;) {
                    const std::size_t stop = std::min(capture.find(';', from), end);
                    parameters.push_back(stop == from ? 0 : std::atoi(capture.substr(from, stop - from).c_str()));
                    from = stop + 1;
                }
                for (std::size_t k = 0; k < parameters.size(); ++k) {
                    const int p = parameters[k];
                    if (p == 0) pen = {-1, -1};
                    else if (p == 39) pen.first = -1;
                    else if (p == 49) pen.second = -1;
                    else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) pen.first = p;
                    else if ((p >= 40 && p <= 47) || (p >= 100 && p <= 107)) pen.second = p;
                    else if (p == 38 || p == 48) k += k + 1 < parameters.size() && parameters[k + 1] == 5 ? 2 : 4;
                }
                at = end;
            } else if ((static_cast<unsigned char>(byte) & 0xc0) != 0x80) {
                rows.back().push_back(pen);
            }
        }
        return rows;
    }

    // tmux only: the modes of the window's terminal, as stty -g says them.
    std::string modes() const {
        const std::string tty = outputOf("tmux -S " + shellQuoted(socket()) + " display -p -t run '#{pane_tty}'").second;
        return outputOf("stty -g < " + shellQuoted(tty.substr(0, tty.find('\n')))).second;
    }

    // tmux only: a new size for the window.
    void resize(int rows, int columns) {
        rows_ = rows;
        if (!tmux("resize-window -t run -x " + std::to_string(columns) + " -y " + std::to_string(rows)))
            ADD_FAILURE() << "the window was not resized";
    }

    std::string text() const {
        std::string all;
        for (const std::string& row : rows()) all += row + "|\n";
        return all;
    }

private:
    std::string socket() const { return directory_ + "/tmux.sock"; }
    bool tmux(const std::string& arguments) const {
        return succeeds("tmux -S " + shellQuoted(socket()) + " " + arguments + " >/dev/null 2>&1");
    }

    Multiplexer kind_;
    std::string directory_;
    std::string session_;
    int rows_;
};

struct RealTerminalCase {
    const char* name;
    Multiplexer kind;
    Locale locale;
    // The notice's first two lines as the checklist holds them, and as the
    // terminal must show them; a CJK row that cannot be read back whole is
    // checked from where " backup | marker" must start.
    std::string accentedLine;
    std::string accentedShown;
    std::string cjkShown;
    std::size_t markerAt;
};

void PrintTo(const RealTerminalCase& c, std::ostream* out) { *out << c.name; }

class InRealTerminal : public ::testing::TestWithParam<RealTerminalCase> {};

const std::string cjkLine = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e backup | marker";  // 日本語 backup | marker

// The welcome screen, a notice with a CJK line and an accented one, and a
// cleared terminal after the end; on 8-bit terminals the characters the
// locale lacks come out as plain substitutes, and nothing shifts the rest
// of the row.
TEST_P(InRealTerminal, ShowsTheScreensAndLeavesACleanTerminal) {
    const RealTerminalCase& c = GetParam();
    const char* program = c.kind == Multiplexer::Tmux ? "tmux" : "screen";
    if (!installed(program)) GTEST_SKIP() << program << " is not installed (tools/setup.sh installs it)";
    std::string localePath;
    if (c.locale.latin1) {
        localePath = latin1LocalePath();
        if (localePath.empty()) GTEST_SKIP() << "localedef could not build an ISO 8859-1 locale";
    }
    TempDirectory directory;
    // A command on drive a: waits at its disk prompt for a key.
    writeFile("a:job", "#!/bin/sh\necho job ran > ran.txt\n");
    ::chmod("a:job", 0755);
    const std::string entry = entryLines("03-01-1994", " 7 ", cjkLine, "a:job");
    // The second text line of the entry holds the accented line.
    const std::string emptyLine = "\"" + std::string(80, ' ') + "\"\r\n";
    std::string file = entry;
    file.replace(file.find(emptyLine), emptyLine.size(),
                 "\"" + c.accentedLine + std::string(80 - c.accentedLine.size(), ' ') + "\"\r\n");
    writeFile("cadencer.cfg", file);

    std::string command = fasterClockCommand("@1994-03-15 08:00:00 x5") + " env PATH=" +
                          shellQuoted(directory.path() + ":" + std::getenv("PATH")) + " LANG= LC_CTYPE= LC_ALL=" + c.locale.name;
    if (!localePath.empty()) command += " LOCPATH=" + shellQuoted(localePath);
    command += " " + shellQuoted(cadencerBinary());
    RealTerminal terminal(c.kind, directory.path(), c.locale, command);

    ASSERT_TRUE(terminal.waitUntil([](const auto& shown) { return shown[23].find("Pausing") != std::string::npos; }, 20s))
        << terminal.text();
    std::vector<std::string> rows = terminal.rows();
    EXPECT_EQ(rows[0], std::string(29, ' ') + "Cadencer v.2.0");
    EXPECT_EQ(rows[23].substr(0, 36), std::string(29, ' ') + "Pausing");

    // The prompt waits for a key from when its last line is drawn.
    ASSERT_TRUE(terminal.waitUntil([](const auto& shown) { return shown[20].find("<Press Esc to exit>") != std::string::npos; },
                                   20s))
        << terminal.text();
    rows = terminal.rows();
    EXPECT_EQ(rows[6], std::string(28, ' ') + "Cadencer v.2.0");
    if (!c.cjkShown.empty()) {
        EXPECT_EQ(rows[14], c.cjkShown) << terminal.text();
    }
    EXPECT_EQ(rows[14].substr(std::min(c.markerAt, rows[14].size())), " backup | marker") << terminal.text();
    EXPECT_EQ(rows[15], c.accentedShown) << terminal.text();
    EXPECT_EQ(rows[18], "     <Insert disk into drive a: and press your favorite key to continue>");

    terminal.type("x");
    ASSERT_TRUE(terminal.waitUntil([&](const auto&) { return fileExists("ended.txt"); }, 20s)) << terminal.text();
    EXPECT_TRUE(fileExists("ran.txt"));
    EXPECT_EQ(readFile("cadencer.cfg").substr(0, 10), "03-15-1994");
    // The run cleared the screen after the entry: nothing of it is left
    // but what the shell wrote after it.
    int written = 0;
    for (const std::string& row : terminal.rows()) {
        if (row == "after") ++written;
        else EXPECT_EQ(row, "") << terminal.text();
    }
    EXPECT_EQ(written, 1) << terminal.text();
    if (c.kind == Multiplexer::Tmux) {
        // The cursor is shown again, and what comes next is written in the
        // terminal's own colours.
        EXPECT_TRUE(terminal.cursorState().starts_with("1 ")) << terminal.cursorState();
        EXPECT_TRUE(inDefaultColours(terminal.withAttributes(), "after")) << terminal.withAttributes();
    }
}

// tmux leaves out of its capture the cells at the end of a row that were
// erased rather than written: where they count, every cell must be there.
enum class Erased { Missing, LeftOut };

// Whether every cell of the rows, first to last from 0, stands in the
// colours wanted (-1: the terminal's default); the first that does not is told.
::testing::AssertionResult allCellsIn(const std::vector<std::vector<std::pair<int, int>>>& colours, std::size_t first,
                                      std::size_t last, std::pair<int, int> wanted, Erased erased) {
    for (std::size_t row = first; row <= last; ++row) {
        if (row >= colours.size() || (erased == Erased::Missing && colours[row].size() < 80))
            return ::testing::AssertionFailure() << "row " << row + 1 << " is short";
        for (std::size_t column = 0; column < std::min<std::size_t>(colours[row].size(), 80); ++column)
            if (colours[row][column] != wanted)
                return ::testing::AssertionFailure() << "row " << row + 1 << " column " << column + 1 << " is "
                                                     << colours[row][column].first << " on "
                                                     << colours[row][column].second;
    }
    return ::testing::AssertionSuccess();
}

std::string programCommand(const std::string& variables = "") {
    return fasterClockCommand("@1994-03-15 08:00:00 x5") + " env LANG= LC_CTYPE= LC_ALL=C.UTF-8 " + variables + " " +
           shellQuoted(cadencerBinary());
}

struct ScreenCase {
    const char* name;
    const char* screenrc;
    bool backColorErase;
};

void PrintTo(const ScreenCase& c, std::ostream* out) { *out << c.name; }

class InGnuScreen : public ::testing::TestWithParam<ScreenCase> {};

// GNU screen inside tmux, so that the cells screen shows can be read with
// their colours. By default screen does not fill erased cells with the
// current background (no bce): the reverse-video rows must still be whole,
// and after the end no cell keeps a colour of the run.
TEST_P(InGnuScreen, ColouredRowsAreWholeAndTheEndLeavesTheTerminalsOwnColours) {
    if (!installed("tmux") || !installed("screen")) GTEST_SKIP() << "tmux and GNU screen are needed";
    TempDirectory directory;
    // The session ends with tmux's pane, not detached to live on after the test.
    writeFile("screenrc", std::string("startup_message off\nautodetach off\n") + GetParam().screenrc);
    writeFile("cadencer.cfg", entryLines("03-01-1994", " 7 ", "Due", "a:job"));
    writeFile("a:job", "#!/bin/sh\necho job ran > ran.txt\n");
    ::chmod("a:job", 0755);
    const std::string inner = "PATH=" + shellQuoted(directory.path()) + ":$PATH " + programCommand() +
                              "; printf after; echo ended > ended.txt; exec sleep 600";
    RealTerminal terminal(Multiplexer::Tmux, directory.path(), {"C.UTF-8", false},
                          "screen -c screenrc sh -c " + shellQuoted(inner));
    ASSERT_TRUE(terminal.waitUntil([](const auto& shown) { return shown[23].find("Pausing") != std::string::npos; }, 20s))
        << terminal.text();
    // Erased cells show the background alone.
    auto colours = terminal.colours();
    for (auto& row : colours)
        for (auto& cell : row) cell.first = -1;
    const Erased erased = GetParam().backColorErase ? Erased::LeftOut : Erased::Missing;
    EXPECT_TRUE(allCellsIn(colours, 0, 2, {-1, 47}, erased)) << terminal.withAttributes();
    EXPECT_TRUE(allCellsIn(colours, 3, 22, {-1, 40}, erased)) << terminal.withAttributes();

    ASSERT_TRUE(terminal.waitUntil([](const auto& shown) { return shown[18].find("<Insert disk") != std::string::npos; },
                                   20s))
        << terminal.text();
    colours = terminal.colours();
    for (auto& row : colours)
        for (auto& cell : row) cell.first = -1;
    EXPECT_TRUE(allCellsIn(colours, 0, 24, {-1, 40}, erased)) << terminal.withAttributes();
    terminal.type("x");
    ASSERT_TRUE(terminal.waitUntil([&](const auto&) { return fileExists("ended.txt"); }, 20s)) << terminal.text();
    EXPECT_TRUE(fileExists("ran.txt"));
    EXPECT_TRUE(allCellsIn(terminal.colours(), 0, 24, {-1, -1}, Erased::LeftOut)) << terminal.withAttributes();
}

INSTANTIATE_TEST_SUITE_P(Settings, InGnuScreen,
                         ::testing::Values(ScreenCase{"Defaults", "", false},
                                           ScreenCase{"BackColourErase", "defbce on\n", true},
                                           ScreenCase{"AlternateScreen", "altscreen on\n", false}),
                         [](const ::testing::TestParamInfo<ScreenCase>& parameter) {
                             return std::string(parameter.param.name);
                         });

struct EndCase {
    const char* name;
    const char* variables;   // set for the program
    bool alternateScreen;    // the terminal type has one
    bool byFatalSignal;
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

class AfterTheRun : public ::testing::TestWithParam<EndCase> {};

// What the shell wrote before the run is on the screen again after it,
// where the terminal has an alternate screen, and every cell is in the
// terminal's own colours, as a light-background terminal needs. Without one,
// the normal end's blank screen is cleared the same way; a run that a signal
// ended leaves its last screen as drawn, and what follows comes under it in
// the terminal's own colours.
TEST_P(AfterTheRun, TheShellsScreenComesBackInItsOwnColours) {
    const EndCase& c = GetParam();
    if (!installed("tmux")) GTEST_SKIP() << "tmux is not installed (tools/setup.sh installs it)";
    TempDirectory directory;
    writeFile("cadencer.cfg", entryLines("03-01-1994", " 7 ", "Due", "a:job"));
    writeFile("a:job", "#!/bin/sh\necho job ran > ran.txt\n");
    ::chmod("a:job", 0755);
    const std::string run = "sh -c " + shellQuoted("echo $$ > pid.txt; exec " + programCommand(c.variables));
    RealTerminal terminal(Multiplexer::Tmux, directory.path(), {"C.UTF-8", false},
                          "printf 'before the run\\n'; PATH=" + shellQuoted(directory.path()) + ":$PATH " + run);
    ASSERT_TRUE(terminal.waitUntil([](const auto& shown) { return shown[18].find("<Insert disk") != std::string::npos; },
                                   20s))
        << terminal.text();
    if (c.byFatalSignal)
        ASSERT_TRUE(succeeds("kill -USR1 $(cat " + shellQuoted(directory.path() + "/pid.txt") + ")"));
    else
        terminal.type("x");
    ASSERT_TRUE(terminal.waitUntil([&](const auto&) { return fileExists("ended.txt"); }, 20s)) << terminal.text();
    // (A shell may say which signal ended the program before "after".)
    if (c.alternateScreen)
        EXPECT_EQ(terminal.rows()[0], "before the run") << terminal.text();
    else
        EXPECT_EQ(terminal.text().find("before the run"), std::string::npos) << terminal.text();
    EXPECT_NE(terminal.text().find("after"), std::string::npos) << terminal.text();
    if (c.alternateScreen || !c.byFatalSignal) {
        EXPECT_EQ(terminal.text().find("Insert disk"), std::string::npos) << terminal.text();
        EXPECT_TRUE(allCellsIn(terminal.colours(), 0, 24, {-1, -1}, Erased::LeftOut)) << terminal.withAttributes();
        EXPECT_TRUE(terminal.cursorState().starts_with("1 ")) << terminal.cursorState();
    } else {
        // The prompt and the Esc line stay; the shell goes on under them
        // (and may scroll them up with what it says of the signal).
        const std::string text = terminal.text();
        EXPECT_NE(text.find("<Insert disk"), std::string::npos) << text;
        EXPECT_LT(text.find("<Press Esc to exit>"), text.find("after")) << text;
        const auto rows = terminal.rows();
        int afterRow = 0;
        for (int row = 0; row < static_cast<int>(rows.size()); ++row)
            if (rows[static_cast<std::size_t>(row)] == "after") afterRow = row;
        EXPECT_TRUE(allCellsIn(terminal.colours(), afterRow, 24, {-1, -1}, Erased::LeftOut)) << terminal.withAttributes();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, AfterTheRun,
    ::testing::Values(EndCase{"NormalEnd", "", true, false}, EndCase{"FatalSignal", "", true, true},
                      // The Linux console's entry has no alternate screen.
                      EndCase{"WithoutAnAlternateScreen", "TERM=linux", false, false},
                      EndCase{"FatalSignalWithoutAnAlternateScreen", "TERM=linux", false, true}),
    [](const ::testing::TestParamInfo<EndCase>& parameter) { return std::string(parameter.param.name); });

struct EndWordsCase {
    const char* name;
    std::string checklist;
    const char* keys;    // typed once the first notice shows
    const char* variables;
    bool alternateScreen;
    std::vector<std::string> said;  // what stands after the end, each after "cadencer: "
    const char* kept;  // on a terminal without an alternate screen: what stays of the last screen
};

void PrintTo(const EndWordsCase& c, std::ostream* out) { *out << c.name; }

// Whether a row of the terminal reads exactly `text`.
std::function<bool(const std::vector<std::string>&)> showsRow(const std::string& text) {
    return [text](const std::vector<std::string>& shown) { return std::find(shown.begin(), shown.end(), text) != shown.end(); };
}

class EndWords : public ::testing::TestWithParam<EndWordsCase> {};

// Whatever ends a run, its last words are readable once the shell has the
// terminal back: under what the shell showed before the run, where the
// terminal has an alternate screen; under the last screen as it was drawn,
// where it has none.
TEST_P(EndWords, StayReadableAfterTheEnd) {
    const EndWordsCase& c = GetParam();
    if (!installed("tmux")) GTEST_SKIP() << "tmux is not installed (tools/setup.sh installs it)";
    TempDirectory directory;
    writeFile("cadencer.cfg", c.checklist);
    RealTerminal terminal(Multiplexer::Tmux, directory.path(), {"C.UTF-8", false},
                          "printf 'before the run\\n'; " + programCommand(c.variables), 30);
    if (*c.keys != '\0') {
        ASSERT_TRUE(terminal.waitUntil(showsRow("First"), 20s)) << terminal.text();
        terminal.type(c.keys);
        // Break waits for a key of its own.
        if (std::string(c.keys) == "\x03") {
            ASSERT_TRUE(terminal.waitUntil(showsRow("Hit any key to return to system"), 20s)) << terminal.text();
            // Keys typed in the moment after the message are thrown away.
            for (int tries = 0; tries < 60 && !fileExists("ended.txt"); ++tries) {
                terminal.type("x");
                terminal.waitUntil([&](const auto&) { return fileExists("ended.txt"); }, 300ms);
            }
        }
    }
    ASSERT_TRUE(terminal.waitUntil([&](const auto&) { return fileExists("ended.txt"); }, 30s)) << terminal.text();
    // The rows as one text, a row the terminal wrapped going on in the next.
    std::string text;
    for (const std::string& row : terminal.rows()) text += row + (row.size() == 80 ? "" : "\n");
    std::size_t at = 0;
    if (c.alternateScreen) {
        EXPECT_EQ(terminal.rows()[0], "before the run") << text;
    } else {
        at = text.find(c.kept);
        EXPECT_NE(at, std::string::npos) << "the last screen stays as drawn\n" << text;
    }
    for (const std::string& word : c.said) {
        const std::size_t found = text.find("cadencer: " + word, at);
        EXPECT_NE(found, std::string::npos) << word << "\n" << text;
        if (found != std::string::npos) at = found;
    }
    EXPECT_LT(at, text.find("after")) << text;
}

const std::string sevenLines = "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\n";
const std::string twoDue = entryLines("03-01-1994", " 7 ", "First", "true") + entryLines("03-01-1994", " 7 ", "Second", "true");
const std::vector<std::string> formatWords = {"Cadencer Initialization Failure",
                                              "Unable to determine the number of applications to be checked.",
                                              "Check the configuration file for errors in formatting.",
                                              "For additional help see the documentation."};
const std::vector<std::string> escWords = {"Termination of this Cadencer cycle.",
                                           "no job ran in this cycle; the checklist is as it was"};
const std::vector<std::string> breakWords = {"*Break*", "no job ran in this cycle; the checklist is as it was"};

INSTANTIATE_TEST_SUITE_P(
    Ends, EndWords,
    ::testing::Values(
        EndWordsCase{"FailureScreen", sevenLines, "", "", true, formatWords, ""},
        EndWordsCase{"FailureScreenWithoutAnAlternateScreen", sevenLines, "", "TERM=linux", false, formatWords,
                     "Cadencer Initialization Failure"},
        EndWordsCase{"Error", "", "", "", true, {"Unrecoverable error: 62: cadencer.cfg in "}, ""},
        EndWordsCase{"ErrorWithoutAnAlternateScreen", "", "", "TERM=vt100", false,
                     {"Unrecoverable error: 62: cadencer.cfg in "}, "Unrecoverable error:  62"},
        EndWordsCase{"Interpreter", twoDue, "", "COMSPEC=/no/such/shell", true,
                     {"Unrecoverable error: 5: could not start the command interpreter /no/such/shell: No such file or "
                      "directory"},
                     ""},
        EndWordsCase{"Esc", twoDue, "\x1b", "", true, escWords, ""},
        EndWordsCase{"EscWithoutAnAlternateScreen", twoDue, "\x1b", "TERM=linux", false, escWords,
                     "Termination of this Cadencer cycle."},
        EndWordsCase{"Break", twoDue, "\x03", "", true, breakWords, ""},
        EndWordsCase{"BreakWithoutAnAlternateScreen", twoDue, "\x03", "TERM=linux", false, breakWords,
                     "Hit any key to return to system"}),
    [](const ::testing::TestParamInfo<EndWordsCase>& parameter) { return std::string(parameter.param.name); });

// A window too small for the screen says so and waits; given room, the run
// goes on. 80x24 shows the whole screen.
TEST(InTmux, SmallWindowsAreToldTheSizeTheRunNeeds) {
    if (!installed("tmux")) GTEST_SKIP() << "tmux is not installed (tools/setup.sh installs it)";
    for (auto [rows, columns] : {std::pair{20, 60}, std::pair{23, 80}, std::pair{24, 80}}) {
        SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
        TempDirectory directory;
        RealTerminal terminal(Multiplexer::Tmux, directory.path(), {"C.UTF-8", false}, programCommand(), rows,
                              columns);
        if (rows == 24) {
            ASSERT_TRUE(terminal.waitUntil(
                [](const auto& shown) { return shown[23].find("Pausing") != std::string::npos; }, 20s))
                << terminal.text();
            EXPECT_EQ(terminal.rows()[0], std::string(29, ' ') + "Cadencer v.2.0");
            continue;
        }
        ASSERT_TRUE(terminal.waitUntil(
            [](const auto& shown) {
                for (const std::string& row : shown)
                    if (row.find("enlarge the window or press Esc") != std::string::npos) return true;
                return false;
            },
            20s))
            << terminal.text();
        EXPECT_NE(terminal.text().find("this one is " + std::to_string(columns) + "x" + std::to_string(rows)),
                  std::string::npos)
            << terminal.text();
        EXPECT_EQ(terminal.text().find("Cadencer v.2.0"), std::string::npos) << terminal.text();
        terminal.resize(25, 80);
        ASSERT_TRUE(terminal.waitUntil(
            [](const auto& shown) { return shown[23].find("Pausing") != std::string::npos; }, 20s))
            << terminal.text();
        EXPECT_EQ(terminal.rows()[0], std::string(29, ' ') + "Cadencer v.2.0");
        EXPECT_EQ(terminal.text().find("enlarge"), std::string::npos) << terminal.text();
    }
}

// The state letter of a process (R, S, T, Z), from /proc.
char stateOf(pid_t pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
}

bool shows(const std::vector<std::string>& rows, const std::string& text) {
    for (const std::string& row : rows)
        if (row.find(text) != std::string::npos) return true;
    return false;
}

// Stopped by SIGTSTP, as a shell's Ctrl+Z stops a program that reads its
// own keys, the run gives the shell its screen and modes back before it
// stops; continued, it takes the terminal again and draws its whole screen.
TEST(InTmux, AStoppedRunGivesTheShellItsScreenAndModesAndIsDrawnAgainWhenContinued) {
    if (!installed("tmux")) GTEST_SKIP() << "tmux is not installed (tools/setup.sh installs it)";
    const struct {
        const char* name;
        std::string command;
        const char* waiting;  // what the screen shows while the run waits
    } cases[] = {
        {"at a notice", "a:true", "<Press Esc to exit>"},
        {"while a command runs", "echo the job runs; sleep 600", "the job runs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory directory;
        writeFile("cadencer.cfg", entryLines("03-01-1994", " 7 ", "Stopped", c.command));
        // A shell with job control, as where a user types Ctrl+Z: the run
        // in a process group of its own, which the shell brings back with fg
        // once the test says go. (Where no shell minds the group, the system
        // does not stop it.)
        const std::string run = "sh -c " + shellQuoted("echo $$ > cadencer.pid; exec " + programCommand());
        RealTerminal terminal(Multiplexer::Tmux, directory.path(), {"C.UTF-8", false},
                              "bash -c " + shellQuoted("set -m; stty -g > modes.txt; echo the shell screen; " + run +
                                                       "; echo stopped > stopped.txt; "
                                                       "while [ ! -e go ]; do sleep 0.05; done; fg"));
        ASSERT_TRUE(terminal.waitUntil([&](const auto& shown) { return shows(shown, c.waiting); }, 20s))
            << terminal.text();
        const pid_t stopped = std::stoi(readFile("cadencer.pid"));
        ASSERT_EQ(::kill(stopped, SIGTSTP), 0);
        ASSERT_TRUE(terminal.waitUntil([&](const auto&) { return fileExists("stopped.txt"); }, 10s)) << terminal.text();
        EXPECT_EQ(stateOf(stopped), 'T');
        EXPECT_TRUE(terminal.waitUntil(
            [](const auto& shown) { return shows(shown, "the shell screen") && !shows(shown, "Cadencer v.2.0"); },
            10s))
            << terminal.text();
        EXPECT_EQ(terminal.modes(), readFile("modes.txt")) << "the shell's modes while the run is stopped";
        writeFile("go", "");
        EXPECT_TRUE(terminal.waitUntil(
            [&](const auto& shown) {
                return shows(shown, "Cadencer v.2.0") && shows(shown, c.waiting) &&
                       !shows(shown, "the shell screen");
            },
            10s))
            << terminal.text();
        EXPECT_NE(terminal.modes(), readFile("modes.txt")) << "raw again";
        ::kill(stopped, SIGTERM);
        EXPECT_TRUE(terminal.waitUntil([&](const auto&) { return fileExists("ended.txt"); }, 20s)) << terminal.text();
        EXPECT_EQ(terminal.modes(), readFile("modes.txt"));
    }
}

TEST(InTmux, TermDumbIsRefusedWithOneLine) {
    if (!installed("tmux")) GTEST_SKIP() << "tmux is not installed (tools/setup.sh installs it)";
    TempDirectory directory;
    RealTerminal terminal(Multiplexer::Tmux, directory.path(), {"C.UTF-8", false},
                          programCommand("TERM=dumb") + "; echo status $? > status.txt");
    ASSERT_TRUE(terminal.waitUntil([&](const auto&) { return fileExists("ended.txt"); }, 20s)) << terminal.text();
    EXPECT_EQ(readFile("status.txt"), "status 1\n");
    const std::vector<std::string> rows = terminal.rows();
    EXPECT_EQ(rows[0] + " " + rows[1],
              "cadencer: needs a terminal on standard input and output; TERM=dumb cannot place the cursor");
    EXPECT_EQ(rows[2], "after");
}

// ls --color's bold blue and grep --color's bold red come out bright, and
// underline stays underlined.
TEST(InTmux, BoldIsBrightAndUnderlineIsKeptInACommandsOutput) {
    if (!installed("tmux")) GTEST_SKIP() << "tmux is not installed (tools/setup.sh installs it)";
    TempDirectory directory;
    writeFile("job", "#!/bin/sh\nprintf '\\033[0m\\033[01;34mdirectory\\033[0m \\033[01;31m\\033[Kmatch\\033[m\\033[K "
                     "\\033[4munder\\033[0m\\n'\nwhile [ ! -e go ]; do sleep 0.05; done\n");
    ::chmod("job", 0755);
    writeFile("cadencer.cfg", entryLines("03-01-1994", " 7 ", "Due", "./job"));
    RealTerminal terminal(Multiplexer::Tmux, directory.path(), {"C.UTF-8", false}, programCommand());
    int row = -1;
    ASSERT_TRUE(terminal.waitUntil(
        [&](const auto& shown) {
            for (std::size_t k = 0; k < shown.size(); ++k)
                if (shown[k] == "directory match under") row = static_cast<int>(k);
            return row >= 0;
        },
        30s))
        << terminal.text();
    const auto colours = terminal.colours();
    const auto& cells = colours.at(static_cast<std::size_t>(row));
    EXPECT_EQ(cells.at(0).first, 94) << terminal.withAttributes();   // bright blue
    EXPECT_EQ(cells.at(10).first, 91) << terminal.withAttributes();  // bright red
    EXPECT_EQ(cells.at(16).first, 37) << terminal.withAttributes();
    const std::string capture = terminal.withAttributes();
    const std::size_t under = capture.find("under");
    ASSERT_NE(under, std::string::npos);
    EXPECT_NE(capture.rfind("\x1b[4m", under), std::string::npos) << capture;
    writeFile("go", "");
}

// A Russian line of 46 characters in 87 bytes: shown whole on the notice
// and kept whole by the rewrite, padded to 80 columns.
TEST(InRealTerminal, ALineOfCyrillicIsShownAndKeptWhole) {
    if (!installed("tmux")) GTEST_SKIP() << "tmux is not installed (tools/setup.sh installs it)";
    TempDirectory directory;
    const std::string russian =
        "\xd0\x95\xd0\xb6\xd0\xb5\xd0\xbd\xd0\xb5\xd0\xb4\xd0\xb5\xd0\xbb\xd1\x8c\xd0\xbd\xd0\xb0\xd1\x8f "
        "\xd0\xbf\xd1\x80\xd0\xbe\xd0\xb2\xd0\xb5\xd1\x80\xd0\xba\xd0\xb0 \xd0\xb4\xd0\xb8\xd1\x81\xd0\xba\xd0\xbe\xd0\xb2 "
        "\xd0\xb8 \xd1\x80\xd0\xb5\xd0\xb7\xd0\xb5\xd1\x80\xd0\xb2\xd0\xbd\xd1\x8b\xd1\x85 \xd0\xba\xd0\xbe\xd0\xbf\xd0\xb8\xd0\xb9";
    ASSERT_EQ(russian.size(), 87u);
    writeFile("cadencer.cfg", "01-01-1980\r\n1\r\n\"" + russian + "\"\r\n\"x\"\r\n\"y\"\r\n\"echo hi\"\r\n");
    RealTerminal terminal(Multiplexer::Tmux, directory.path(), {"C.UTF-8", false}, programCommand());

    ASSERT_TRUE(terminal.waitUntil([](const auto& shown) { return shown[18].find("<Countdown") != std::string::npos; },
                                   30s))
        << terminal.text();
    const std::vector<std::string> rows = terminal.rows();
    EXPECT_EQ(rows[14], russian) << terminal.text();
    EXPECT_EQ(rows[15], "x");
    ASSERT_TRUE(terminal.waitUntil([&](const auto&) { return fileExists("ended.txt"); }, 30s)) << terminal.text();
    const std::string padded = [] {
        std::string line;
        for (const std::string& text : {std::string("x"), std::string("y"), std::string("echo hi")})
            line += "\"" + text + std::string(80 - text.size(), ' ') + "\"\r\n";
        return line;
    }();
    EXPECT_EQ(readFile("cadencer.cfg"),
              "03-15-1994\r\n 1 \r\n\"" + russian + std::string(80 - 46, ' ') + "\"\r\n" + padded);
}

const std::string accentedUtf8 = "caf\xc3\xa9 cr\xc3\xa8me br\xc3\xbbl\xc3\xa9\x65";  // café crème brûlée
const std::string accentedLatin1 = "caf\xe9 cr\xe8me br\xfbl\xe9\x65";

INSTANTIATE_TEST_SUITE_P(
    Terminals, InRealTerminal,
    ::testing::Values(
        RealTerminalCase{"TmuxUtf8", Multiplexer::Tmux, {"C.UTF-8", false}, accentedUtf8, accentedUtf8, cjkLine, 9},
        // The C locale's set is ASCII: every other character is a plain
        // substitute, one a cell, a wide one followed by a blank.
        RealTerminalCase{"TmuxCLocale", Multiplexer::Tmux, {"C", false}, accentedUtf8, "cafe creme brulee",
                         "? ? ?  backup | marker", 6},
        // GNU screen keeps a wide character's low byte and a filler.
        RealTerminalCase{"ScreenUtf8", Multiplexer::Screen, {"C.UTF-8", false}, accentedUtf8, accentedLatin1, "", 6},
        // In ISO 8859-1 the CJK line's UTF-8 bytes are nine characters of
        // their own; those 128 to 159 are none and show as code page 437,
        // 0x97 as u-grave, 0x9c as the pound sign, 0x9e as the peseta sign,
        // which the C library transliterates as Pts.
        RealTerminalCase{"ScreenLatin1", Multiplexer::Screen, {latin1LocaleName, true}, accentedLatin1, accentedLatin1,
                         "\xe6\xf9\xa5\xe6\xa3\xac\xe8\xaaP backup | marker", 9}),
    [](const ::testing::TestParamInfo<RealTerminalCase>& parameter) { return std::string(parameter.param.name); });

// A job that failed is named on standard error once the terminal is given
// back: below the run's last screen, in the terminal's own colours, and the
// exit status stays 0.
TEST(InTmux, AFailedJobIsNamedOnStandardErrorAfterTheTerminalIsRestored) {
    if (!installed("tmux")) GTEST_SKIP() << "tmux is not installed (tools/setup.sh installs it)";
    TempDirectory directory;
    writeFile("cadencer.cfg", entryLines("03-01-1994", " 7 ", "Nightly", "echo no space left; exit 3"));
    RealTerminal terminal(Multiplexer::Tmux, directory.path(), {"C.UTF-8", false}, programCommand() + "; echo $? > status.txt");
    ASSERT_TRUE(terminal.waitUntil([&](const auto&) { return fileExists("ended.txt"); }, 60s)) << terminal.text();

    const std::string told = "cadencer: entry 1 \"Nightly\" exited with status 3 after ";
    std::vector<std::string> lines;
    for (const std::string& row : terminal.rows())
        if (!row.empty()) lines.push_back(row);
    ASSERT_EQ(lines.size(), 2u) << terminal.text();
    EXPECT_TRUE(lines[0].starts_with(told)) << terminal.text();
    EXPECT_TRUE(lines[0].ends_with(" s; see cadencer.log")) << terminal.text();
    EXPECT_EQ(lines[1], "after");
    EXPECT_TRUE(inDefaultColours(terminal.withAttributes(), "after")) << terminal.withAttributes();
    EXPECT_EQ(readFile("status.txt"), "0\n");
    EXPECT_EQ(shortResult(readRecords(readFile("cadencer.log")).at(0)), "exit 3");
}

}  // namespace
}  // namespace cadencer
