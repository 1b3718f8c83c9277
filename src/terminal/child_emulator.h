// The emulator of a command's terminal: libvterm's state layer parses the command's output into cells of its own.
#pragma once

#include <vterm.h>

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/glyphs.h"
#include "console/screen.h"
#include "terminal/held_output.h"
#include "terminal/output_guard.h"
#include "terminal/terminal_charset.h"
#include "terminal/text_runs.h"

namespace cadencer {

// The emulator of the child's terminal, holding the screen model while the
// child runs. libvterm's state layer parses the output; the cells are kept
// here, as model cells, in rows that scroll by turning a ring rather than
// by moving every cell of the screen for each new line.
class ChildEmulator {
public:
    ChildEmulator(int masterFd, const TextEncoding& encoding);
    ~ChildEmulator();
    ChildEmulator(const ChildEmulator&) = delete;
    ChildEmulator& operator=(const ChildEmulator&) = delete;

    // Plain text that only scrolls past is held back and, where it cannot
    // show, not parsed at all: see HeldOutput.
    void feed(std::string_view output) {
        std::string_view bytes = output;
        if (!charset_.encoding().readsUtf8()) {
            decoded_.clear();
            charset_.decodeOutput(output, decoded_);
            bytes = decoded_;
        }
        // Not after an ASCII character that libvterm showed through a
        // character set: it reads such a one apart from its marks.
        const char32_t last = guard_.lastPrinted();
        const bool afterCharacter = guard_.endsWithCharacter() && (last >= 0x80 || lastGlyph_[0] == last);
        guarded_.clear();
        guard_.filter(bytes, guarded_);
        if (afterCharacter && held_.empty() && startsPastAscii(guarded_)) marksContinue_ = true;
        if (held_.passesThrough())
            feedEmulator(guarded_);
        else if (held_.add(guarded_))
            flush();
    }

    // The model's cells as they are, and its cursor.
    void load(const Screen& model);

    void copyInto(Screen& model);

    // Relays typed bytes to the child. Cursor keys are sent again through
    // the emulator, so that they follow the cursor-key mode the child set
    // (ESC O A rather than ESC [ A for an editor that asked for it).
    void relayKeys(std::string_view bytes);

    // The 16 colours as libvterm's state gives them in RGB; and one of its
    // colours as a PC colour number: indexed ones directly, defaults as
    // given, others the nearest of the 16 by their RGB values.
    using Palette = std::array<VTermColor, 16>;
    static Palette paletteOf(VTermState* state);
    static int nearestPcColour(VTermColor colour, int fallback, const Palette& palette, VTermState* state);

private:
    void flush() {
        if (!held_.empty()) held_.release([this](std::string_view bytes) { feedEmulator(bytes); });
    }

    // Writes to libvterm in pieces of at most 4 KiB, cut by endOfWrite;
    // runs of printable ASCII, where they show as their own characters,
    // into the cells directly (see putText), and a full-screen program's
    // moves, erases, colours and text in the lane below.
    void feedEmulator(std::string_view bytes);
    void take(const TextRuns::Run& run, std::string_view bytes);
    void writePending();

    // From a cursor move (CUP) on, as long as nothing else comes, moves,
    // erases in the row (EL), colours (SGR, but for 38 and 48) and text
    // that ends before the row's last column are taken into the cells here
    // and not given to libvterm, each as libvterm takes it: the lane. It
    // starts only where the move goes where it would without origin mode,
    // to a row of single width, and the text only where it shows as its
    // own characters (TextRuns::plain). Everything else leaves the lane
    // first, which brings libvterm to where it left off: the lane's last
    // character printed again in its place (so that a repeat or a mark
    // after it finds it, its cell kept as the lane wrote it), the cursor
    // moved and the colours set as they were set.
    struct Lane {
        bool on = false;
        VTermPos cursor{};
        std::string pen;  // the colour sequences since the last that reset them all
        bool printed = false;
        VTermPos last{};  // where the lane's last character went
        char lastCharacter = 0;
    };
    bool moveInLane();
    void eraseInLane();
    bool penInLane(std::string_view bytes);
    bool putInLane(std::string_view text);
    void leaveLane();
    VTermPos cursor() const;

    // A run of printable ASCII: libvterm prints its first character (with
    // any wrap that waits, in its character set) and, where that left the
    // cursor one column on, the characters up to the row's last column go
    // straight into the cells; libvterm moves its cursor past them (CUF)
    // and prints the next itself, so that what a repeat (CSI b) repeats,
    // where marks in a later write go and the wait at the last column stay
    // its own.
    void putText(std::string_view text);

