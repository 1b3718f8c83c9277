// The three title lines of the welcome screen (80 columns) and of the
// due-entry screen (77 columns).
#pragma once

#include <array>
#include <string>

namespace cadencer {

using Banner = std::array<std::string, 3>;

const Banner& welcomeBanner();  // 80 columns, drawn in reverse video
const Banner& noticeBanner();   // 77 columns, drawn in normal colours

}  // namespace cadencer
