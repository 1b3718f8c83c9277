// Turns the bytes a terminal sends into key events. Time is passed in, not
// read from a clock, so that "a lone ESC is the Esc key after 50 ms" can be
// tested exactly. Decoding is one pass over the bytes, and what waits for
// the rest of a sequence is bounded, so any input costs linear time.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_event.h"
#include "text/text_width.h"

namespace cadencer {

class KeyDecoder {
public:
    // neovim and libtermkey wait as long for the rest of an escape sequence.
    static constexpr std::chrono::milliseconds escapeTimeout{50};
    // The longest escape sequence taken as one key; a longer run is given
    // as a key of its own when it reaches this length.
    static constexpr std::size_t longestSequence = 256;

    // Bytes that arrived `sincePrevious` after the bytes before them. A
    // sequence left incomplete for the timeout is complete before they count.
    std::vector<KeyEvent> feed(std::string_view bytes, std::chrono::milliseconds sincePrevious);
    // Nothing more arrived for `quiet` since the last bytes.
    std::vector<KeyEvent> idle(std::chrono::milliseconds quiet);
    // Whether bytes wait for the rest of a sequence, and how many.
    bool pending() const { return !pending_.empty(); }
    std::size_t pendingBytes() const { return pending_.size(); }
    // How long a lone ESC waits for the rest of a sequence before it is the
    // Esc key: escapeTimeout unless set (ESCDELAY).
    std::chrono::milliseconds escapeWait() const { return escapeWait_; }
    void setEscapeWait(std::chrono::milliseconds wait) { escapeWait_ = wait; }
    // The terminal's character set: in UTF-8 a character's bytes make one
    // key; on an 8-bit terminal each byte is a key at once.
    void setCharacterSet(CharacterSet set) { set_ = set; }

    // Whether the rest of an unfinished sequence may still come, or the
    // wait for it is over and what has come is complete.
    enum class Wait { MoreMayCome, Over };

private:
    // Decodes keys from the front of `bytes` into `events`; returns how many
    // bytes it took. What it leaves is the start of an unfinished key.
    std::size_t decode(std::string_view bytes, Wait wait, std::vector<KeyEvent>& events) const;

    std::string pending_;
    std::chrono::milliseconds escapeWait_ = escapeTimeout;
    CharacterSet set_ = CharacterSet::Utf8;
};

}  // namespace cadencer
