#include "terminal/key_decoder.h"

namespace cadencer {
namespace {

constexpr char escape = '\x1b';
constexpr char ctrlC = '\x03';  // the terminal's Break
constexpr char ctrlS = '\x13';  // the terminal's Pause
constexpr char ctrlP = '\x10';  // printer echo on or off

// The length of the UTF-8 character that starts with `lead`; 1 for any byte
// that cannot start one, so it stands as a key of its own.
std::size_t utf8Length(unsigned char lead) {
    if (lead >= 0xc2 && lead <= 0xdf) return 2;
    if (lead >= 0xe0 && lead <= 0xef) return 3;
    if (lead >= 0xf0 && lead <= 0xf4) return 4;
    return 1;
}

bool isContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xc0) == 0x80; }

KeyEvent keyOf(std::string bytes) {
    KeyEvent event;
    event.bytes = std::move(bytes);
    if (event.bytes.size() == 1) {
        switch (event.bytes[0]) {
        case escape:
            event.key = Key::Escape;
            break;
        case ctrlC:
            event.key = Key::ScrollLock;
            event.held.ctrl = true;
            break;
        case ctrlS:
            event.key = Key::NumLock;
            event.held.ctrl = true;
            break;
        case ctrlP:
            event.key = Key::PrintScreen;
            event.held.ctrl = true;
            break;
        default:
            break;
        }
    }
    return event;
}

}  // namespace

std::vector<KeyEvent> KeyDecoder::feed(std::string_view bytes, std::chrono::milliseconds sincePrevious) {
    std::vector<KeyEvent> events;
    if (sincePrevious >= escapeTimeout) events = drain(true);
    buffer_ += bytes;
    for (KeyEvent& event : drain(false)) events.push_back(std::move(event));
    return events;
}

std::vector<KeyEvent> KeyDecoder::idle(std::chrono::milliseconds quiet) {
    if (quiet < escapeTimeout) return {};
    return drain(true);
}

std::vector<KeyEvent> KeyDecoder::drain(bool timedOut) {
    std::vector<KeyEvent> events;
    while (!buffer_.empty()) {
        KeyEvent event;
        if (decodeOne(event, timedOut) == Outcome::Partial) break;
        events.push_back(std::move(event));
    }
    return events;
}

KeyDecoder::Outcome KeyDecoder::decodeOne(KeyEvent& event, bool timedOut) {
    auto take = [&](std::size_t length) {
        std::string bytes = buffer_.substr(0, length);
        buffer_.erase(0, length);
        return bytes;
    };

    if (buffer_[0] != escape) {
        const std::size_t length = utf8Length(static_cast<unsigned char>(buffer_[0]));
        std::size_t have = 1;
        while (have < length && have < buffer_.size() && isContinuation(buffer_[have])) ++have;
        if (have < length && have == buffer_.size() && !timedOut) return Outcome::Partial;
        // A broken character gives its first byte as a key of its own.
        event = keyOf(take(have == length ? length : 1));
        return Outcome::Complete;
    }

    if (buffer_.size() == 1) {
        if (!timedOut) return Outcome::Partial;
        event = keyOf(take(1));
        return Outcome::Complete;
    }

    const char second = buffer_[1];
    if (second == '[' || second == 'O') {
        // CSI: parameters 0x30-0x3f, intermediates 0x20-0x2f, a final 0x40-0x7e.
        // SS3: one byte after the O.
        std::size_t end = 2;
        if (second == '[') {
            while (end < buffer_.size() && buffer_[end] >= 0x20 && buffer_[end] <= 0x3f) ++end;
        }
        if (end >= buffer_.size()) {
            if (!timedOut) return Outcome::Partial;
            event = keyOf(take(buffer_.size()));
            event.key = Key::Ordinary;
            return Outcome::Complete;
        }
        const char final = buffer_[end];
        if (final < 0x40 || final > 0x7e) {
            // Not a sequence after all: Alt with the bracket or the O.
            event = keyOf(take(2));
            event.held.alt = true;
            return Outcome::Complete;
        }
        event = keyOf(take(end + 1));
        if (event.bytes == "\x1b[2~") event.key = Key::Insert;
        return Outcome::Complete;
    }

    // ESC before another key is that key with Alt held; it is ordinary, even
    // for ESC ESC, so that Alt+Esc never fires the Esc trap.
    buffer_.erase(0, 1);
    KeyEvent inner;
    if (decodeOne(inner, timedOut) == Outcome::Partial) {
        buffer_.insert(0, 1, escape);
        return Outcome::Partial;
    }
    event = KeyEvent{};
    event.key = inner.key == Key::Escape ? Key::Escape : Key::Ordinary;
    event.held = inner.held;
    event.held.alt = true;
    event.bytes = std::string(1, escape) + inner.bytes;
    return Outcome::Complete;
}

}  // namespace cadencer
