// A protocol decoder: the legacy escape sequences (CSI and SS3, ESC before a
// key as Alt) and the kitty keyboard protocol's CSI ... u, in one pass; a
// sequence left unfinished is completed when the wait for its rest is over.
#include "terminal/key_decoder.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "console/glyphs.h"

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

std::optional<KeyEvent> kittyKeyOf(std::string_view bytes);

KeyEvent keyOf(std::string_view bytes) {
    if (bytes.size() >= 3 && bytes[0] == escape && bytes[1] == '[')
        if (auto event = kittyKeyOf(bytes)) return *event;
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

// The kitty keyboard protocol: CSI key[:alternates] ; modifiers[:event] ;
// text u, and the legacy forms of the function keys with an event type or
// lock bits among their modifiers. The key becomes the bytes a legacy
// terminal sends for it, so the type-ahead suits any command.
constexpr int kittyShift = 1, kittyAlt = 2, kittyCtrl = 4, kittyLocks = 64 | 128;
constexpr int kittyPress = 1, kittyRelease = 3;

// The numbers of one ';' section, split at ':'; `missing` for an empty one.
std::vector<long> numbersOf(std::string_view section, long missing) {
    std::vector<long> numbers;
    for (;;) {
        const std::size_t colon = section.find(':');
        const std::string_view number = section.substr(0, colon);
        long value = number.empty() ? missing : 0;
        for (char digit : number) {
            if (digit < '0' || digit > '9') return {};
            value = std::min(value * 10 + (digit - '0'), 0x10ffffL);
        }
        numbers.push_back(value);
        if (colon == std::string_view::npos) return numbers;
        section.remove_prefix(colon + 1);
    }
}

std::string utf8Of(long character) {
    std::string text;
    if (character > 0 && character <= 0x10ffff && (character < 0xd800 || character > 0xdfff))
        appendUtf8(text, static_cast<char32_t>(character));
    return text;
}

// The key a kitty key number names, and the bytes a legacy terminal sends for it.
struct KittyKey {
    Key key = Key::Ordinary;
    std::string bytes;
};

KittyKey kittyNamedKey(long number, int modifiers, const std::string& text) {
    const bool ctrl = (modifiers & kittyCtrl) != 0;
    switch (number) {
    case 27: return {Key::Escape, "\x1b"};
    case 13: return {Key::Ordinary, "\r"};
    case 9: return {Key::Ordinary, (modifiers & kittyShift) ? "\x1b[Z" : "\t"};
    case 127: return {Key::Ordinary, ctrl ? "\x08" : "\x7f"};
    case 57358: return {Key::CapsLock, ""};
    case 57359: return {Key::ScrollLock, ""};
    case 57360: return {Key::NumLock, ""};
    case 57361: return {Key::PrintScreen, ""};
    case 57362: return {Key::NumLock, ""};  // Pause: Ctrl with Num Lock on the PC; the caller adds Ctrl
    case 57441: case 57447: return {Key::Shift, ""};
    case 57442: case 57448: return {Key::Ctrl, ""};
    case 57443: case 57449: case 57453: return {Key::Alt, ""};
    case 57414: return {Key::Ordinary, "\r"};
    case 57417: return {Key::Ordinary, "\x1b[D"};
    case 57418: return {Key::Ordinary, "\x1b[C"};
    case 57419: return {Key::Ordinary, "\x1b[A"};
    case 57420: return {Key::Ordinary, "\x1b[B"};
    case 57421: return {Key::Ordinary, "\x1b[5~"};
    case 57422: return {Key::Ordinary, "\x1b[6~"};
    case 57423: return {Key::Ordinary, "\x1b[H"};
    case 57424: return {Key::Ordinary, "\x1b[F"};
    case 57425: return {Key::Insert, "\x1b[2~"};
    case 57426: return {Key::Ordinary, "\x1b[3~"};
    case 57427: return {Key::Ordinary, "\x1b[E"};
    default: break;
    }
    if (!text.empty()) return {Key::Ordinary, text};
    if (number >= 57344 && number <= 63743) return {};  // other keys of the private use area write nothing
    // Ctrl with a letter or one of @ [ \ ] ^ _ is the control character.
    if (ctrl && number >= 0x40 && number < 0x80) return {Key::Ordinary, std::string(1, static_cast<char>(number & 0x1f))};
    if (ctrl && number == ' ') return {Key::Ordinary, std::string(1, '\0')};
    return {Key::Ordinary, utf8Of(number)};
}

std::optional<KeyEvent> kittyKeyOf(std::string_view bytes) {
    const char final = bytes.back();
    std::string_view body = bytes.substr(2, bytes.size() - 3);
    if (!body.empty() && (body[0] < '0' || body[0] > ';')) return std::nullopt;  // a private form, such as a reply
    std::vector<std::vector<long>> sections;
    for (;;) {
        const std::size_t semicolon = body.find(';');
        sections.push_back(numbersOf(body.substr(0, semicolon), sections.size() < 2 ? 1 : 0));
        if (sections.back().empty()) return std::nullopt;
        if (semicolon == std::string_view::npos) break;
        body.remove_prefix(semicolon + 1);
    }
    const long number = sections[0][0];
    const int modifiers = sections.size() > 1 ? static_cast<int>(std::max(0L, sections[1][0] - 1)) : 0;
    const long eventType = sections.size() > 1 && sections[1].size() > 1 ? sections[1][1] : kittyPress;
    KittyKey named;
    if (final == 'u') {
        std::string text;
        if (sections.size() > 2)
            for (long character : sections[2]) text += utf8Of(character);
        named = kittyNamedKey(number, modifiers, text);
        if (named.key == Key::Ordinary && !named.bytes.empty() && (modifiers & kittyAlt)) named.bytes.insert(0, 1, escape);
    } else if (std::string_view("ABCDEFHPQRS~").find(final) != std::string_view::npos) {
        if (sections.size() < 2 || (eventType == kittyPress && (modifiers & kittyLocks) == 0)) return std::nullopt;
        const int shown = modifiers & ~kittyLocks;
        std::string legacy = "\x1b[";
        if (shown == 0 && final != '~' && std::string_view("PQRS").find(final) != std::string_view::npos) legacy = "\x1bO";
        if (final == '~') legacy += std::to_string(number);
        if (shown != 0) legacy += (final == '~' ? ";" : "1;") + std::to_string(shown + 1);
        legacy += final;
        named = {legacy == "\x1b[2~" ? Key::Insert : Key::Ordinary, legacy};
    } else {
        return std::nullopt;
    }
    KeyEvent event;
    if (named.key == Key::Ordinary && !named.bytes.empty()) {
        // Ctrl+C, Ctrl+S and Ctrl+P keep the meanings they have on any terminal.
        event = keyOf(named.bytes);
    } else {
        event.key = named.key;
        event.bytes = named.bytes;
    }
    event.held.shift = (modifiers & kittyShift) != 0;
    event.held.ctrl = event.held.ctrl || (modifiers & kittyCtrl) != 0;
    event.held.alt = (modifiers & kittyAlt) != 0;
    // The Pause key is Ctrl with Num Lock to the console, and with Ctrl it is Break.
    if (final == 'u' && number == 57362) {
        event.key = event.held.ctrl ? Key::ScrollLock : Key::NumLock;
        event.held.ctrl = true;
    }
    event.released = eventType == kittyRelease;
    if (event.released) event.bytes.clear();
    event.sent = std::string(bytes);
    return event;
}

// What the front of the bytes holds: a key of `length` bytes, the start of
// one that may still grow, or ESC [ or ESC O before a byte that ends no
// sequence.
struct FrontKey {
    enum class Kind { Key, Unfinished, NotASequence };
    Kind kind;
    std::size_t length = 0;
};

FrontKey keyOfLength(std::size_t length) { return {FrontKey::Kind::Key, length}; }
constexpr FrontKey unfinished{FrontKey::Kind::Unfinished};

// One key at the front of `bytes` that is not an Alt prefix. Once the wait
// is over, whatever has come is complete. `set`: the terminal's, which says
// whether a byte from 0x80 up may start a longer character.
FrontKey plainKey(std::string_view bytes, KeyDecoder::Wait wait, CharacterSet set) {
    const bool over = wait == KeyDecoder::Wait::Over;
    if (bytes[0] != escape) {
        if (set == CharacterSet::SingleByte) return keyOfLength(1);
        const std::size_t length = utf8Length(static_cast<unsigned char>(bytes[0]));
        std::size_t have = 1;
        while (have < length && have < bytes.size() && isContinuation(bytes[have])) ++have;
        if (have == length) return keyOfLength(length);
        if (have == bytes.size() && !over) return unfinished;
        return keyOfLength(1);  // a broken character gives its first byte as a key of its own
    }
    if (bytes.size() == 1) return over ? keyOfLength(1) : unfinished;
    const char second = bytes[1];
    if (second != '[' && second != 'O') return keyOfLength(1);  // a lone ESC: the caller decides about Alt
    // CSI: parameters 0x30-0x3f, intermediates 0x20-0x2f, a final 0x40-0x7e.
    // SS3: one byte after the O.
    std::size_t end = 2;
    if (second == '[') {
        while (end < bytes.size() && end < KeyDecoder::longestSequence && bytes[end] >= 0x20 && bytes[end] <= 0x3f)
            ++end;
    }
    if (end >= KeyDecoder::longestSequence) return keyOfLength(end);  // too long to be a key: give what came
    if (end >= bytes.size()) return over ? keyOfLength(bytes.size()) : unfinished;
    const char final = bytes[end];
    if (final < 0x40 || final > 0x7e) return {FrontKey::Kind::NotASequence};
    return keyOfLength(end + 1);
}

}  // namespace

