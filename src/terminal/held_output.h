// A command's output held back from the emulator, read once as it arrives:
// plain text that only scrolls off the screen is cut out and never parsed.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace cadencer {

class HeldOutput {
public:
    // Takes the next output in order. True when the emulator must read
    // what is held now: output that is not plain, or a full hold.
    bool add(std::string_view bytes);
    bool empty() const { return held_.empty() && !cut_; }
    // Whether nothing will be held again (more than colours was set), so
    // that output may go to the emulator without passing through the hold.
    bool passesThrough() const { return !coloursOnly_ && empty(); }
    // Gives the emulator, in order, what shows the same as all the output
    // since the last release, and empties the hold.
    void release(const std::function<void(std::string_view)>& read);

private:
    // A line feed after a CR: where the held text can be cut.
    struct LineEnd {
        std::size_t after;  // the offset after the line feed
        long rows;          // rows advanced up to here
        long reset;         // the offset of the last SGR sequence that resets every colour before it, or -1
        char printed;       // the last character printed before it, or 0
    };

    void scan(std::size_t from);
    void endLine(std::size_t at);
    void endSequence();
    long wraps() const;
    void cut(const LineEnd& end);
    std::string coloursBefore(const LineEnd& end) const;

    enum class Scanning { Text, Escape, Sequence };
    // The parse, across releases: a sequence may go on in the next output.
    Scanning scanning_ = Scanning::Text;
    bool sequenceIsSgr_ = true;
    std::size_t sequenceStart_ = 0;
    bool coloursOnly_ = true;  // nothing but text and SGR sequences since the emulator began

    // What is held, and whether all of it so far is plain: ASCII text, CR,
    // LF, tab, backspace, bell and SGR sequences, read from a plain state.
    std::string held_;
    bool plain_ = false;
    // Rows counted since the hold began, low where unsure: a line feed is
    // one; a line begun after a CR with only text and colours in it adds one
    // for each time it wraps.
    long rows_ = 0;
    long written_ = 0;    // characters of the line so far
    bool exact_ = false;  // whether the line began in column 1 and holds only text and colours
    long lastReset_ = -1;
    char lastPrinted_ = 0;  // the last character printed in the hold, or 0
    // The line ends with fewer than a screen of rows after them, oldest first.
    std::array<LineEnd, 32> ends_{};
    std::size_t firstEnd_ = 0;
    std::size_t endCount_ = 0;
    // The latest line end with a screen of rows before and after it.
    bool haveCut_ = false;
    LineEnd cutAt_{};
    // Whether text was cut out, the colours it leaves set, the last
    // character it printed (what a repeat, CSI b, repeats), and the rows a
    // later cut must leave before it (counted from the start of the hold).
    bool cut_ = false;
    std::string carriedColours_;
    char carriedPrinted_ = 0;
    long rowsBeforeCut_ = 0;
};

}  // namespace cadencer
