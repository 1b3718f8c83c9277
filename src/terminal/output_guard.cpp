// The guard before libvterm, in two layers: UTF-8 is decoded first
// (filter), then each character moves a state machine over ECMA-48's
// syntax (take): text, an escape sequence, a control sequence, a control
// string (OSC, DCS, APC, PM, SOS).
#include "terminal/output_guard.h"

#include <algorithm>

#include "text/utf8.h"

namespace cadencer {
namespace {

constexpr char32_t escapeCharacter = 0x1b;
constexpr char32_t replacement = 0xfffd;

bool isCancel(char32_t character) { return character == 0x18 || character == 0x1a; }  // CAN, SUB
// The combining marks in East Asian wide blocks (ideographic tone marks,
// kana sound marks): libvterm adds a width of 2 for one where it reads it
// with its character, and nothing where the character came in an earlier
// write, so that what follows lands in columns that depend on the reads.
bool isWideMark(char32_t character) {
    return (character >= 0x302a && character <= 0x302f) || character == 0x3099 || character == 0x309a;
}
bool isPrintableAscii(char32_t character) { return character >= 0x20 && character < 0x7f; }

// How many bytes from `at` begin a valid UTF-8 sequence without ending it,
// or would if the bytes went on; 0 where the first byte starts none.
std::size_t validPrefix(std::string_view bytes, std::size_t at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    const std::size_t length = lead >= 0xc2 && lead <= 0xdf ? 2 : lead >= 0xe0 && lead <= 0xef ? 3
                               : lead >= 0xf0 && lead <= 0xf4                                  ? 4
                                                                                               : 0;
    if (length == 0) return 0;
    std::size_t have = 1;
    for (; have < length && at + have < bytes.size(); ++have) {
        const auto next = static_cast<unsigned char>(bytes[at + have]);
        // The second byte narrows the range: no overlong form, surrogate or value past U+10FFFF.
        const unsigned char low = have == 1 && lead == 0xe0 ? 0xa0 : have == 1 && lead == 0xf0 ? 0x90 : 0x80;
        const unsigned char high = have == 1 && lead == 0xed ? 0x9f : have == 1 && lead == 0xf4 ? 0x8f : 0xbf;
        if (next < low || next > high) break;
    }
    return have < length ? have : 0;
}

// The length of a whole control sequence at `at` that passes as it is (a
// leader, at most mostParameters parameters of at most four digits each
// without a leading zero, no intermediates, one mode at most, no repeat),
// or 0: any other goes through the state machine.
std::size_t plainSequence(std::string_view bytes, std::size_t at) {
    const std::size_t size = bytes.size();
    std::size_t end = at + 1;
    if (end >= size || bytes[end] != '[') return 0;
    ++end;
    if (end < size && bytes[end] >= '<' && bytes[end] <= '?') ++end;
    std::size_t count = 1;
    std::size_t digits = 0;
    for (bool zero = false; end < size; ++end) {
        const char byte = bytes[end];
        if (byte >= '0' && byte <= '9') {
            if (zero || ++digits > 4) return 0;
            zero = digits == 1 && byte == '0';
        } else if (byte == ';') {
            if (++count > OutputGuard::mostParameters) return 0;
            digits = 0;
            zero = false;
        } else {
            break;
        }
    }
    if (end >= size) return 0;
    const char final = bytes[end];
    if (final < 0x40 || final > 0x7e || final == 'b' || ((final == 'h' || final == 'l') && count > 1)) return 0;
    return end + 1 - at;
}

void appendNumber(std::string& out, long value) {
    if (value >= 0) out += std::to_string(value);
}

}  // namespace

std::size_t endOfWrite(std::string_view bytes, std::size_t longest) {
    if (bytes.size() <= longest) return bytes.size();
    std::size_t end = longest;
    while (end > 0 && static_cast<unsigned char>(bytes[end]) >= 0x80) --end;
    if (end == 0)
        for (end = longest; end > 1 && (static_cast<unsigned char>(bytes[end]) & 0xc0) == 0x80;) --end;
    return end;
}

void OutputGuard::filter(std::string_view bytes, std::string& out) {
    std::string joined;
    if (!partial_.empty()) {
        joined = partial_ + std::string(bytes);
        partial_.clear();
        bytes = joined;
    }
    // What passes as it is goes into `out` in one piece, from `passed` on,
    // before anything the guard changes or at the end.
    std::size_t passed = 0;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (state_ == State::Text && byte < 0x80 && byte != escapeCharacter) {
            // Plain text and the controls between it, the bulk of most
            // output, at once: in text, every ASCII byte but ESC passes as it is.
            const std::size_t end = at + asciiRun(bytes.data() + at, bytes.size() - at);
            if (afterWide_ && isPrintableAscii(byte)) {
                out.append(bytes, passed, at - passed);
                out += '\0';
                passed = at;
            }
            std::size_t last = end;
            while (last > at && !isPrintableAscii(static_cast<unsigned char>(bytes[last - 1]))) --last;
            if (last > at) lastPrinted_ = static_cast<unsigned char>(bytes[last - 1]);
            printedLast_ = last == end;
            afterWide_ = false;
            at = end;
            continue;
        }
        if (state_ == State::Text && byte == 0x1b) {
            if (const std::size_t length = plainSequence(bytes, at); length > 0) {
                printedLast_ = afterWide_ = false;
                at += length;
                continue;
            }
        }
        out.append(bytes, passed, at - passed);
        if (byte < 0x80) {
            take(byte, out);
            ++at;
        } else if (char32_t character = 0; const std::size_t length = utf8SequenceAt(bytes, at, character)) {
            take(character, out);
            at += length;
        } else {
            const std::size_t begun = validPrefix(bytes, at);
            if (begun > 0 && at + begun == bytes.size()) {
                partial_ = std::string(bytes.substr(at));
                return;
            }
            take(replacement, out);
            at += std::max<std::size_t>(begun, 1);
        }
        passed = at;
    }
    out.append(bytes, passed, at - passed);
}

