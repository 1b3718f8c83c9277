// What a command writes, through the path its output takes (the guard, the
// hold, the emulator and its cells), cut into reads at places the input
// chooses with the screen copied out between some of them, against
// libvterm's own screen fed the same guarded bytes in one piece: the cells,
// their colours and the cursor must be the same, and nothing may crash or
// hang (run with -timeout).
//
// The input is a program for a generator rather than the bytes themselves,
// so that most inputs are output a terminal would see: control sequences
// with many parameters, SGR, cursor moves, scroll regions, insertion and
// deletion of lines, tabs, line ends, modes, wide and combining characters,
// C1 controls and bytes that are no UTF-8 at all.
#include <vterm.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/glyphs.h"
#include "console/screen.h"
#include "terminal/child_emulator.h"
#include "terminal/output_guard.h"
#include "text/character_width.h"

namespace {

using cadencer::screenColumns;
using cadencer::screenRows;

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    unsigned next() { return at_ < size_ ? data_[at_++] : 0; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Where the generated output is cut into reads, and whether the screen is copied out there.
struct Cut {
    std::size_t at;
    bool refresh;
};

constexpr std::string_view finals = "mHfABCDEFGJKLMPSTX@`abcdeghlnpqrstuxyIZ";
constexpr std::array<std::string_view, 24> characters = {
    "\u00e9",  "\u00a0",  "\u4e2d",  "\u6587",  "\U0001f600", "\u0301", "\u0308", "\u20ac",
    "\u2500",  "\uff21",  "\u200b",  "\u0e01",  "\u0e31",     "\u1100", "\u1161", "\u00ad",
    "\u3000",  "\ufe0f",  "\ufffd",  "\u0483",  "\u302a",     "\U00010348", "\u2028", "\u3099"};
constexpr std::array<int, 20> modes = {1, 4, 5, 6, 7, 12, 20, 25, 47, 69, 1000, 1004, 1047, 1048, 1049, 2004,
                                       3, 34, 66, 1006};

std::string number(Input& in) {
    const unsigned choice = in.next();
    switch (choice % 8) {
    case 0: return "";
    case 1: return std::to_string(in.next() % 10);
    case 2: return std::to_string(in.next() % 100);
    case 3: return std::to_string(in.next() * 40);
    case 4: return std::to_string(in.next() * 1000003u % 99999999u);
    case 5: return std::string(in.next() % 24, '9');
    case 6: return std::to_string(30 + in.next() % 78);
    default: return std::to_string(in.next() % 3 + 1);
    }
}

void parameters(Input& in, std::string& out, unsigned count) {
    for (unsigned k = 0; k < count; ++k) {
        if (k > 0) out += (in.next() % 16 == 0) ? ':' : ';';
        out += number(in);
    }
}

void colours(Input& in, std::string& out) {
    out += "\x1b[";
    const unsigned count = in.next() % 6 + 1;
    for (unsigned k = 0; k < count; ++k) {
        if (k > 0) out += ';';
        switch (in.next() % 6) {
        case 0: out += "38;2;" + std::to_string(in.next()) + ';' + std::to_string(in.next()) + ';' + std::to_string(in.next()); break;
        case 1: out += "48;5;" + std::to_string(in.next()); break;
        case 2: out += std::to_string(in.next() % 8 + (in.next() % 2 ? 30 : 40)); break;
        case 3: out += std::to_string(in.next() % 10); break;
        case 4: out += std::to_string(in.next() % 8 + (in.next() % 2 ? 90 : 100)); break;
        default: out += std::to_string(in.next() % 110); break;
        }
    }
    out += 'm';
}

void utf8(char32_t point, std::string& out) {
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xc0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3f));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xe0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (point & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (point & 0x3f));
    }
}

// Printable ASCII, any of it, as a full-screen program writes its fields.
void text(Input& in, std::string& out, unsigned length) {
    const unsigned first = in.next();
    const unsigned step = in.next() % 4 == 0 ? 1 : 0;
    for (unsigned k = 0; k < length; ++k) out += static_cast<char>(' ' + (first + k * (step ? 1 : 7)) % 95);
}

