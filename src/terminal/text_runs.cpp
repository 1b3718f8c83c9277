// The scan of the guard's output: text, escape and control sequences whole,
// control strings up to their ST.
#include "terminal/text_runs.h"

#include "text/utf8.h"

namespace cadencer {

TextRuns::Run TextRuns::next(std::string_view bytes, std::size_t from, std::size_t shortest, bool everySequence) {
    const std::size_t size = bytes.size();
    for (std::size_t at = from; at < size;) {
        if (inString_) {
            const std::size_t end = bytes.find('\x1b', at);
            if (end == std::string_view::npos) break;
            inString_ = false;
            at = end + 2;
            continue;
        }
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte >= 0x20 && byte < 0x7f) {
            const std::size_t run = printableRun(bytes.data() + at, size - at);
            if (run >= shortest) return Run{at, at + run};
            at += run;
        } else if (byte == 0x1b) {
            std::size_t end = at;
            if (const char final = plainSequence(bytes, at, end); final != 0) {
                if (everySequence || final == 'H' || final == 'f') return Run{at, end, final};
                at = end;  // an erase or colours, which change none of the modes
                continue;
            }
            at = escape(bytes, at);
        } else {
            if (byte == 0x0e) charsets_.left = 1;  // LS1 (SO)
            if (byte == 0x0f) charsets_.left = 0;  // LS0 (SI)
            ++at;
        }
    }
    return Run{size, size};
}

// ESC [, digits and semicolons, and H, f, K or m: that final byte, and
// in `end` where the sequence ends; 0 for any other.
char TextRuns::plainSequence(std::string_view bytes, std::size_t at, std::size_t& end) {
    const std::size_t size = bytes.size();
    end = at + 1;
    if (end >= size || bytes[end] != '[') return 0;
    count_ = 1;
    parameters_[0] = -1;
    int digits = 0;
    for (++end; end < size; ++end) {
        const char byte = bytes[end];
        if (byte >= '0' && byte <= '9') {
            if (++digits > 5) return 0;
            int& value = parameters_[count_ - 1];
            value = (value < 0 ? 0 : value * 10) + (byte - '0');
        } else if (byte == ';') {
            if (count_ == mostParameters) return 0;
            parameters_[count_++] = -1;
            digits = 0;
        } else if (byte == 'H' || byte == 'f' || byte == 'K' || byte == 'm') {
            ++end;
            return byte;
        } else {
            return 0;
        }
    }
    return 0;
}

// A control sequence's parameters from `at` on, a subparameter (after a
// colon) as one of them, large numbers held at a million, which names no
// mode; where they end.
std::size_t TextRuns::readParameters(std::string_view bytes, std::size_t at) {
    count_ = 1;
    parameters_[0] = -1;
    for (; at < bytes.size() && bytes[at] >= '0' && bytes[at] <= ';'; ++at) {
        const char byte = bytes[at];
        if (byte == ':' || byte == ';') {
            if (count_ < mostParameters) parameters_[count_++] = -1;
            continue;
        }
        int& value = parameters_[count_ - 1];
        value = value >= 1'000'000 ? value : (value < 0 ? 0 : value * 10) + (byte - '0');
    }
    return at;
}

// The sequence that starts with the ESC at `at`; where it ends.
std::size_t TextRuns::escape(std::string_view bytes, std::size_t at) {
    const std::size_t size = bytes.size();
    std::size_t end = at + 1;
    if (end >= size) return size;
    if (bytes[end] == ']' || bytes[end] == 'P') {  // OSC, DCS
        inString_ = true;
        return end + 1;
    }
    if (bytes[end] != '[') {
        while (end < size && bytes[end] >= 0x20 && bytes[end] < 0x30) ++end;
        if (end >= size) return size;
        escapeSequence(bytes.substr(at + 1, end - at - 1), bytes[end]);
        return end + 1;
    }
    ++end;
    const char leader = end < size && bytes[end] >= '<' && bytes[end] <= '?' ? bytes[end++] : 0;
    end = readParameters(bytes, end);
    const std::size_t intermediates = end;
    while (end < size && bytes[end] >= 0x20 && bytes[end] < 0x30) ++end;
    if (end >= size) return size;
    controlSequence(leader, bytes.substr(intermediates, end - intermediates), bytes[end]);
    return end + 1;
}

void TextRuns::controlSequence(char leader, std::string_view intermediates, char final) {
    // A soft reset (DECSTR) changes none of these in libvterm 0.1.4; where
    // a later one resets them, it only makes them plainer: left alone.
    if (!intermediates.empty()) return;
    const int first = parameter(0, -1);
    const bool set = final == 'h';
    if (final == 'h' || final == 'l') {
        if (leader == 0 && first == 4) inserting_ = set;  // IRM
        if (leader == '?')
            for (std::size_t k = 0; k < count_; ++k) decMode(parameters_[k], set, k == 0);
    } else if (leader == 0 && final == 's' && !margins_) {  // SCOSC; DECSLRM where margins are on
        saved_ = charsets_;
    } else if (leader == 0 && final == 'u') {  // SCORC
        restoreCursor();
    }
}

// A DEC mode set or reset by a sequence's first parameter, which every
// libvterm reads, or by a later one, which only some read: a later one may
// set a mode but never resets one, and where it saves the cursor the
// saved sets are unsure.
void TextRuns::decMode(int mode, bool set, bool first) {
    if (mode == 69 && (set || first)) margins_ = set;  // DECLRMM
    if (mode == 6 && (set || first)) origin_ = set;    // DECOM
    if (mode == 1048 || mode == 1049) {
        if (!set)
            restoreCursor();
        else if (first)
            saved_ = charsets_;
        else
            saved_ = Charsets{{false, false, false, false}, charsets_.left};
    }
}

void TextRuns::escapeSequence(std::string_view intermediates, char final) {
    if (intermediates.empty()) {
        switch (final) {
        case '7': saved_ = charsets_; break;    // DECSC
        case '8': restoreCursor(); break;       // DECRC
        case 'c': reset(); break;               // RIS
        case 'n': charsets_.left = 2; break;    // LS2
        case 'o': charsets_.left = 3; break;    // LS3
        default: break;
        }
        return;
    }
    // A designation of a set of 94 characters to G0 to G3 (ESC ( to ESC +),
    // or of 96 to G1 to G3 (ESC - to ESC /): ASCII only as ESC ( B and the like.
    const char designator = intermediates[0];
    if (designator >= '(' && designator <= '+')
        charsets_.ascii[static_cast<std::size_t>(designator - '(')] = intermediates.size() == 1 && final == 'B';
    else if (designator >= '-' && designator <= '/')
        charsets_.ascii[static_cast<std::size_t>(designator - ',')] = false;
}

// What a full reset (RIS) sets; the saved cursor stays.
void TextRuns::reset() {
    charsets_ = Charsets{};
    inserting_ = margins_ = origin_ = false;
}

// The sets as they are or as saved, whichever the terminal takes: ASCII
// only where both are.
void TextRuns::restoreCursor() {
    for (std::size_t set = 0; set < charsets_.ascii.size(); ++set)
        charsets_.ascii[set] = charsets_.ascii[set] && saved_.ascii[set];
    if (saved_.left != charsets_.left) charsets_.ascii[charsets_.left] = charsets_.ascii[saved_.left] = false;
}

}  // namespace cadencer
