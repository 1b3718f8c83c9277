// The records read from the console's input buffer in one go, handed on as
// keys typed one after another arrive: the first press of a read at once,
// each later press at the next wait. Wine's console (and a paste on
// Windows) delivers a burst of presses in one read; without this, a wait
// would take them all and end only once, so five Enters typed at once
// moved the countdown one step.
#pragma once

#include <windows.h>

#include <deque>
#include <vector>

namespace cadencer {

class KeyArrivals {
public:
    void add(const INPUT_RECORD* records, std::size_t count);
    // The records that have arrived, up to the next press after one: the
    // first press of a read at any time, a later one only while a wait runs.
    std::vector<INPUT_RECORD> take(bool waiting);
    // Every record held, in order.
    std::vector<INPUT_RECORD> takeAll();
    bool empty() const { return held_.empty(); }

private:
    struct Held {
        INPUT_RECORD record;
        bool later;  // a press after the first of its read
    };
    std::deque<Held> held_;
};

}  // namespace cadencer
