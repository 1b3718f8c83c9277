#include "terminal/key_decoder.h"

#include <algorithm>
#include <optional>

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

KeyEvent keyOf(std::string_view bytes) {
    KeyEvent event;
    event.bytes = std::string(bytes);
    if (bytes.size() == 1) {
        switch (bytes[0]) {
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
    if (bytes == "\x1b[2~") event.key = Key::Insert;
    return event;
}

// One key at the front of `bytes` that is not an Alt prefix: its length, or
// none while it may still grow. `timedOut` completes whatever has come.
std::optional<std::size_t> plainKeyLength(std::string_view bytes, bool timedOut) {
    if (bytes[0] != escape) {
        const std::size_t length = utf8Length(static_cast<unsigned char>(bytes[0]));
        std::size_t have = 1;
        while (have < length && have < bytes.size() && isContinuation(bytes[have])) ++have;
        if (have == length) return length;
        if (have == bytes.size() && !timedOut) return std::nullopt;
        return 1;  // a broken character gives its first byte as a key of its own
    }
    if (bytes.size() == 1) return timedOut ? std::optional<std::size_t>(1) : std::nullopt;
    const char second = bytes[1];
    if (second != '[' && second != 'O') return 1;  // a lone ESC: the caller decides about Alt
    // CSI: parameters 0x30-0x3f, intermediates 0x20-0x2f, a final 0x40-0x7e.
    // SS3: one byte after the O.
    std::size_t end = 2;
    if (second == '[') {
        while (end < bytes.size() && end < KeyDecoder::longestSequence && bytes[end] >= 0x20 && bytes[end] <= 0x3f)
            ++end;
    }
    if (end >= KeyDecoder::longestSequence) return end;  // too long to be a key: give what came
    if (end >= bytes.size()) return timedOut ? std::optional<std::size_t>(bytes.size()) : std::nullopt;
    const char final = bytes[end];
    if (final < 0x40 || final > 0x7e) return 0;  // not a sequence after all
    return end + 1;
}

}  // namespace

std::size_t KeyDecoder::decode(std::string_view bytes, bool timedOut, std::vector<KeyEvent>& events) const {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::string_view rest = bytes.substr(at);
        const bool escapeFirst = rest[0] == escape;
        // ESC before another key is that key with Alt held. The key after it
        // is never an Alt prefix itself, so ESC ESC is Alt+Esc, an ordinary
        // key that never fires the Esc trap, and a run of ESC is taken in pairs.
        if (escapeFirst && rest.size() >= 2 && rest[1] != '[' && rest[1] != 'O') {
            const std::optional<std::size_t> inner = plainKeyLength(rest.substr(1), timedOut);
            if (!inner) break;
            const std::size_t innerLength = *inner == 0 ? 2 : *inner;
            const KeyEvent innerKey = keyOf(rest.substr(1, innerLength));
            KeyEvent event;
            event.key = innerKey.key == Key::Escape ? Key::Escape : Key::Ordinary;
            event.held = innerKey.held;
            event.held.alt = true;
            event.bytes = std::string(rest.substr(0, 1 + innerLength));
            events.push_back(std::move(event));
            at += 1 + innerLength;
            continue;
        }
        const std::optional<std::size_t> length = plainKeyLength(rest, timedOut);
        if (!length) break;
        if (*length == 0) {
            // ESC [ or ESC O before a byte that ends no sequence: Alt with the bracket or the O.
            KeyEvent event = keyOf(rest.substr(0, 2));
            event.held.alt = true;
            events.push_back(std::move(event));
            at += 2;
            continue;
        }
        events.push_back(keyOf(rest.substr(0, *length)));
        at += *length;
    }
    return at;
}

std::vector<KeyEvent> KeyDecoder::feed(std::string_view bytes, std::chrono::milliseconds sincePrevious) {
    std::vector<KeyEvent> events;
    if (sincePrevious >= escapeTimeout && !pending_.empty()) {
        pending_.erase(0, decode(pending_, true, events));
    }
    // The pending run is short, so joining it to the new bytes costs little;
    // the new bytes are decoded where they lie.
    std::size_t taken = 0;
    if (!pending_.empty()) {
        const std::size_t joined = std::min(bytes.size(), longestSequence + 4);
        std::string head = pending_ + std::string(bytes.substr(0, joined));
        const std::size_t used = decode(head, false, events);
        if (used < pending_.size()) {
            // Still unfinished within the joined bytes: they were all of the new ones.
            pending_ = head.substr(used);
            return events;
        }
        taken = used - pending_.size();
        pending_.clear();
    }
    const std::string_view rest = bytes.substr(taken);
    pending_ = std::string(rest.substr(decode(rest, false, events)));
    return events;
}

std::vector<KeyEvent> KeyDecoder::idle(std::chrono::milliseconds quiet) {
    std::vector<KeyEvent> events;
    if (quiet < escapeTimeout || pending_.empty()) return events;
    pending_.erase(0, decode(pending_, true, events));
    return events;
}

}  // namespace cadencer
