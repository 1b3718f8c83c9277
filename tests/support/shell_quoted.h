#pragma once
// One word for sh, whatever the text holds.
#include <string>

namespace cadencer::testing {

inline std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace cadencer::testing
