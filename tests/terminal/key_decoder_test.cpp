/*
 * Feeds byte strings with made-up times to a KeyDecoder and compares the keys that come out. Time
 * is a parameter of feed and idle, so the 50 ms limit that tells a lone ESC from the start of a
 * sequence is tested without waiting. A decoder holds unfinished bytes between calls: feed returns
 * the keys already complete, and idle those that silence completes. The table tests turn keys into
 * text with describe; the last two watch how many bytes stay pending under long input.
 */
#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

namespace cadencer {
namespace {

using namespace std::chrono_literals;

struct Arrival {
    std::string bytes;
    // The time that passed before these bytes came: after a lone ESC, 10 ms joins an x to it as
    // Alt+x, while 60 ms makes ESC a key of its own first.
    std::chrono::milliseconds since;
};

// Decodes the arrivals in turn, then lets `quietAfter` pass with nothing more.
std::vector<KeyEvent> decode(const std::vector<Arrival>& arrivals, std::chrono::milliseconds quietAfter) {
    KeyDecoder decoder;
    std::vector<KeyEvent> events;
    for (const Arrival& arrival : arrivals)
        for (KeyEvent& event : decoder.feed(arrival.bytes, arrival.since)) events.push_back(event);
    // Needed for keys that only silence can end: without it a last lone ESC would stay in the
    // decoder and be missing from the result.
    for (KeyEvent& event : decoder.idle(quietAfter)) events.push_back(event);
    return events;
}

std::string describe(const std::vector<KeyEvent>& events) {
    std::string text;
    for (const KeyEvent& event : events) {
        // Indexed by the numeric value of the event's key, so the order here must follow that
        // enumeration; a value inserted there without a name here shifts the rest.
        static const char* names[] = {"key", "esc", "shift", "ctrl", "alt", "caps", "num",
                                      "scroll", "ins", "prtsc", "term"};
        text += names[static_cast<int>(event.key)];
        if (event.held.ctrl) text += "+ctrl";
        if (event.held.alt) text += "+alt";
        text += "[";
        for (char c : event.bytes) {
            // Caret notation: ESC is 27, and 27 + 64 is 91, so it shows as ^[. The unsigned cast
            // keeps UTF-8 bytes of 128 and up from counting as negative, and so as control
            // characters, where char is signed.
            if (static_cast<unsigned char>(c) < 32) text += "^" + std::string(1, static_cast<char>(c + 64));
            else text += c;
        }
        text += "] ";
    }
    return text;
}

TEST(KeyDecoder, ByteSequencesWithTheirTimes) {
    // The expected text is what describe builds, with a blank after each key; an empty one means
    // that the decoder is still waiting.
    const struct {
        const char* name;
        std::vector<Arrival> arrivals;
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(decode(c.arrivals, c.quietAfter)), c.expected);
    }
}

TEST(KeyDecoder, PendingUntilTheSequenceIsComplete) {
    KeyDecoder decoder;
    EXPECT_TRUE(decoder.feed("\x1b[", 0ms).empty());
    // ESC [ alone could still become many keys, so it is held; the C completes cursor right as one
    // key, not three.
    EXPECT_TRUE(decoder.pending());
    EXPECT_EQ(decoder.feed("C", 1ms).size(), 1u);
    EXPECT_FALSE(decoder.pending());
}

TEST(KeyDecoder, BytesSplitAnywhereGiveTheSameKeys) {
    const std::string inputs[] = {"ab\x1b[1;5Ac\xc3\xa9", "\x1b\x1b[A\x1bOP\x1bx", "\x1b\x1b\x1b\x1b[2~\xe2\x82\xac"};
    for (const std::string& input : inputs) {
        const std::string whole = describe(decode({{input, 0ms}}, 50ms));
        // Runs from 1 to size - 1, so neither part is empty. The second part comes after 1 ms,
        // well within the 50 ms limit, so a cut inside a sequence must not end it.
        for (std::size_t split = 1; split < input.size(); ++split) {
            SCOPED_TRACE(whole + "split at " + std::to_string(split));
            EXPECT_EQ(describe(decode({{input.substr(0, split), 0ms}, {input.substr(split), 1ms}}, 50ms)), whole);
        }
    }
}

TEST(KeyDecoder, APastedRunOfEscIsTakenInPairs) {
    for (std::size_t count : {40'960u, 40'961u}) {
        SCOPED_TRACE(count);
        KeyDecoder decoder;
        std::vector<KeyEvent> events;
        // As a terminal delivers a paste: in reads of 256 bytes.
        const std::string run(count, '\x1b');
        // 40,961 is 160 reads of 256 bytes and one of a single byte; substr shortens the last read
        // by itself.
        for (std::size_t at = 0; at < run.size(); at += 256)
            for (KeyEvent& event : decoder.feed(std::string_view(run).substr(at, 256), 0ms)) events.push_back(event);
        EXPECT_LE(decoder.pendingBytes(), 2u) << "ESC ESC may still become Alt+ESC [ ...";
        for (KeyEvent& event : decoder.idle(50ms)) events.push_back(event);
        // Two ESC make one Alt+Esc and an odd one left over is a plain Esc: 40,960 bytes give
        // 20,480 keys, 40,961 give 20,481.
        ASSERT_EQ(events.size(), (count + 1) / 2);
        EXPECT_EQ(events.front().bytes, "\x1b\x1b");
        EXPECT_TRUE(events.front().held.alt);
        EXPECT_EQ(events.back().bytes, count % 2 == 1 ? "\x1b" : "\x1b\x1b");
    }
}

TEST(KeyDecoder, AnEndlessSequenceIsCutIntoKeysOfBoundedLength) {
    KeyDecoder decoder;
    std::vector<KeyEvent> events;
    const std::string digits(10'000, '1');
    for (KeyEvent& event : decoder.feed("\x1b[", 0ms)) events.push_back(event);
    for (std::size_t at = 0; at < digits.size(); at += 100) {
        for (KeyEvent& event : decoder.feed(std::string_view(digits).substr(at, 100), 0ms)) events.push_back(event);
        // Checked after each read, since a limit tested only at the end would miss a buffer that
        // grew in between.
        ASSERT_LE(decoder.pendingBytes(), KeyDecoder::longestSequence);
    }
    // Must stop the test when it fails, as front() on an empty vector is undefined.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().bytes.substr(0, 2), "\x1b[");
    EXPECT_EQ(events.front().bytes.size(), KeyDecoder::longestSequence);
    for (const KeyEvent& event : events) EXPECT_LE(event.bytes.size(), KeyDecoder::longestSequence);
}

}  // namespace
}  // namespace cadencer
