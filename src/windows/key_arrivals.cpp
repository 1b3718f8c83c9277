// Handing on the key-down records of one read, a press to each wait.
#include "windows/key_arrivals.h"

#include <algorithm>

namespace cadencer {
namespace {

bool isPress(const INPUT_RECORD& record) { return record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown; }

}  // namespace

void KeyArrivals::add(const INPUT_RECORD* records, std::size_t count) {
    // Behind a press still held back, every press of the new read comes later too.
    bool pressBefore = std::any_of(held_.begin(), held_.end(), [](const Held& held) { return held.later; });
    for (std::size_t k = 0; k < count; ++k) {
        const bool press = isPress(records[k]);
        held_.push_back(Held{records[k], press && pressBefore});
        pressBefore = pressBefore || press;
    }
}

std::vector<INPUT_RECORD> KeyArrivals::take(bool waiting) {
    std::vector<INPUT_RECORD> taken;
    bool tookPress = false;
    while (!held_.empty()) {
        if (isPress(held_.front().record)) {
            if (tookPress || (held_.front().later && !waiting)) break;
            tookPress = true;
        }
        taken.push_back(held_.front().record);
        held_.pop_front();
    }
    return taken;
}

std::vector<INPUT_RECORD> KeyArrivals::takeAll() {
    std::vector<INPUT_RECORD> taken;
    for (const Held& held : held_) taken.push_back(held.record);
    held_.clear();
    return taken;
}

}  // namespace cadencer
