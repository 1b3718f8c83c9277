// The mm-dd-yyyy text of a date, as the system date and the checklist write it.
#pragma once

#include <string>

namespace cadencer {

// Month and day with two digits, the year with four; a part with more
// digits keeps its last ones.
std::string dateText(int month, int day, int year);

}  // namespace cadencer