// One piece of output, chosen by the input.
void generate(Input& in, std::string& out, std::vector<Cut>& cuts) {
    const unsigned choice = in.next();
    switch (choice % 25) {
    case 0:
    case 1: {
        const unsigned length = in.next() % 90 + 1;
        const unsigned first = in.next();
        for (unsigned k = 0; k < length; ++k) out += static_cast<char>('A' + (first + k) % 58);
        break;
    }
    case 2: {  // any CSI sequence
        out += "\x1b[";
        const unsigned leader = in.next();
        if (leader % 4 == 0) out += "?>=<"[leader / 4 % 4];
        parameters(in, out, in.next() % 24);
        const unsigned intermediate = in.next();
        if (intermediate % 8 == 0) out += " !\"$'*"[intermediate / 8 % 6];
        out += finals[in.next() % finals.size()];
        break;
    }
    case 3: colours(in, out); break;
    case 4: out += std::string(in.next() % 4 + 1, "\r\n"[in.next() % 2]); break;
    case 5: out += "\r\n"; break;
    case 6: out += "\t\b\a\x0e\x0f\x0b\x0c\x7f"[in.next() % 8]; break;
    case 7: out += characters[in.next() % characters.size()]; break;
    case 8: {  // a code point of its own
        const unsigned a = in.next(), b = in.next(), c = in.next();
        utf8(static_cast<char32_t>((a << 16 | b << 8 | c) % 0x110000), out);
        break;
    }
    case 9: {  // a C1 control, encoded or raw
        const unsigned control = 0x80 + in.next() % 32;
        if (in.next() % 2) out += static_cast<char>(0xc2);
        out += static_cast<char>(control);
        break;
    }
    case 10: out += static_cast<char>(0x80 | in.next()); break;
    case 11: {
        static constexpr std::array<std::string_view, 20> escapes = {
            "\x1b(0", "\x1b(B", "\x1b)0", "\x1b" "7", "\x1b" "8", "\x1b" "D", "\x1b" "M", "\x1b" "E", "\x1b#8", "\x1b#6",
            "\x1b#3", "\x1b=", "\x1b>", "\x1bH", "\x1b" "c", "\x1bN", "\x1bO", "\x1b(A", "\x1b*0", "\x1bn"};
        out += escapes[in.next() % escapes.size()];
        break;
    }
    case 12: {  // OSC and DCS strings, ended or not
        out += in.next() % 2 ? "\x1b]" : "\x1bP";
        out += std::to_string(in.next() % 120) + ";";
        const unsigned length = in.next() % 40;
        for (unsigned k = 0; k < length; ++k) out += static_cast<char>(' ' + in.next() % 95);
        const unsigned end = in.next() % 4;
        out += end == 0 ? "\a" : end == 1 ? "\x1b\\" : end == 2 ? "\xc2\x9c" : "";
        break;
    }
    case 13: {
        out += "\x1b[?" + std::to_string(modes[in.next() % modes.size()]);
        out += in.next() % 2 ? 'h' : 'l';
        break;
    }
    case 14: out += "\x1b[" + number(in) + ";" + number(in) + "r"; break;
    case 15: out += "\x1b[" + number(in) + "LMSTb@P"[in.next() % 7]; break;
    case 16: out += "\x1b[" + number(in) + ";" + number(in) + "H"; break;
    case 17: cuts.push_back(Cut{out.size(), in.next() % 2 == 0}); break;
    case 18: out += static_cast<char>(in.next()); break;
    case 19: {  // a field written in place
        out += "\x1b[" + std::to_string(in.next() % 26 + 1) + ";" + std::to_string(in.next() % 82 + 1) + "H";
        if (in.next() % 2) colours(in, out);
        text(in, out, in.next() % 90 + 1);
        break;
    }
    case 20: {  // a row of a full-screen program's frame
        out += "\x1b[" + std::to_string(in.next() % 25 + 1) + ";1H";
        if (in.next() % 2) colours(in, out);
        text(in, out, in.next() % 100);
        out += in.next() % 2 ? "\x1b[0m\x1b[K" : "\x1b[K";
        break;
    }
    case 21: {  // what decides how printable ASCII shows
        static constexpr std::array<std::string_view, 24> textModes = {
            "\x1b[4h", "\x1b[4l", "\x1b[?69h", "\x1b[?69l", "\x0e", "\x0f", "\x1b(0", "\x1b(B", "\x1b)0", "\x1b)B",
            "\x1bn", "\x1bo", "\x1b" "7", "\x1b" "8", "\x1b[s", "\x1b[u", "\x1b[!p", "\x1b#6", "\x1b#5",
            "\x1b[?7l", "\x1b[?7h", "\x1b[5;60s", "\x1b[?1049h", "\x1b[?1049l"};
        out += textModes[in.next() % textModes.size()];
        break;
    }
    case 22: text(in, out, in.next() % 200 + 1); break;
    case 23: out += std::string(in.next() % 6 + 1, ';') + "m" + "\x1b[" + std::string(in.next() % 24, ';') + "m"; break;
    default: out += "\x1b[H"; break;
    }
}

