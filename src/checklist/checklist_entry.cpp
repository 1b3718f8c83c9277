/*
 * Fits text to a byte width: substr cuts first, so resize can only pad.
 */
#include "checklist/checklist_entry.h"

namespace cadencer {

std::string fixedText(std::string_view value, std::size_t width) {
    std::string text(value.substr(0, width));
    text.resize(width, ' ');
    return text;
}

}  // namespace cadencer
