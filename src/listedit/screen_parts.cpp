/*
 * Draws whole screen rows for the editor. The other functions go through drawRow, which sets its
 * own colours and then puts back 7 on 0, so no caller inherits the colours of the row before.
 */
#include "listedit/screen_parts.h"

#include "checklist/checklist_entry.h"
#include "console/console.h"
#include "launcher/banner.h"

namespace cadencer {

void drawBanner(Console& console) {
    console.setColor(7, 0);
    console.clearScreen();
    // Screen rows count from 1 but the banner's lines from 0.
    for (int row = 1; row <= 3; ++row) drawRow(console, row, welcomeBanner()[static_cast<std::size_t>(row - 1)], 0, 7);
}

void drawRow(Console& console, int row, const std::string& text, int foreground, int background) {
    console.locate(row, 1);
    console.setColor(foreground, background);
    console.printText(fixedText(text, lineWidth), LineBreak::No);
    console.setColor(7, 0);
}

void drawMessage(Console& console, const std::string& message) { drawRow(console, messageRow, message, 2, 0); }

void drawKeys(Console& console, const std::string& keys) { drawRow(console, keysRow, keys, 0, 7); }

}  // namespace cadencer
