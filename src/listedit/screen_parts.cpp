// Drawing the banner, the message rows and the key line.
#include "listedit/screen_parts.h"

#include "checklist/checklist_entry.h"
#include "console/console.h"
#include "launcher/banner.h"

namespace cadencer {

// Every row painted here goes through drawRow, which fits the text to the row and puts the colours
// back to 7 on 0, so the drawing calls can follow one another in any order. A message is first
// split by wrappedText, and its pieces then go to drawRow. Only drawBanner clears the screen, so
// it has to come before whatever is to stay on it.
void drawBanner(Console& console) {
    console.setColor(7, 0);
    console.clearScreen();
    for (int row = 1; row <= 3; ++row) drawRow(console, row, welcomeBanner()[static_cast<std::size_t>(row - 1)], 0, 7);
}

void drawRow(Console& console, int row, const std::string& text, int foreground, int background) {
    console.locate(row, 1);
    console.setColor(foreground, background);
    console.printText(fixedText(text, lineWidth, console.characterSet()), LineBreak::No);
    console.setColor(7, 0);
}

void drawMessage(Console& console, const std::string& message) {
    const std::vector<std::string> rows = wrappedText(message);
    // A message longer than a row takes the row above it too.
    if (rows.size() > 1) drawRow(console, messageRow - 1, rows[0], 2, 0);
    // wrappedText gives at least one row, even for empty text, so rows[0] exists; rows past the
    // second are not shown. A one-row message leaves the row above as it was.
    drawRow(console, messageRow, rows[rows.size() > 1 ? 1 : 0], 2, 0);
}

void drawKeys(Console& console, const std::string& keys) { drawRow(console, keysRow, keys, 0, 7); }

std::vector<std::string> wrappedText(const std::string& text, std::size_t indent) {
    std::vector<std::string> rows;
    std::string rest = text;
    while (rows.empty() || !rest.empty()) {
        const std::string lead = rows.empty() ? "" : std::string(indent, ' ');
        const std::size_t room = lineWidth - lead.size();
        if (rest.size() <= room) {
            rows.push_back(lead + rest);
            break;
        }
        // The search takes in the position just past the row: with room for 80, a blank at index
        // 80 still lets 80 characters stand, and that blank is then dropped.
        std::size_t cut = rest.rfind(' ', room);
        // Without a blank to cut at, or with only a leading one, a full row is taken; a cut at 0
        // would give a row without text.
        if (cut == std::string::npos || cut == 0) cut = room;
        rows.push_back(lead + rest.substr(0, cut));
        rest = rest.substr(cut < rest.size() && rest[cut] == ' ' ? cut + 1 : cut);
    }
    return rows;
}

}  // namespace cadencer