std::size_t KeyDecoder::decode(std::string_view bytes, Wait wait, std::vector<KeyEvent>& events) const {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::string_view rest = bytes.substr(at);
        const bool escapeFirst = rest[0] == escape;
        // ESC before another key is that key with Alt held. The key after it
        // is never an Alt prefix itself, so ESC ESC is Alt+Esc, an ordinary
        // key that never fires the Esc trap, and a run of ESC is taken in pairs.
        if (escapeFirst && rest.size() >= 2 && rest[1] != '[' && rest[1] != 'O') {
            const FrontKey inner = plainKey(rest.substr(1), wait, set_);
            if (inner.kind == FrontKey::Kind::Unfinished) break;
            const std::size_t innerLength = inner.kind == FrontKey::Kind::NotASequence ? 2 : inner.length;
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
        const FrontKey front = plainKey(rest, wait, set_);
        if (front.kind == FrontKey::Kind::Unfinished) break;
        if (front.kind == FrontKey::Kind::NotASequence) {
            // ESC [ or ESC O before a byte that ends no sequence: Alt with the bracket or the O.
            KeyEvent event = keyOf(rest.substr(0, 2));
            event.held.alt = true;
            events.push_back(std::move(event));
            at += 2;
            continue;
        }
        events.push_back(keyOf(rest.substr(0, front.length)));
        at += front.length;
    }
    return at;
}

