// The text of a single-precision number, shared by the screen and the checklist file.
#pragma once

#include <string>

namespace cadencer {

// A sign character (blank or minus), then at most 7 significant digits in
// plain form, or in E form when plain would need more than 7 digit places.
// The trailing blank that the screen and the file add is not part of it.
std::string formatNumber(float value);

}  // namespace cadencer
