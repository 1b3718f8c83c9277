// Checklist files written out by hand in tests, in the file's written form.
#pragma once

#include <string>

namespace cadencer::testing {

// One entry's six lines: the date and interval as given, the title as the
// first text line, two empty text lines, and the command.
inline std::string entryLines(const std::string& lastRun, const std::string& interval, const std::string& title,
                              const std::string& command) {
    auto quoted = [](const std::string& text) { return "\"" + text + std::string(80 - text.size(), ' ') + "\"\r\n"; };
    return lastRun + "\r\n" + interval + "\r\n" + quoted(title) + quoted("") + quoted("") + quoted(command);
}

}  // namespace cadencer::testing
