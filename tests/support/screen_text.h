// Reading the screen model as text in tests.
#pragma once

#include <string>

#include "console/screen.h"

namespace cadencer::testing {

// A row's text padded to 80 columns, for comparing whole rows.
std::string row80(const std::string& text);
// `count` blanks, then `text`, padded to 80.
std::string at(int column, const std::string& text);

// Every row, one per line, for searching and for failure messages.
std::string screenText(const Screen& screen);

// Whether every cell of the row has these colours.
bool rowColors(const Screen& screen, int row, int foreground, int background);
// Whether the cells of columns first..last have these colours.
bool cellColors(const Screen& screen, int row, int first, int last, int foreground, int background);

}  // namespace cadencer::testing
