#include "windows/key_arrivals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cadencer {
namespace {

INPUT_RECORD keyRecord(wchar_t character, bool down) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.uChar.UnicodeChar = character;
    return record;
}

// Each key pressed and let go, as Wine's console reports keys typed at once.
std::vector<INPUT_RECORD> burst(const std::wstring& keys) {
    std::vector<INPUT_RECORD> records;
    for (wchar_t key : keys) {
        records.push_back(keyRecord(key, true));
        records.push_back(keyRecord(key, false));
    }
    return records;
}

// The records as text: "x" a press, "x^" its release.
std::string textOf(const std::vector<INPUT_RECORD>& records) {
    std::string text;
    for (const INPUT_RECORD& record : records) {
        text += static_cast<char>(record.Event.KeyEvent.uChar.UnicodeChar);
        if (!record.Event.KeyEvent.bKeyDown) text += '^';
    }
    return text;
}

// Five presses read at once: the first has arrived by the next look, each
// later one arrives in a wait of its own, and a look outside a wait takes none.
TEST(KeyArrivals, EachPressOfABurstArrivesInAWaitOfItsOwn) {
    KeyArrivals arrivals;
    const std::vector<INPUT_RECORD> read = burst(L"abcde");
    arrivals.add(read.data(), read.size());
    EXPECT_EQ(textOf(arrivals.take(false)), "aa^");
    EXPECT_EQ(textOf(arrivals.take(false)), "");
    EXPECT_EQ(textOf(arrivals.take(true)), "bb^");
    EXPECT_EQ(textOf(arrivals.take(false)), "");
    // A read that comes meanwhile queues behind them: its first press is a later one too.
    const std::vector<INPUT_RECORD> next = burst(L"f");
    arrivals.add(next.data(), next.size());
    std::string waits;
    for (int wait = 0; wait < 5; ++wait) waits += textOf(arrivals.take(true)) + " ";
    EXPECT_EQ(waits, "cc^ dd^ ee^ ff^  ");
    EXPECT_TRUE(arrivals.empty());
}

// A press read alone has arrived at once, in a wait or not; what is held
// when the keyboard passes on goes on in order.
TEST(KeyArrivals, APressAloneArrivesAtOnceAndWhatIsHeldGoesOnInOrder) {
    KeyArrivals arrivals;
    const std::vector<INPUT_RECORD> one = burst(L"x");
    arrivals.add(one.data(), one.size());
    EXPECT_EQ(textOf(arrivals.take(false)), "xx^");
    const std::vector<INPUT_RECORD> three = burst(L"yes");
    arrivals.add(three.data(), three.size());
    EXPECT_EQ(textOf(arrivals.take(true)), "yy^");
    EXPECT_EQ(textOf(arrivals.takeAll()), "ee^ss^");
    EXPECT_TRUE(arrivals.empty());
}

}  // namespace
}  // namespace cadencer
