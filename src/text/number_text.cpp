// The digits of a single-precision number, as the PC printed them.
#include "text/number_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace cadencer {
namespace {

// The first 8 significant digits of |value|, truncated, and the power of ten
// of the eighth, so that digits x 10^power is |value| cut after 8 digits.
// A float's decimal expansion is finite and printf gives it exactly.
void firstEightDigits(float value, std::int64_t& digits, int& power) {
    char text[200];
    std::snprintf(text, sizeof text, "%.150e", static_cast<double>(std::fabs(value)));
    digits = 0;
    int taken = 0;
    const char* p = text;
    for (; *p != 'e' && taken < 8; ++p) {
        if (*p == '.') continue;
        digits = digits * 10 + (*p - '0');
        ++taken;
    }
    const char* exponent = std::strchr(text, 'e');
    power = std::atoi(exponent + 1) - 7;
}

}  // namespace

std::string formatNumber(float value) {
    if (value == 0.0f) return " 0";
    std::string text = std::signbit(value) ? "-" : " ";

    std::int64_t eight = 0;
    int power = 0;
    firstEightDigits(value, eight, power);
    std::int64_t kept = eight / 10 + (eight % 10 >= 5 ? 1 : 0);
    int exponent = power + 1;
    if (kept == 10'000'000) {  // the carry ran out of the first digit
        kept = 1;
        exponent += 7;
    }
    while (kept % 10 == 0) {
        kept /= 10;
        ++exponent;
    }
    const std::string digits = std::to_string(kept);
    const int count = static_cast<int>(digits.size());

    if (std::abs(exponent) <= 7 && count + exponent <= 7) {
        if (count + exponent <= 0) {
            text += '.';
            text.append(static_cast<std::size_t>(-(count + exponent)), '0');
            text += digits;
        } else if (exponent >= 0) {
            text += digits;
            text.append(static_cast<std::size_t>(exponent), '0');
        } else {
            text += digits.substr(0, static_cast<std::size_t>(count + exponent));
            text += '.';
            text += digits.substr(static_cast<std::size_t>(count + exponent));
        }
        return text;
    }

    text += digits[0];
    if (count > 1) {
        text += '.';
        text += digits.substr(1);
    }
    const int shown = count - 1 + exponent;
    char tail[16];
    std::snprintf(tail, sizeof tail, "E%c%02d", shown < 0 ? '-' : '+', std::abs(shown));
    return text + tail;
}

}  // namespace cadencer