void OutputGuard::take(char32_t character, std::string& out) {
    if ((character >= 0x80 && character < 0xa0) || isWideMark(character)) return;
    const std::size_t before = out.size();
    printed_ = 0;
    switch (state_) {
    case State::Text: text(character, out); break;
    case State::Escape: escape(character, out); break;
    case State::EscapeIntermediate: escapeIntermediate(character, out); break;
    case State::Sequence: sequence(character, out); break;
    case State::String:
    case State::StringEscape: string(character, out); break;
    }
    if (out.size() != before) {
        printedLast_ = printed_ != 0;
        afterWide_ = printed_ >= 0x80;
    }
}

void OutputGuard::text(char32_t character, std::string& out) {
    if (character == escapeCharacter) {
        state_ = State::Escape;
        return;
    }
    if (character < 0x20 || character == 0x7f) {
        out += static_cast<char>(character);
        return;
    }
    if (character < 0x80 && afterWide_) out += '\0';
    appendUtf8(out, character);
    lastPrinted_ = printed_ = character;
}

// After an ESC, which waits here: a control sequence passes only once whole.
void OutputGuard::escape(char32_t character, std::string& out) {
    if (character == escapeCharacter || character == 0x7f) return;
    if (isCancel(character) || character >= 0x80) {
        state_ = State::Text;
        text(character, out);
        return;
    }
    if (character < 0x20) {
        out += static_cast<char>(character);
        return;
    }
    if (character == '[') {
        resetSequence();
        state_ = State::Sequence;
        return;
    }
    if (character == 'N' || character == 'O') {  // SS2, SS3
        state_ = State::Text;
        return;
    }
    if (character < 0x30) {
        intermediates_.assign(1, static_cast<char>(character));
        state_ = State::EscapeIntermediate;
        return;
    }
    // Of the control strings, OSC and DCS pass; APC, PM and SOS, which
    // libvterm 0.1.4 does not know as strings, are dropped whole.
    const bool string =
        character == ']' || character == 'P' || character == '_' || character == '^' || character == 'X';
    passString_ = character == ']' || character == 'P';
    if (!string || passString_) {
        out += '\x1b';
        out += static_cast<char>(character);
    }
    state_ = string ? State::String : State::Text;
    if (character == 'c') lastPrinted_ = 0;  // a full reset forgets what was printed
}

// An escape sequence with intermediates (a character set's designation,
// say) passes once whole, as a control sequence does.
void OutputGuard::escapeIntermediate(char32_t character, std::string& out) {
    if (character == escapeCharacter) {
        state_ = State::Escape;
    } else if (isCancel(character) || character >= 0x80) {
        state_ = State::Text;
        text(character, out);
    } else if (character < 0x20) {
        out += static_cast<char>(character);
    } else if (character < 0x30) {
        if (intermediates_.size() < 2)
            intermediates_ += static_cast<char>(character);
        else
            state_ = State::Text;  // too long: dropped
    } else if (character != 0x7f) {
        // A final that starts a sequence or a string of its own is
        // dropped: libvterm 0.1.4 starts that sequence whatever came between.
        if (std::string_view("[]P_^XNOc").find(static_cast<char>(character)) == std::string_view::npos) {
            out += '\x1b';
            out += intermediates_;
            out += static_cast<char>(character);
        }
        state_ = State::Text;
    }
}

