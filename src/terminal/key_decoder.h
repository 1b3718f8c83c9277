// Turns the bytes a terminal sends into key events. Time is passed in, not
// read from a clock, so that "a lone ESC is the Esc key after 50 ms" can be
// tested exactly.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_event.h"

namespace cadencer {

class KeyDecoder {
public:
    // neovim and libtermkey wait as long for the rest of an escape sequence.
    static constexpr std::chrono::milliseconds escapeTimeout{50};

    // Bytes that arrived `sincePrevious` after the bytes before them. A
    // sequence left incomplete for the timeout is complete before they count.
    std::vector<KeyEvent> feed(std::string_view bytes, std::chrono::milliseconds sincePrevious);
    // Nothing more arrived for `quiet` since the last bytes.
    std::vector<KeyEvent> idle(std::chrono::milliseconds quiet);
    // Whether bytes wait for the rest of a sequence.
    bool pending() const { return !buffer_.empty(); }

private:
    enum class Outcome { Complete, Partial };
    // Decodes one key at the front of the buffer into `event`, taking its bytes.
    Outcome decodeOne(KeyEvent& event, bool timedOut);
    std::vector<KeyEvent> drain(bool timedOut);

    std::string buffer_;
};

}  // namespace cadencer
