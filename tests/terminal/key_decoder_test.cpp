/*
 * Checks how KeyDecoder turns the bytes a terminal sends, and the time between its reads, into
 * keys. The helper decode passes a list of reads through a fresh decoder, each to feed with the
 * time since the read before, and then reports a last silence to idle, which is what turns a
 * waiting ESC or an unfinished sequence into a key. The helper describe writes the keys as one
 * line of text, so that a table can compare a whole run with one string. Tests that need pending
 * bytes, releases or Shift look at the decoder or the events directly.
 */
#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

namespace cadencer {
namespace {

using namespace std::chrono_literals;

struct Arrival {
    std::string bytes;
    // The time that passed before these bytes came, counted from the read before. ESC at 0 ms and
    // x at 60 ms are two keys, since the 50 ms wait after the ESC ran out in between.
    std::chrono::milliseconds since;
};

// Decodes the arrivals in turn, then lets `quietAfter` pass with nothing more.
std::vector<KeyEvent> decode(const std::vector<Arrival>& arrivals, std::chrono::milliseconds quietAfter,
                             CharacterSet set = CharacterSet::Utf8) {
    // A decoder for each call, so that no half-read sequence carries over from one case to the
    // next.
    KeyDecoder decoder;
    decoder.setCharacterSet(set);
    std::vector<KeyEvent> events;
    for (const Arrival& arrival : arrivals)
        for (KeyEvent& event : decoder.feed(arrival.bytes, arrival.since)) events.push_back(event);
    // Called after the last read even for 0 ms. With such a wait, a key that shows up was
    // completed by its bytes and not by the timeout.
    for (KeyEvent& event : decoder.idle(quietAfter)) events.push_back(event);
    return events;
}

// Writes each key as its name, Ctrl and Alt if held, and its bytes, with a blank after it: Alt+x
// becomes "key+alt[^[x] ". Shift and releases are not written, so a test that depends on them has
// to read the events. No events give an empty string, which is how a case says that the decoder
// still waits.
std::string describe(const std::vector<KeyEvent>& events) {
    std::string text;
    for (const KeyEvent& event : events) {
        // Indexed by the number of the Key value, so the names have to stand in the order of that
        // enum, and a value added there needs its name at the same place here.
        static const char* names[] = {"key", "esc", "shift", "ctrl", "alt", "caps", "num",
                                      "scroll", "ins", "prtsc", "term"};
        text += names[static_cast<int>(event.key)];
        if (event.held.ctrl) text += "+ctrl";
        if (event.held.alt) text += "+alt";
        text += "[";
        for (char c : event.bytes) {
            // A control byte is written as ^ and the character 64 higher: ESC is 27, and 27 + 64
            // is 91, the [. The cast matters where char is signed: a byte such as 0xe9 would be
            // negative there and be taken for a control.
            if (static_cast<unsigned char>(c) < 32) text += "^" + std::string(1, static_cast<char>(c + 64));
            else text += c;
        }
        text += "] ";
    }
    return text;
}

TEST(KeyDecoder, ByteSequencesWithTheirTimes) {
    // An ESC may be the Esc key, the start of a sequence or an Alt prefix, so the cases fix both
    // how bytes are grouped and when a key is given. In ESC ESC ESC the first two make Alt+Esc,
    // and the third starts afresh and is Esc only once 50 ms have passed.
    const struct {
        const char* name;
        std::vector<Arrival> arrivals;
        // The silence after the last read. The values 49 and 50 sit on both sides of the timeout:
        // a lone ESC gives nothing at 49 ms and Esc at 50 ms.
        std::chrono::milliseconds quietAfter;
        const char* expected;
    } cases[] = {
        {"a letter", {{"a", 0ms}}, 0ms, "key[a] "},
        {"a lone ESC waits for more", {{"\x1b", 0ms}}, 49ms, ""},
        {"a lone ESC after 50 ms is Esc", {{"\x1b", 0ms}}, 50ms, "esc[^[] "},
        {"ESC then a letter within 50 ms is Alt+letter", {{"\x1b", 0ms}, {"x", 10ms}}, 0ms, "key+alt[^[x] "},
        {"ESC then a letter after 50 ms is two keys", {{"\x1b", 0ms}, {"x", 60ms}}, 0ms, "esc[^[] key[x] "},
        {"ESC ESC is Alt+Esc, ordinary", {{"\x1b\x1b", 0ms}}, 50ms, "esc+alt[^[^[] "},
        {"cursor up", {{"\x1b[A", 0ms}}, 0ms, "key[^[[A] "},
        {"a CSI split over two reads", {{"\x1b[1", 0ms}, {"5~", 5ms}}, 0ms, "key[^[[15~] "},
        {"an SS3 function key", {{"\x1bOP", 0ms}}, 0ms, "key[^[OP] "},
        {"Insert", {{"\x1b[2~", 0ms}}, 0ms, "ins[^[[2~] "},
        {"Alt+cursor up", {{"\x1b\x1b[A", 0ms}}, 0ms, "key+alt[^[^[[A] "},
        {"an unfinished CSI gives up after 50 ms", {{"\x1b[1;", 0ms}}, 50ms, "key[^[[1;] "},
        {"Ctrl+C is Break", {{"\x03", 0ms}}, 0ms, "scroll+ctrl[^C] "},
        {"Ctrl+S is Pause", {{"\x13", 0ms}}, 0ms, "num+ctrl[^S] "},
        {"Ctrl+P is printer echo", {{"\x10", 0ms}}, 0ms, "prtsc+ctrl[^P] "},
        {"Alt+Ctrl+C is no Break", {{"\x1b\x03", 0ms}}, 0ms, "key+ctrl+alt[^[^C] "},
        {"Enter", {{"\r", 0ms}}, 0ms, "key[^M] "},
        {"UTF-8 is one key per character", {{"\xc3\xa9\xe2\x82\xac", 0ms}}, 0ms, "key[\xc3\xa9] key[\xe2\x82\xac] "},
        {"a UTF-8 character split over reads", {{"\xe2\x82", 0ms}, {"\xac", 3ms}}, 0ms, "key[\xe2\x82\xac] "},
        {"a broken UTF-8 byte stands alone", {{"\xe2x", 0ms}}, 0ms, "key[\xe2] key[x] "},
        {"several keys in one read", {{"ab\x1b[Bc", 0ms}}, 0ms, "key[a] key[b] key[^[[B] key[c] "},
        {"an Alt prefix takes one key, so a third ESC is Esc", {{"\x1b\x1b\x1b", 0ms}}, 50ms,
         "esc+alt[^[^[] esc[^[] "},
        {"Alt+Esc then a letter", {{"\x1b\x1bx", 0ms}}, 0ms, "esc+alt[^[^[] key[x] "},
        {"ESC [ before a control byte is Alt+[", {{"\x1b[\x01", 0ms}}, 0ms, "key+alt[^[[] key[^A] "},
        {"Alt+Insert is ordinary", {{"\x1b\x1b[2~", 0ms}}, 0ms, "key+alt[^[^[[2~] "},
        {"the marks of a bracketed paste are keys of their own", {{"\x1b[200~a\tb\x1b[201~", 0ms}}, 0ms,
         "key[^[[200~] key[a] key[^I] key[b] key[^[[201~] "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(decode(c.arrivals, c.quietAfter)), c.expected);
    }
}

// On an 8-bit terminal each byte is a key as it comes, with no wait for
// more; escape sequences are read as on any terminal.
TEST(KeyDecoder, OnAnEightBitTerminalEachByteIsAKeyAtOnce) {
    const struct {
        const char* name;
        std::vector<Arrival> arrivals;
        const char* expected;
    } cases[] = {
        {"a byte from 0xA0 up", {{"\xe9", 0ms}}, "key[\xe9] "},
        {"bytes that would be a UTF-8 character", {{"\xc3\xa9", 0ms}}, "key[\xc3] key[\xa9] "},
        {"the highest byte", {{"\xff", 0ms}}, "key[\xff] "},
        {"Alt with a byte from 0xA0 up", {{"\x1b\xe9", 0ms}}, "key+alt[^[\xe9] "},
        {"a function key", {{"\x1b[15~", 0ms}}, "key[^[[15~] "},
        {"a lone ESC still waits", {{"\x1b", 0ms}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The wait of 0 ms keeps the timeout from completing anything, so 0xc3 has to come out as
        // a key without a second byte, while the lone ESC gives nothing.
        EXPECT_EQ(describe(decode(c.arrivals, 0ms, CharacterSet::SingleByte)), c.expected);
    }
    // UTF-8 waits for the rest of the character.
    EXPECT_EQ(describe(decode({{"\xc3", 0ms}}, 0ms)), "");
}

TEST(KeyDecoder, PendingUntilTheSequenceIsComplete) {
    KeyDecoder decoder;
    // ESC [ may go on as a sequence or turn out to be Alt+[, so no key is given yet and the bytes
    // stay pending. The C that comes 1 ms later ends the sequence, which makes one key and leaves
    // nothing held back.
    EXPECT_TRUE(decoder.feed("\x1b[", 0ms).empty());
    EXPECT_TRUE(decoder.pending());
    EXPECT_EQ(decoder.feed("C", 1ms).size(), 1u);
    EXPECT_FALSE(decoder.pending());
}

TEST(KeyDecoder, BytesSplitAnywhereGiveTheSameKeys) {
    // The last input reads as Alt+Esc, Alt+Insert and the euro sign: of its four ESC bytes the
    // first two are a pair, and the other two belong to the [2~ after them.
    const std::string inputs[] = {"ab\x1b[1;5Ac\xc3\xa9", "\x1b\x1b[A\x1bOP\x1bx", "\x1b\x1b\x1b\x1b[2~\xe2\x82\xac"};
    for (const std::string& input : inputs) {
        // The uncut input with the same final silence is the reference, so an input can be added
        // without writing out its keys.
        const std::string whole = describe(decode({{input, 0ms}}, 50ms));
        // Takes each cut that leaves both reads with at least one byte. The second read comes 1 ms
        // after the first, well within the 50 ms, so a cut right after an ESC must not produce an
        // Esc key.
        for (std::size_t split = 1; split < input.size(); ++split) {
            SCOPED_TRACE(whole + "split at " + std::to_string(split));
            EXPECT_EQ(describe(decode({{input.substr(0, split), 0ms}, {input.substr(split), 1ms}}, 50ms)), whole);
        }
    }
}

TEST(KeyDecoder, APastedRunOfEscIsTakenInPairs) {
    // An even and an odd length: 40,960 bytes make 20,480 pairs, and 40,961 make the same pairs
    // and one ESC left over, 20,481 keys in all. Both agree with (count + 1) / 2.
    for (std::size_t count : {40'960u, 40'961u}) {
        SCOPED_TRACE(count);
        KeyDecoder decoder;
        std::vector<KeyEvent> events;
        // As a terminal delivers a paste: in reads of 256 bytes.
        const std::string run(count, '\x1b');
        for (std::size_t at = 0; at < run.size(); at += 256)
            for (KeyEvent& event : decoder.feed(std::string_view(run).substr(at, 256), 0ms)) events.push_back(event);
        // The bound does not grow with the run. A decoder that kept the ESC bytes until something
        // else came would hold all of them here.
        EXPECT_LE(decoder.pendingBytes(), 2u) << "ESC ESC may still become Alt+ESC [ ...";
        // The silence settles what is still held: a pair becomes Alt+Esc, a single ESC becomes
        // Esc.
        for (KeyEvent& event : decoder.idle(50ms)) events.push_back(event);
        ASSERT_EQ(events.size(), (count + 1) / 2);
        EXPECT_EQ(events.front().bytes, "\x1b\x1b");
        EXPECT_TRUE(events.front().held.alt);
        EXPECT_EQ(events.back().bytes, count % 2 == 1 ? "\x1b" : "\x1b\x1b");
    }
}

TEST(KeyDecoder, AnEndlessSequenceIsCutIntoKeysOfBoundedLength) {
    KeyDecoder decoder;
    std::vector<KeyEvent> events;
    // A digit is a parameter and cannot end a CSI sequence, so without a limit the decoder would
    // hold all 10,000. They arrive in 100 reads of 100 bytes.
    const std::string digits(10'000, '1');
    for (KeyEvent& event : decoder.feed("\x1b[", 0ms)) events.push_back(event);
    for (std::size_t at = 0; at < digits.size(); at += 100) {
        for (KeyEvent& event : decoder.feed(std::string_view(digits).substr(at, 100), 0ms)) events.push_back(event);
        // Checked after each read, as a look at the end alone could miss a buffer that had grown
        // in between.
        ASSERT_LE(decoder.pendingBytes(), KeyDecoder::longestSequence);
    }
    ASSERT_FALSE(events.empty());
    // The first key starts with the ESC [ and is filled right up to the limit, those two bytes
    // included. Later keys may be shorter but not longer.
    EXPECT_EQ(events.front().bytes.substr(0, 2), "\x1b[");
    EXPECT_EQ(events.front().bytes.size(), KeyDecoder::longestSequence);
    for (const KeyEvent& event : events) EXPECT_LE(event.bytes.size(), KeyDecoder::longestSequence);
}

// Keys from a terminal that speaks the kitty keyboard protocol, as the
// console sees them: the key, Shift, Ctrl and Alt held, a release, and the
// bytes a legacy terminal sends, which are what the type-ahead keeps.
TEST(KeyDecoder, KittyKeyboardProtocol) {
    const struct {
        const char* name;
        std::string bytes;
        Key key;
        // Shift, Ctrl and Alt, in the order the cases fill them. In the sequence the modifiers are
        // 1 plus a sum of bits: Shift 1, Alt 2, Ctrl 4, Caps Lock 64, Num Lock 128. So 133 is Ctrl
        // with Num Lock on, and 129 is Num Lock alone, which leaves nothing held here.
        Modifiers held;
        // Told by the event type after the colon: 1:3 is no modifier and a release.
        bool released;
        // Empty for a release and for a key without legacy bytes. Lock bits are left out of it:
        // 1;133A is kept as 1;5A, and 1;65A shrinks to ESC [ A.
        std::string typeAhead;
    } cases[] = {
        {"Esc at once, without a timeout", "\x1b[27u", Key::Escape, {}, false, "\x1b"},
        {"Esc with Shift held", "\x1b[27;2u", Key::Escape, {true, false, false}, false, "\x1b"},
        {"Esc with Num Lock on stays Esc", "\x1b[27;129u", Key::Escape, {}, false, "\x1b"},
        {"Esc let go", "\x1b[27;1:3u", Key::Escape, {}, true, ""},
        {"a letter", "\x1b[97u", Key::Ordinary, {}, false, "a"},
        {"a letter with its text", "\x1b[97;2;65u", Key::Ordinary, {true, false, false}, false, "A"},
        {"Ctrl with a letter", "\x1b[97;5u", Key::Ordinary, {false, true, false}, false, "\x01"},
        {"Alt with a letter", "\x1b[120;3u", Key::Ordinary, {false, false, true}, false, "\x1bx"},
        {"Enter", "\x1b[13u", Key::Ordinary, {}, false, "\r"},
        {"Shift alone", "\x1b[57441;2u", Key::Shift, {true, false, false}, false, ""},
        {"right Ctrl alone", "\x1b[57448;5u", Key::Ctrl, {false, true, false}, false, ""},
        {"Alt alone", "\x1b[57443;3u", Key::Alt, {false, false, true}, false, ""},
        {"Shift let go", "\x1b[57441;1:3u", Key::Shift, {}, true, ""},
        {"Caps Lock", "\x1b[57358u", Key::CapsLock, {}, false, ""},
        {"Num Lock", "\x1b[57360;129u", Key::NumLock, {}, false, ""},
        {"Scroll Lock", "\x1b[57359u", Key::ScrollLock, {}, false, ""},
        {"the Pause key is Pause", "\x1b[57362u", Key::NumLock, {false, true, false}, false, ""},
        {"Ctrl with the Pause key is Break", "\x1b[57362;5u", Key::ScrollLock, {false, true, false}, false, ""},
        {"Ctrl+C is Break", "\x1b[99;5u", Key::ScrollLock, {false, true, false}, false, "\x03"},
        {"Ctrl with Scroll Lock is Break", "\x1b[57359;5u", Key::ScrollLock, {false, true, false}, false, ""},
        {"Insert", "\x1b[2~", Key::Insert, {}, false, "\x1b[2~"},
        {"Insert let go", "\x1b[2;1:3~", Key::Insert, {}, true, ""},
        {"cursor up with Caps Lock on", "\x1b[1;65A", Key::Ordinary, {}, false, "\x1b[A"},
        {"Ctrl+cursor up with Num Lock on", "\x1b[1;133A", Key::Ordinary, {false, true, false}, false, "\x1b[1;5A"},
        {"F1 with Num Lock on", "\x1b[1;129P", Key::Ordinary, {}, false, "\x1bOP"},
        {"the keypad's 5 with its text", "\x1b[57404;129;53u", Key::Ordinary, {}, false, "5"},
        {"the keypad's Enter", "\x1b[57414u", Key::Ordinary, {}, false, "\r"},
        {"a media key writes nothing", "\x1b[57428u", Key::Ordinary, {}, false, ""},
        {"a legacy terminal's Ctrl+cursor up is kept as sent", "\x1b[1;5A", Key::Ordinary, {}, false, "\x1b[1;5A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<KeyEvent> events = decode({{c.bytes, 0ms}}, 0ms);
        // Stops the case here if the sequence fell apart into several keys or gave none, since the
        // checks below read events[0].
        ASSERT_EQ(events.size(), 1u) << describe(events);
        EXPECT_EQ(events[0].key, c.key) << describe(events);
        EXPECT_EQ(events[0].held, c.held) << describe(events);
        EXPECT_EQ(events[0].released, c.released);
        EXPECT_EQ(events[0].bytes, c.typeAhead) << describe(events);
    }
}

}  // namespace
}  // namespace cadencer

namespace cadencer {
namespace {

// Every byte the terminal sent lands in exactly one key, in order, however
// the reads cut it: as the terminal sent it for a kitty key, else the bytes.
TEST(KeyDecoder, EveryByteSentLandsInOneKey) {
    const std::string inputs[] = {
        // A fuzzer's find: text, then Ctrl with the Pause key, which has no legacy bytes.
        "[1;133A\x1b[57362;5u",
        "\x1b[1;133A\x1b[57362;5u\x1b[57441;2u\x1b[27;1:3u",
    };
    for (const std::string& input : inputs) {
        // Reads of one byte, then of 28. The latter take the first input whole, as it has 17
        // bytes, and cut the second after its third sequence, at 8 + 10 + 10 bytes.
        for (std::size_t readLength : {std::size_t{1}, std::size_t{28}}) {
            SCOPED_TRACE(describe(decode({{input, 0ms}}, 50ms)) + "in reads of " + std::to_string(readLength));
            KeyDecoder decoder;
            std::vector<KeyEvent> events;
            for (std::size_t at = 0; at < input.size(); at += readLength)
                for (KeyEvent& event : decoder.feed(std::string_view(input).substr(at, readLength), 1ms))
                    events.push_back(event);
            // Bytes still held after the last read would be missing from the joined text, so the
            // full timeout is let pass first.
            for (KeyEvent& event : decoder.idle(KeyDecoder::escapeTimeout)) events.push_back(event);
            std::string joined;
            for (const KeyEvent& event : events) {
                // For a kitty key, bytes holds the legacy form, which may differ from what came or
                // be empty. Ctrl with the Pause key has no legacy bytes, so only sent can account
                // for its ten.
                const std::string& sent = event.sent.empty() ? event.bytes : event.sent;
                EXPECT_FALSE(sent.empty());
                joined += sent;
            }
            // One comparison catches a lost byte, a byte given twice and a change of order.
            EXPECT_EQ(joined, input);
        }
    }
}

}  // namespace
}  // namespace cadencer
