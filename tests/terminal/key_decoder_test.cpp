#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

namespace cadencer {
namespace {

using namespace std::chrono_literals;

struct Arrival {
    std::string bytes;
    std::chrono::milliseconds since;
};

// Decodes the arrivals in turn, then lets `quietAfter` pass with nothing more.
std::vector<KeyEvent> decode(const std::vector<Arrival>& arrivals, std::chrono::milliseconds quietAfter) {
    KeyDecoder decoder;
    std::vector<KeyEvent> events;
    for (const Arrival& arrival : arrivals)
        for (KeyEvent& event : decoder.feed(arrival.bytes, arrival.since)) events.push_back(event);
    for (KeyEvent& event : decoder.idle(quietAfter)) events.push_back(event);
    return events;
}

std::string describe(const std::vector<KeyEvent>& events) {
    std::string text;
    for (const KeyEvent& event : events) {
        static const char* names[] = {"key", "esc", "shift", "ctrl", "alt", "caps", "num",
                                      "scroll", "ins", "prtsc", "term"};
        text += names[static_cast<int>(event.key)];
        if (event.held.ctrl) text += "+ctrl";
        if (event.held.alt) text += "+alt";
        text += "[";
        for (char c : event.bytes) {
            if (static_cast<unsigned char>(c) < 32) text += "^" + std::string(1, static_cast<char>(c + 64));
            else text += c;
        }
        text += "] ";
    }
    return text;
}

TEST(KeyDecoder, ByteSequencesWithTheirTimes) {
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(decode(c.arrivals, c.quietAfter)), c.expected);
    }
}

TEST(KeyDecoder, PendingUntilTheSequenceIsComplete) {
    KeyDecoder decoder;
    EXPECT_TRUE(decoder.feed("\x1b[", 0ms).empty());
    EXPECT_TRUE(decoder.pending());
    EXPECT_EQ(decoder.feed("C", 1ms).size(), 1u);
    EXPECT_FALSE(decoder.pending());
}

}  // namespace
}  // namespace cadencer