void OutputGuard::resetSequence() {
    leader_ = 0;
    parameters_.clear();
    intermediates_.clear();
    malformed_ = false;
}

void OutputGuard::sequence(char32_t character, std::string& out) {
    if (character == escapeCharacter) {
        state_ = State::Escape;
        return;
    }
    if (isCancel(character) || character >= 0x80) {
        state_ = State::Text;
        text(character, out);
        return;
    }
    if (character < 0x20) {  // a control inside a sequence acts at once
        out += static_cast<char>(character);
        return;
    }
    if (character == 0x7f) return;
    const char byte = static_cast<char>(character);
    if (character >= 0x40) {
        endSequence(byte, out);
        return;
    }
    if (character < 0x30) {
        if (intermediates_.size() < 2)
            intermediates_ += byte;
        else
            malformed_ = true;
        return;
    }
    if (!intermediates_.empty()) {
        malformed_ = true;
    } else if (character >= 0x3c) {
        if (leader_ == 0 && parameters_.empty())
            leader_ = byte;
        else
            malformed_ = true;
    } else if (byte == ';' || byte == ':') {
        if (parameters_.empty()) parameters_.push_back(Parameter{});
        if (parameters_.size() < 256)
            parameters_.push_back(Parameter{-1, byte});
        else
            malformed_ = true;
    } else {
        if (parameters_.empty()) parameters_.push_back(Parameter{});
        long& value = parameters_.back().value;
        value = std::min(largestValue, (value < 0 ? 0 : value * 10) + (byte - '0'));
    }
}

// A whole control sequence, passed on as one or more of at most
// mostParameters parameters.
void OutputGuard::endSequence(char final, std::string& out) {
    state_ = State::Text;
    if (malformed_) return;
    const bool plain = leader_ == 0 && intermediates_.empty();
    if (plain && final == 'b' && !isPrintableAscii(lastPrinted_)) return;
    if (leader_ == 0 && intermediates_ == "\"" && final == 'q') return;  // DECSCA

    // The parameters in groups that keep their meaning apart: a parameter
    // with its sub-parameters, and for colours, an extended colour whole.
    std::vector<std::size_t> groupStarts;
    for (std::size_t at = 0; at < parameters_.size();) {
        groupStarts.push_back(at);
        std::size_t end = at + 1;
        while (end < parameters_.size() && parameters_[end].separator == ':') ++end;
        const long value = parameters_[at].value;
        if (plain && final == 'm' && end == at + 1 && (value == 38 || value == 48 || value == 58) &&
            end < parameters_.size()) {
            const long kind = parameters_[end].value;
            end = std::min(parameters_.size(), end + (kind == 5 ? 2 : kind == 2 ? 4 : 0));
        }
        at = end;
    }
    const bool perMode = intermediates_.empty() && (final == 'h' || final == 'l');
    const bool splits = perMode || (plain && final == 'm');
    auto begin = [&] {
        out += "\x1b[";
        if (leader_ != 0) out += leader_;
    };
    auto finish = [&] {
        out += intermediates_;
        out += final;
    };
    begin();
    std::size_t inSequence = 0;
    for (std::size_t group = 0; group < groupStarts.size(); ++group) {
        const std::size_t start = groupStarts[group];
        const std::size_t end = group + 1 < groupStarts.size() ? groupStarts[group + 1] : parameters_.size();
        if (inSequence > 0 && (inSequence + (end - start) > mostParameters || perMode)) {
            if (!splits) break;
            finish();
            begin();
            inSequence = 0;
        }
        for (std::size_t at = start; at < end && inSequence < mostParameters; ++at, ++inSequence) {
            if (inSequence > 0) out += parameters_[at].separator;
            appendNumber(out, parameters_[at].value);
        }
    }
    finish();
}

// A control string passes as it comes, up to its end: BEL, CAN, SUB, or an
// ESC (with a backslash, ST, or starting an escape sequence). Every end
// passes as ST, and controls inside are dropped, so that libvterm (whose
// versions differ on BEL in DCS and on controls in strings) ends the
// string where the guard does and prints nothing of it.
void OutputGuard::string(char32_t character, std::string& out) {
    if (state_ == State::StringEscape) {
        if (passString_) out += "\x1b\\";
        state_ = State::Text;
        if (character != '\\') {
            state_ = State::Escape;
            escape(character, out);
        }
        return;
    }
    if (character == escapeCharacter) {
        state_ = State::StringEscape;
    } else if (character == 0x07 || isCancel(character)) {
        if (passString_) out += "\x1b\\";
        state_ = State::Text;
    } else if (passString_ && character >= 0x20 && character != 0x7f) {
        appendUtf8(out, character);
    }
}

}  // namespace cadencer
