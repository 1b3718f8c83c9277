// Laying out both screens' key tables on the help screen.
#include "listedit/help_screen.h"

#include "console/console.h"
#include "listedit/screen_parts.h"

namespace cadencer {

void showHelp(Console& console, const std::vector<std::pair<std::string, std::vector<KeyWords>>>& screens) {
    drawBanner(console);
    drawRow(console, 5, "listedit keys");
    int row = 7;
    for (const auto& [heading, keys] : screens) {
        drawRow(console, row++, heading);
        for (const std::string& line : helpRows(keys)) drawRow(console, row++, line);
    }
    drawKeys(console, "Any key goes back to the list");
    console.takeKey();
}

}  // namespace cadencer