// libvterm's own screen, fed the whole output at once.
class ReferenceScreen {
public:
    ReferenceScreen() : vterm_(vterm_new(screenRows, screenColumns)) {
        vterm_set_utf8(vterm_, 1);
        screen_ = vterm_obtain_screen(vterm_);
        vterm_screen_enable_altscreen(screen_, 1);
        static const VTermScreenCallbacks callbacks = [] {
            VTermScreenCallbacks c{};
            c.settermprop = &ReferenceScreen::setTermProperty;
            return c;
        }();
        vterm_screen_set_callbacks(screen_, &callbacks, this);
        vterm_screen_reset(screen_, 1);
        palette_ = cadencer::ChildEmulator::paletteOf(vterm_obtain_state(vterm_));
    }
    ~ReferenceScreen() { vterm_free(vterm_); }
    ReferenceScreen(const ReferenceScreen&) = delete;
    ReferenceScreen& operator=(const ReferenceScreen&) = delete;

    void feed(std::string_view bytes) { vterm_input_write(vterm_, bytes.data(), bytes.size()); }

    // The cell as the model keeps it: PC colours, bold as the bright form of the
    // foreground (before reverse swaps the two), blink as 16 more.
    cadencer::Cell cell(int row, int column) {
        VTermScreenCell cell = get(row, column);
        cadencer::Cell model;
        const bool erased = cell.chars[0] == 0;
        // The model shows a reversed screen (DECSCNM) plainly, and erases
        // without the reverse (libvterm 0.1.4 keeps it in erased cells, 0.3 not).
        if (reverseScreen_) cell.attrs.reverse = !cell.attrs.reverse;
        if (erased) cell.attrs.reverse = false;
        model.glyph = cell.chars[0] == static_cast<uint32_t>(-1) ? cadencer::rightHalf
                      : erased                                 ? U' '
                                                               : static_cast<char32_t>(cell.chars[0]);
        for (std::size_t k = 0; k < model.marks.size() && cell.chars[0] != 0 && cell.chars[k + 1] != 0; ++k)
            model.marks[k] = static_cast<char32_t>(cell.chars[k + 1]);
        int foreground = nearest(cell.fg, 7);
        const int background = nearest(cell.bg, 0);
        if (cell.attrs.bold && foreground < 8) foreground += 8;
        model.foreground = cell.attrs.reverse ? background : foreground;
        model.background = cell.attrs.reverse ? foreground : background;
        if (cell.attrs.blink) model.foreground += 16;
        model.underline = cell.attrs.underline != 0;
        return model;
    }
    bool erased(int row, int column) { return get(row, column).chars[0] == 0; }
    // Which cell of a glyph this is, past its first: 1 for the right half
    // of a wide character, 2 and up for the cells that libvterm adds for a
    // wide mark on a character (which the model keeps blank); else 0.
    int continuation(int row, int column) {
        int count = 0;
        while (column - count >= 0 && get(row, column - count).chars[0] == static_cast<uint32_t>(-1)) ++count;
        return count;
    }
    // Whether the cell holds a wide character, which the model may have
    // blanked: where its right half was written over, or a move or an
    // erase (inside margins, say) split it from its right half, libvterm
    // keeps the left half (and takes any right half that lands next to it
    // for its own); the model blanks it, as a terminal does.
    bool wide(int row, int column) {
        const uint32_t glyph = get(row, column).chars[0];
        return glyph != 0 && glyph != static_cast<uint32_t>(-1) && cadencer::cellWidth(static_cast<char32_t>(glyph)) == 2;
    }
    VTermPos cursor() {
        VTermPos position{};
        vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
        return position;
    }

private:
    VTermScreenCell get(int row, int column) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
        return cell;
    }

    static int setTermProperty(VTermProp property, VTermValue* value, void* user) {
        if (property == VTERM_PROP_REVERSE) static_cast<ReferenceScreen*>(user)->reverseScreen_ = value->boolean != 0;
        return 1;
    }

    int nearest(VTermColor colour, int fallback) {
        return cadencer::ChildEmulator::nearestPcColour(colour, fallback, palette_, vterm_obtain_state(vterm_));
    }

    VTerm* vterm_;
    VTermScreen* screen_;
    cadencer::ChildEmulator::Palette palette_{};
    bool reverseScreen_ = false;
};

