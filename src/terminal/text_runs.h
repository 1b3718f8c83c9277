// What the emulator writes to libvterm, read for runs of printable ASCII
// that the emulator may put into its cells itself, and for the few modes
// that decide whether such a run shows as its own characters.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace cadencer {

// Reads the guard's output in order (whole sequences; a control string
// may go on in the next output, and ends with ST). Printable ASCII shows
// as itself, a cell a character from the cursor on, unless insertion
// (IRM) is on, the set in GL is another than ASCII (the DEC line-drawing
// set, say) or left and right margins (DECLRMM) may be set. Where it is
// unsure (a saved cursor restored, which some terminals restore the
// character sets with), it takes the set for another than ASCII until one
// is designated again.
class TextRuns {
public:
    struct Run {
        std::size_t start;
        std::size_t end;
    };
    // The next run of printable ASCII outside a control string from `from`
    // on, at least `shortest` long (start and end at the end of `bytes`
    // where none is), with the modes set before it read.
    Run next(std::string_view bytes, std::size_t from, std::size_t shortest);
    bool plain() const { return !inserting_ && !margins_ && charsets_.ascii[charsets_.left]; }

private:
    std::size_t escape(std::string_view bytes, std::size_t at);
    void controlSequence(char leader, long first, std::string_view intermediates, char final);
    void escapeSequence(std::string_view intermediates, char final);
    void reset();
    void restoreCursor();

    // G0 to G3, whether each holds ASCII, and which of them is GL.
    struct Charsets {
        std::array<bool, 4> ascii{true, true, true, true};
        std::size_t left = 0;
    };
    Charsets charsets_;
    Charsets saved_{{false, false, false, false}, 0};
    bool inserting_ = false;
    bool margins_ = false;
    bool inString_ = false;
};

}  // namespace cadencer
