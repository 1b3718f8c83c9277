// What the emulator writes to libvterm, read for runs of printable ASCII
// and the plainest cursor moves, erases and colours, which the emulator may
// take into its cells itself, and for the few modes that decide whether
// text shows as its own characters and where a move goes.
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
// is designated again; a mode that a later parameter of a DEC mode
// sequence sets counts as set, since libvterm 0.3 reads every parameter
// there and 0.1 the first.
class TextRuns {
public:
    static constexpr std::size_t mostParameters = 16;  // as many as libvterm keeps
    // A run of text, or a control sequence in its plainest form: no leader
    // or intermediates, at most 16 parameters that are plain numbers of at
    // most five digits, a cursor move (CUP, HVP), an erase in the row (EL)
    // or colours (SGR).
    struct Run {
        std::size_t start;
        std::size_t end;
        char final = 0;  // the sequence's final byte; 0 for text
    };
    // The next run of printable ASCII outside a control string from `from`
    // on, at least `shortest` long, or the next plain cursor move (and
    // with `everySequence` the next plain erase or colours too) if that
    // comes first (start and end at the end of `bytes` where there is
    // none), with the modes set before it read.
    Run next(std::string_view bytes, std::size_t from, std::size_t shortest, bool everySequence);
    bool plain() const { return !inserting_ && !margins_ && charsets_.ascii[charsets_.left]; }
    // Whether origin mode (DECOM) may be on, which puts a move's row and
    // column within the scroll region.
    bool origin() const { return origin_; }
    // The parameters of the sequence `next` gave last: how many (one where
    // there are none), and each, or `fallback` where it is left out.
    std::size_t count() const { return count_; }
    int parameter(std::size_t index, int fallback) const {
        return index < count_ && parameters_[index] >= 0 ? parameters_[index] : fallback;
    }

private:
    std::size_t escape(std::string_view bytes, std::size_t at);
    char plainSequence(std::string_view bytes, std::size_t at, std::size_t& end);
    std::size_t readParameters(std::string_view bytes, std::size_t at);
    void controlSequence(char leader, std::string_view intermediates, char final);
    void decMode(int mode, bool set, bool first);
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
    bool origin_ = false;
    bool inString_ = false;
    std::array<int, mostParameters> parameters_{};  // -1 where one is left out
    std::size_t count_ = 0;
};

}  // namespace cadencer
