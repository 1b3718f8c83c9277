// The scan is a state machine across reads (Scanning: text, escape,
// sequence), so that a sequence split between two reads is still known.
#include "terminal/held_output.h"

#include "console/screen.h"
#include "text/utf8.h"

namespace cadencer {
namespace {

// Plain output held back, at most; and the colours carried past cuts.
constexpr std::size_t holdLimit = 16384;
constexpr std::size_t carriedLimit = 4096;

bool isParameter(unsigned char byte) { return (byte >= '0' && byte <= '9') || byte == ';' || byte == ':'; }

}  // namespace

bool HeldOutput::add(std::string_view bytes) {
    if (empty()) plain_ = coloursOnly_ && scanning_ == Scanning::Text;
    const std::size_t from = held_.size();
    held_.append(bytes);
    scan(from);
    if (haveCut_) {
        haveCut_ = false;
        cut(cutAt_);
    }
    return !plain_ || held_.size() >= holdLimit || carriedColours_.size() >= carriedLimit;
}

// One pass over what came: the parse's state, and while all is plain, the
// rows advanced and the places where the text could be cut.
void HeldOutput::scan(std::size_t from) {
    const char* data = held_.data();
    const std::size_t size = held_.size();
    for (std::size_t at = from; at < size; ++at) {
        if (scanning_ == Scanning::Text) {
            const std::size_t run = printableRun(data + at, size - at);
            if (run > 0) lastPrinted_ = data[at + run - 1];
            written_ += static_cast<long>(run);
            at += run;
            if (at == size) break;
        }
        const auto byte = static_cast<unsigned char>(data[at]);
        switch (scanning_) {
        case Scanning::Text:
            if (byte == 0x1b) {
                sequenceStart_ = at;
                // A whole SGR sequence at once, the usual case in coloured output.
                std::size_t end = at + 2;
                if (end < size && data[at + 1] == '[') {
                    while (end < size && isParameter(static_cast<unsigned char>(data[end]))) ++end;
                    if (end < size && data[end] == 'm') {
                        if (plain_) endSequence();
                        at = end;
                        break;
                    }
                }
                scanning_ = Scanning::Escape;
            } else if (byte == '\n') {
                if (plain_) endLine(at);
            } else if (byte == '\r') {
                rows_ += wraps();
                written_ = 0;
                exact_ = true;
            } else if (byte == '\t' || byte == '\b') {
                exact_ = false;
            } else if (byte >= 0x7f || byte == 0) {
                // Sets nothing, but a cut must not split a character, and
                // DEL and NUL (which the guard puts after one) take no cell.
                plain_ = false;
            } else if (byte != '\a') {
                coloursOnly_ = plain_ = false;
            }
            break;
        case Scanning::Escape:
            if (byte == '[') {
                scanning_ = Scanning::Sequence;
                sequenceIsSgr_ = true;
            } else {
                coloursOnly_ = plain_ = false;
                scanning_ = Scanning::Text;
            }
            break;
        case Scanning::Sequence:
            // The parameters of an SGR sequence, at once.
            while (at + 1 < size && isParameter(static_cast<unsigned char>(data[at]))) ++at;
            if (isParameter(static_cast<unsigned char>(data[at]))) break;
            if (const auto final = static_cast<unsigned char>(data[at]); final >= 0x40 && final <= 0x7e) {
                if (!sequenceIsSgr_ || final != 'm')
                    coloursOnly_ = plain_ = false;
                else if (plain_)
                    endSequence();
                scanning_ = Scanning::Text;
            } else {
                sequenceIsSgr_ = false;
            }
            break;
        }
    }
}

// A line feed at `at`. Since the emulator began, nothing but colours was
// set, so the scroll region is the whole screen, lines wrap and tab stops
// are every eight columns: text before a CR LF that has a screen of rows
// before and after it scrolls away whole and leaves the cursor in column 1
// of the last row, as a CR and a screen of line feeds do, given the same
// colours.
void HeldOutput::endLine(std::size_t at) {
    rows_ += 1 + wraps();
    // The next line begins in column 1 only where this one was left there.
    exact_ = exact_ && written_ == 0;
    written_ = 0;
    while (endCount_ > 0 && rows_ - ends_[firstEnd_].rows >= screenRows) {
        if (ends_[firstEnd_].rows - rowsBeforeCut_ >= screenRows) {
            haveCut_ = true;
            cutAt_ = ends_[firstEnd_];
        }
        firstEnd_ = (firstEnd_ + 1) % ends_.size();
        --endCount_;
    }
    // Each line end has one row more than the one before, so fewer than a
    // screen of them wait here.
    if (at > 0 && held_[at - 1] == '\r') {
        ends_[(firstEnd_ + endCount_) % ends_.size()] = LineEnd{at + 1, rows_, lastReset_, lastPrinted_};
        ++endCount_;
    }
}

// The times the line so far wrapped, where that is known.
long HeldOutput::wraps() const { return exact_ && written_ > 0 ? (written_ - 1) / screenColumns : 0; }

// An SGR sequence just ended: one that resets every colour makes those before it count for nothing.
void HeldOutput::endSequence() {
    // Its parameters start with nothing, a 0 alone or an empty one; the 'm' is there to be read.
    const char* parameters = held_.data() + sequenceStart_ + 2;
    if (parameters[0] == '0') ++parameters;
    if (*parameters == 'm' || *parameters == ';') lastReset_ = static_cast<long>(sequenceStart_);
}

// The colours set at a line end: those carried past the last cut, unless
// reset since, and the SGR sequences held up to it.
std::string HeldOutput::coloursBefore(const LineEnd& end) const {
    std::string colours = end.reset < 0 ? carriedColours_ : std::string();
    const std::size_t from = end.reset < 0 ? 0 : static_cast<std::size_t>(end.reset);
    for (std::size_t at = held_.find('\x1b', from); at < end.after; at = held_.find('\x1b', at + 1)) {
        const std::size_t close = held_.find('m', at);
        colours.append(held_, at, close + 1 - at);
    }
    return colours;
}

void HeldOutput::cut(const LineEnd& end) {
    carriedColours_ = coloursBefore(end);
    if (end.printed != 0) carriedPrinted_ = end.printed;
    cut_ = true;
    // Later line ends count their rows after the cut's stand-in of a screen of line feeds.
    rowsBeforeCut_ = end.rows - screenRows;
    const std::size_t length = end.after;
    held_.erase(0, length);
    auto shifted = [length](long offset) { return offset >= static_cast<long>(length) ? offset - static_cast<long>(length) : -1L; };
    for (std::size_t k = 0; k < endCount_; ++k) {
        LineEnd& later = ends_[(firstEnd_ + k) % ends_.size()];
        later.after -= length;
        later.reset = shifted(later.reset);
    }
    lastReset_ = shifted(lastReset_);
    if (scanning_ != Scanning::Text && sequenceStart_ >= length) sequenceStart_ -= length;
}

void HeldOutput::release(const std::function<void(std::string_view)>& read) {
    // The cut text's stand-in: its last character, in column 1 of a row
    // that the screen of line feeds after it scrolls away, and its colours.
    if (cut_) {
        std::string standIn = "\r";
        if (carriedPrinted_ != 0) standIn = standIn + carriedPrinted_ + "\r";
        read(standIn + carriedColours_ + std::string(screenRows, '\n'));
    }
    if (!held_.empty()) read(held_);
    held_.clear();
    cut_ = false;
    carriedColours_.clear();
    carriedPrinted_ = lastPrinted_ = 0;
    plain_ = false;
    rows_ = written_ = 0;
    exact_ = false;
    lastReset_ = -1;
    firstEnd_ = endCount_ = 0;
    haveCut_ = false;
    rowsBeforeCut_ = 0;
}

}  // namespace cadencer
