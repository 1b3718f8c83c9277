// What the list screen and the entry form share: the banner, the message
// rows and the line that names the keys.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "checklist/checklist_entry.h"

namespace cadencer {

class Console;

constexpr int messageRow = 24;
constexpr int keysRow = 25;

// Clears the screen and draws the banner on rows 1 to 3 in reverse video.
void drawBanner(Console& console);
// Text on one row, cut or padded to 80 columns, in the colours given.
void drawRow(Console& console, int row, const std::string& text, int foreground = 7, int background = 0);
// The message on row 24 (green, as Cadencer's own notes), one of up to two
// rows' length on rows 23 and 24; the keys on row 25.
constexpr std::size_t messageLength = 2 * lineWidth;
void drawMessage(Console& console, const std::string& message);
void drawKeys(Console& console, const std::string& keys);
// The text in rows of at most 80 columns, cut at blanks where it can be;
// rows after the first start with `indent` blanks.
std::vector<std::string> wrappedText(const std::string& text, std::size_t indent = 0);

}  // namespace cadencer