std::string shown(const cadencer::Cell& cell) {
    char text[64];
    std::snprintf(text, sizeof text, "U+%04X%s%s fg %d bg %d%s", static_cast<unsigned>(cell.glyph),
                  cell.marks[0] ? " +mark" : "", cell.marks[1] ? " +mark" : "", cell.foreground, cell.background,
                  cell.underline ? " underlined" : "");
    return text;
}

// The output an input stands for, as C++ string literals, one per read
// ("|" where the screen is copied out): what a test of a find is made of.
void show(std::string_view output, const std::vector<Cut>& cuts) {
    std::size_t from = 0;
    for (const Cut& cut : cuts) {
        std::string literal = "\"";
        for (const char byte : output.substr(from, cut.at - from)) {
            const auto value = static_cast<unsigned char>(byte);
            if (value >= 0x20 && value < 0x7f && byte != '"' && byte != '\\') {
                literal += byte;
            } else {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02x\"\"", value);
                literal += escaped;
            }
        }
        std::fprintf(stderr, "%s\"%s\n", literal.c_str(), cut.refresh ? " |" : "");
        from = cut.at;
    }
}

[[noreturn]] void differ(const char* what, int row, int column, const std::string& ours, const std::string& theirs) {
    std::fprintf(stderr, "%s differs at row %d column %d: ours %s, libvterm's %s\n", what, row + 1, column + 1,
                 ours.c_str(), theirs.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    std::string output;
    std::vector<Cut> cuts;
    while (!in.done() && output.size() < 6000) generate(in, output, cuts);
    cuts.push_back(Cut{output.size(), true});
    if (std::getenv("CHILD_SCREEN_SHOW")) show(output, cuts);

    // The guard, cut the same way, gives the same bytes as in one piece.
    cadencer::OutputGuard wholeGuard;
    std::string whole;
    wholeGuard.filter(output, whole);
    cadencer::OutputGuard pieceGuard;
    std::string pieces;
    std::size_t from = 0;
    for (const Cut& cut : cuts) {
        pieceGuard.filter(std::string_view(output).substr(from, cut.at - from), pieces);
        from = cut.at;
    }
    if (pieces != whole) {
        std::fprintf(stderr, "the guard's output depends on the reads\n");
        std::abort();
    }

    ReferenceScreen reference;
    reference.feed(whole);

    cadencer::Screen model;
    cadencer::ChildEmulator emulator(-1, cadencer::TextEncoding{});
    emulator.load(model);
    from = 0;
    for (const Cut& cut : cuts) {
        emulator.feed(std::string_view(output).substr(from, cut.at - from));
        from = cut.at;
        if (cut.refresh) emulator.copyInto(model);
    }

    for (int row = 0; row < screenRows; ++row) {
        for (int column = 0; column < screenColumns; ++column) {
            const cadencer::Cell ours = model.cell(row + 1, column + 1);
            const cadencer::Cell theirs = reference.cell(row, column);
            // An erased cell shows its background alone, the right half of
            // a wide character the colours of its left. A right half left
            // over from a wide character whose left half was written over
            // is kept by libvterm (which then counts the character before
            // it as wide) and blanked by the model, as a terminal does.
            const int continuation = reference.continuation(row, column);
            const bool same = reference.erased(row, column)
                                  ? ours.glyph == U' ' && ours.marks == cadencer::Cell{}.marks &&
                                        ours.background == theirs.background
                              : continuation == 1 ? ours.isRightHalf() || ours.glyph == U' '  
                              : continuation > 1  ? ours.glyph == U' '
                                                  : ours == theirs || (ours.glyph == U' ' && reference.wide(row, column));
            if (!same) differ("a cell", row, column, shown(ours), shown(theirs));
        }
    }
    const VTermPos cursor = reference.cursor();
    if (model.cursorRow() != cursor.row + 1 || model.cursorColumn() != cursor.col + 1)
        differ("the cursor", model.cursorRow() - 1, model.cursorColumn() - 1, "here",
               "at row " + std::to_string(cursor.row + 1) + " column " + std::to_string(cursor.col + 1));
    return 0;
}
