// A command's output made safe for libvterm before the emulator reads it:
// valid UTF-8 only, control sequences of bounded size, no repeat of nothing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cadencer {

// A filter on the output, read by read. What it passes is the same however
// the output was cut into reads, and libvterm (0.1.4 and 0.3 alike) reads
// it without crashing, hanging or reading memory it never set:
// - Only valid UTF-8 passes. A character cut by the end of a read waits for
//   the next one; a byte that starts or continues no valid character
//   becomes U+FFFD, as a terminal shows it.
// - C1 controls written as characters (U+0080 to U+009F) are dropped:
//   libvterm gives them a width of -1. So are the few combining marks in
//   East Asian wide blocks, to which libvterm gives a width of 2 or 0
//   depending on where the reads were cut.
// - An escape sequence or a control sequence passes only once whole, so
//   that libvterm is never in the middle of one where the guard is not;
//   one with intermediates whose final would start another (CSI, a
//   string, a single shift) is dropped, as libvterm 0.1.4 would start it. A
//   control sequence (CSI) passes with at most 16 parameters,
//   each at most 9999 (a count that large already covers the screen).
//   Colours (SGR) with more become several sequences of the same meaning;
//   any other sequence keeps its first 16. Modes (SM, RM) become a
//   sequence each, since libvterm sets only the first a sequence names. A
//   sequence that a byte outside its syntax cuts short is dropped.
// - A repeat (REP, CSI b) passes only after a printable ASCII character, the
//   one kind whose width every libvterm agrees on; before any, or after a
//   combining mark, libvterm would repeat it without end.
// - Control strings (OSC, DCS) end with ST whatever ended them, and lose
//   the controls inside them, since libvterm's versions differ on those;
//   APC, PM and SOS strings, which 0.1.4 does not know, are dropped whole.
// - Protection of cells (DECSCA) is dropped: the model keeps none, so that
//   a selective erase erases all, as libvterm then does too.
// - The single shifts (SS2, SS3: ESC N, ESC O) are dropped. libvterm 0.1.4
//   ignores them; 0.3 reads the next character alone, apart from the marks
//   after it, which at the last column it then puts on the next row.
// - An ASCII character right after one past ASCII gets a NUL (which does
//   nothing) before it, so that libvterm reads it through the character
//   set chosen for ASCII (the DEC line-drawing set, say) as it reads any
//   other, rather than as part of a UTF-8 run.
// Where to end a write of at most `longest` bytes of what the guard
// passed, for libvterm, which reads a character split between writes as
// two, and marks in a later write than their character apart from it at
// the last column: before an ASCII byte where there is one, else before a
// character.
std::size_t endOfWrite(std::string_view bytes, std::size_t longest);

class OutputGuard {
public:
    // Appends what passes of `bytes` to `out`.
    void filter(std::string_view bytes, std::string& out);
    // Whether what passed so far ends with a printed character, so that
    // combining marks that the next read passes first belong to it (what
    // the guard still holds, an ESC say, may yet pass as nothing).
    bool endsWithCharacter() const { return printedLast_; }
    // The last printed character. What libvterm shows for an ASCII one
    // differs where a character set (the DEC line-drawing set, say) stands
    // for it.
    char32_t lastPrinted() const { return lastPrinted_; }

    // The largest number of parameters and the largest value passed on.
    static constexpr std::size_t mostParameters = 16;
    static constexpr long largestValue = 9999;

private:
    void take(char32_t character, std::string& out);
    void text(char32_t character, std::string& out);
    void escape(char32_t character, std::string& out);
    void escapeIntermediate(char32_t character, std::string& out);
    void sequence(char32_t character, std::string& out);
    void string(char32_t character, std::string& out);
    void endSequence(char final, std::string& out);
    void resetSequence();

    enum class State { Text, Escape, EscapeIntermediate, Sequence, String, StringEscape };
    State state_ = State::Text;
    std::string partial_;  // the start of a character that the last read cut off
    char32_t lastPrinted_ = 0;
    // Whether the last thing passed was a printed character, and one past
    // ASCII; and what the character being taken printed, or 0.
    bool printedLast_ = false;
    bool afterWide_ = false;
    char32_t printed_ = 0;

    // The control sequence being read: a leader (?, >, =, <), parameters,
    // each with the separator before it (; or :), and intermediates.
    struct Parameter {
        long value = -1;  // -1 where none was given
        char separator = ';';
    };
    char leader_ = 0;
    std::vector<Parameter> parameters_;
    std::string intermediates_;
    bool malformed_ = false;
    bool passString_ = false;  // the control string being read passes (OSC, DCS), or not
};

}  // namespace cadencer