std::vector<KeyEvent> KeyDecoder::feed(std::string_view bytes, std::chrono::milliseconds sincePrevious) {
    std::vector<KeyEvent> events;
    if (sincePrevious >= escapeWait_ && !pending_.empty()) {
        pending_.erase(0, decode(pending_, Wait::Over, events));
    }
    // The pending run is short, so joining it to the new bytes costs little;
    // the new bytes are decoded where they lie.
    std::size_t taken = 0;
    if (!pending_.empty()) {
        const std::size_t joined = std::min(bytes.size(), longestSequence + 4);
        std::string head = pending_ + std::string(bytes.substr(0, joined));
        const std::size_t used = decode(head, Wait::MoreMayCome, events);
        if (used < pending_.size()) {
            // Still unfinished within the joined bytes: they were all of the new ones.
            pending_ = head.substr(used);
            return events;
        }
        taken = used - pending_.size();
        pending_.clear();
    }
    const std::string_view rest = bytes.substr(taken);
    pending_ = std::string(rest.substr(decode(rest, Wait::MoreMayCome, events)));
    return events;
}

std::vector<KeyEvent> KeyDecoder::idle(std::chrono::milliseconds quiet) {
    std::vector<KeyEvent> events;
    if (quiet < escapeWait_ || pending_.empty()) return events;
    pending_.erase(0, decode(pending_, Wait::Over, events));
    return events;
}

}  // namespace cadencer
