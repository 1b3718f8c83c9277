// Formatting mm-dd-yyyy dates.
#include "text/date_text.h"

#include <cstdio>

namespace cadencer {

// Pads with zeros and cuts by remainder: 3, 7 and 12026 give 03-07-2026.
std::string dateText(int month, int day, int year) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", month % 100, day % 100, year % 10000);
    return text;
}

}  // namespace cadencer