    // libvterm adds combining marks that come in a later write to the
    // character before them, but not where that character took the last
    // column (the cursor waits there for the next character to wrap). The
    // character is then written again with what comes, in one write, where
    // that starts past ASCII (which libvterm's own table of marks decides:
    // written again with a character that is no mark, it changes nothing).
    static bool startsPastAscii(std::string_view bytes) {
        return !bytes.empty() && static_cast<unsigned char>(bytes[0]) >= 0x80;
    }
    std::string rewrittenGlyph();

    // Rows and columns from 0; row 0 is the top of the screen.
    std::array<Cell, screenColumns>& rowAt(int row) {
        const int index = top_ + row;
        return rows_[static_cast<std::size_t>(index < screenRows ? index : index - screenRows)];
    }
    Cell& at(int row, int column) { return rowAt(row)[static_cast<std::size_t>(column)]; }

    // Printable ASCII into a row's cells from `first` on, in the pen's colours.
    void putAscii(int row, std::size_t first, std::string_view text);

    // Blanks what would be left of a wide character that a glyph covering
    // the columns first to last is about to cover one half of.
    static void splitWide(std::array<Cell, screenColumns>& cells, std::size_t first, std::size_t last);
    static Cell blankIn(const Cell& cell) { return Cell{U' ', cell.foreground, cell.background}; }

    static int putGlyph(VTermGlyphInfo* info, VTermPos position, void* user);

    // libvterm can give a rectangle that ends before it starts, or past the
    // screen (for a line of double width, half as wide as the screen, with
    // the cursor beyond it): such a one moves and erases nothing.
    static bool onScreen(VTermRect rect);

    // Whole lines of the whole screen turn the ring; anything else is left
    // to libvterm, which moves and erases through the two calls below.
    static int scrollRect(VTermRect rect, int downward, int rightward, void* user);

    static int moveRect(VTermRect destination, VTermRect source, void* user);

    // Erased cells take the pen's colours, without its bold, reverse or
    // blink, as libvterm 0.3's own screen erases (0.1.4's kept the reverse).
    static int erase(VTermRect rect, int, void* user);

    // A full-screen program (an editor, a pager) gives back the screen it
    // found: its own starts blank, and the one before comes back after it.
    static int setTermProperty(VTermProp property, VTermValue* value, void* user);

    // A line of double width (DECDWL) is shown at single width; its right
    // half, which a terminal pushes off the screen, is erased as there.
    static int setLineInfo(int row, const VTermLineInfo* now, const VTermLineInfo* before, void* user);

    static int initPen(void* user);
    void resetPen();  // as SGR 0 sets it

    static int setPenAttribute(VTermAttr attribute, VTermValue* value, void* user);

    // Bold is the bright form of the foreground, as the PC's text mode showed it.
    void updatePen();

    static std::optional<VTermKey> cursorKeyOf(char final);

    static void reply(const char* bytes, std::size_t length, void* user);

    int nearest(VTermColor colour, int fallback);

    int masterFd_;
    TerminalCharset charset_;
    std::string decoded_;  // output in an 8-bit set, as UTF-8
    OutputGuard guard_;
    std::string guarded_;  // what the guard passed of the last output
    HeldOutput held_;       // output not yet given to libvterm
    TextRuns runs_;         // the modes of what was given to libvterm
    std::string pending_;   // what is to be given to libvterm next
    Lane lane_;
    bool marksContinue_ = false;  // the next write starts with marks for the glyph the last one ended with
    // The glyph libvterm wrote last, and where.
    VTermPos lastGlyphAt_{-1, -1};
    int lastGlyphWidth_ = 0;
    std::array<uint32_t, 8> lastGlyph_{};
    VTerm* vterm_;
    VTermState* state_ = nullptr;
    Palette palette_{};
    using Rows = std::array<std::array<Cell, screenColumns>, screenRows>;
    Rows rows_{};
    int top_ = 0;  // the ring's index of the screen's top row
    bool onAlternateScreen_ = false;
    std::unique_ptr<Rows> savedRows_;  // the screen under the alternate one, made when first needed
    // The pen as PC colours: as set, and as written (bold, reverse and blink applied).
    int foreground_ = 7;
    int background_ = 0;
    bool reverse_ = false;
    bool blink_ = false;
    bool bold_ = false;
    bool underline_ = false;
    int penForeground_ = 7;
    int penBackground_ = 0;
    int eraseForeground_ = 7;
    int eraseBackground_ = 0;
};

}  // namespace cadencer
