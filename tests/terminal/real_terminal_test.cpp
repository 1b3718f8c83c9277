// The built program inside real terminals, tmux and GNU screen, which read
// its output with their own parsers: a misreading shared by the program's
// emulator and the test's own terminal (both libvterm) cannot hide here.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/checklist_text.h"
#include "support/locales.h"
#include "support/pty_program.h"
#include "support/temp_directory.h"

namespace cadencer {
namespace {

using namespace testing;
using namespace std::chrono_literals;

std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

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
    RealTerminal(Multiplexer kind, const std::string& directory, const Locale& locale, const std::string& command)
        : kind_(kind), directory_(directory) {
        const std::string shell =
            "cd " + shellQuoted(directory) + " && " + command + "; printf after; echo ended > ended.txt; exec sleep 600";
        if (kind_ == Multiplexer::Tmux) {
            writeFile(directory + "/tmux.conf", "set -g status off\n");
            tmux("-f " + shellQuoted(directory + "/tmux.conf") + " new-session -d -x 80 -y 25 -s run " + shellQuoted(shell));
        } else {
            writeFile(directory + "/screenrc", std::string(locale.latin1 ? "defencoding iso8859-1\ndefutf8 off\n"
                                                                         : "defutf8 on\n") +
                                                   "startup_message off\n");
            session_ = "cadencer-test-" + std::to_string(::getpid());
            std::system(("LC_ALL=" + std::string(locale.latin1 ? "C.UTF-8" : locale.name) + " screen -c " +
                         shellQuoted(directory + "/screenrc") + " -dmS " + session_ + " sh -c " + shellQuoted(shell))
                            .c_str());
        }
    }
    ~RealTerminal() {
        if (kind_ == Multiplexer::Tmux)
            tmux("kill-server");
        else
            std::system(("screen -S " + session_ + " -X quit >/dev/null 2>&1").c_str());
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
            std::system(("screen -S " + session_ + " -X hardcopy " + shellQuoted(file) + " >/dev/null 2>&1").c_str());
            for (int tries = 0; tries < 50 && !fileExists(file); ++tries) std::this_thread::sleep_for(20ms);
            text = fileExists(file) ? readFile(file) : "";
        }
        std::vector<std::string> rows;
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            std::string row = text.substr(start, end - start);
            while (!row.empty() && row.back() == ' ') row.pop_back();
            rows.push_back(row);
        }
        rows.resize(25);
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
        if (kind_ == Multiplexer::Tmux)
            tmux("send-keys -t run -l " + shellQuoted(keys));
        else
            std::system(("screen -S " + session_ + " -X stuff " + shellQuoted(keys)).c_str());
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

    std::string text() const {
        std::string all;
        for (const std::string& row : rows()) all += row + "|\n";
        return all;
    }

private:
    std::string socket() const { return directory_ + "/tmux.sock"; }
    void tmux(const std::string& arguments) const {
        std::system(("tmux -S " + shellQuoted(socket()) + " " + arguments + " >/dev/null 2>&1").c_str());
    }

    Multiplexer kind_;
    std::string directory_;
    std::string session_;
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

    std::string command = "env PATH=" + shellQuoted(directory.path() + ":" + std::getenv("PATH")) + " LANG= LC_CTYPE= LC_ALL=" +
                          c.locale.name;
    if (!localePath.empty()) command += " LOCPATH=" + shellQuoted(localePath);
    for (const std::string& variable : fasterClock("@1994-03-15 08:00:00 x5")) command += " " + shellQuoted(variable);
    command += " " + shellQuoted(cadencerBinary());
    RealTerminal terminal(c.kind, directory.path(), c.locale, command);

    ASSERT_TRUE(terminal.waitUntil([](const auto& shown) { return shown[23].find("Pausing") != std::string::npos; }, 20s))
        << terminal.text();
    std::vector<std::string> rows = terminal.rows();
    EXPECT_EQ(rows[0], std::string(29, ' ') + "Cadencer v.2.0");
    EXPECT_EQ(rows[23].substr(0, 36), std::string(29, ' ') + "Pausing");

    ASSERT_TRUE(terminal.waitUntil([](const auto& shown) { return shown[18].find("<Insert disk") != std::string::npos; },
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
        // 0x97 as u-grave, 0x9c as the pound sign, 0x9e as a substitute.
        RealTerminalCase{"ScreenLatin1", Multiplexer::Screen, {latin1LocaleName, true}, accentedLatin1, accentedLatin1,
                         "\xe6\xf9\xa5\xe6\xa3\xac\xe8\xaa? backup | marker", 9}),
    [](const ::testing::TestParamInfo<RealTerminalCase>& parameter) { return std::string(parameter.param.name); });

}  // namespace
}  // namespace cadencer
