// Key events of the Windows console (KEY_EVENT_RECORD) as the console's
// KeyEvent: the key, Shift, Ctrl and Alt as held, and the bytes an xterm
// sends for it, which a command or an editor decodes.
#pragma once

#include <windows.h>

#include <optional>

#include "console/key_event.h"

namespace cadencer {

class KeyTranslator {
public:
    // A release comes back with released set. Nothing comes back for the
    // first half of a character outside UTF-16's single units, which waits
    // for its second half.
    std::optional<KeyEvent> translate(const KEY_EVENT_RECORD& record);

private:
    wchar_t highSurrogate_ = 0;
};

}  // namespace cadencer
