// The conversion of a field's text to a number, with its range errors.
#include "text/number_value.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "text/error_numbers.h"
#include "text/run_error.h"

namespace cadencer {
namespace {


// Turns a field's text into a float from the longest prefix that forms a number, and throws
// RunError(overflow) beyond the float range. Blanks, tabs and line ends are dropped first,
// wherever they stand, so "1 2" reads as 12. A leading & then leads to the hexadecimal or octal
// path; other text is gathered into a string for strtof, and gives 0 where it has no digit.
bool ignored(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

float checkedFloat(long double value) {
    if (value > std::numeric_limits<float>::max()) throw RunError(overflow);
    return static_cast<float>(value);
}

// Octal unless an H follows the &. The first character that is no digit of the base ends the
// number: &H1G gives 1, &18 gives 1, and &H alone 0.
float basedValue(const std::string& text, std::size_t at) {
    int base = 8;
    if (at < text.size() && (text[at] == 'H' || text[at] == 'h')) {
        base = 16;
        ++at;
    } else if (at < text.size() && (text[at] == 'O' || text[at] == 'o')) {
        ++at;
    }
    long double value = 0;
    for (; at < text.size(); ++at) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[at])));
        int digit = -1;
        if (c >= '0' && c <= '7') digit = c - '0';
        else if (base == 16 && c >= '8' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (digit < 0) break;
        value = value * base + digit;
        // Tested at each digit, so a long field throws before the long double itself can overflow.
        if (value > std::numeric_limits<float>::max()) throw RunError(overflow);
    }
    return checkedFloat(value);
}

}  // namespace

float numberValue(std::string_view field) {
    std::string text;
    for (char c : field)
        if (!ignored(c)) text += c;
    if (!text.empty() && text[0] == '&') return basedValue(text, 1);

    // Gather the longest prefix that forms a number, in a form strtof reads.
    std::string number;
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) number += text[at++];
    bool anyDigit = false;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at, anyDigit = true)
        number += text[at];
    if (at < text.size() && text[at] == '.') {
        number += text[at++];
        for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at, anyDigit = true)
            number += text[at];
    }
    if (!anyDigit) return 0;
    if (at < text.size() && std::string_view("EeDd").find(text[at]) != std::string_view::npos) {
        std::string exponent = "e";
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) exponent += text[at++];
        bool exponentDigit = false;
        for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at, exponentDigit = true)
            exponent += text[at];
        // An exponent mark without digits is left out, so 5E+ reads as 5; 1.5D2 becomes 1.5e2, as
        // strtof knows no D.
        if (exponentDigit) number += exponent;
    }
    const float value = std::strtof(number.c_str(), nullptr);
    // The gathered string never spells infinity, so an infinite result means the number was too
    // large.
    if (std::isinf(value)) throw RunError(overflow);
    return value;
}

}  // namespace cadencer
