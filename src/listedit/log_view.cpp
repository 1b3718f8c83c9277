// Paging through an entry's log records.
#include "listedit/log_view.h"

#include <algorithm>

#include "console/console.h"
#include "listedit/edit_keys.h"
#include "listedit/run_results.h"
#include "listedit/screen_parts.h"

namespace cadencer {
namespace {

// Cuts the records' text into lines and shows a window of them that keys move until the user
// leaves. `top` is the 0-based index of the first line shown; keys change it freely, and the clamp
// at the end of the loop brings it back into range before the next drawing.
constexpr int titleRow = 5;
constexpr int firstTextRow = 6;

// Lines are cut at newlines, so the text must end with one: characters after the last newline are
// not returned.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

}  // namespace

void showLogView(Console& console, const std::string& title, const std::vector<LogRecord>& records) {
    const std::vector<std::string> lines =
        records.empty() ? std::vector<std::string>{"cadencer.log holds no record of this entry."}
                        : linesOf(recordsText(records));
    const int count = static_cast<int>(lines.size());
    const int last = std::max(0, count - logViewRows);
    int top = 0;
    for (;;) {
        drawBanner(console);
        drawRow(console, titleRow, title);
        for (int k = 0; k < logViewRows && top + k < count; ++k)
            drawRow(console, firstTextRow + k, lines[static_cast<std::size_t>(top + k)]);
        drawMessage(console, "Lines " + std::to_string(std::min(top + 1, count)) + " to " +
                                 std::to_string(std::min(top + logViewRows, count)) + " of " + std::to_string(count) +
                                 ", newest first");
        drawKeys(console, "Up/Dn line  PgUp/PgDn page  Home/End  Esc back");
        const EditKey key = decodeEditKey(console.takeKey());
        // The space bar arrives as a typed character, so it is told apart here, before the switch
        // on the kind.
        if (key.kind == EditKeyKind::Character && key.character == ' ') {
            top += logViewRows;
        } else {
            switch (key.kind) {
            case EditKeyKind::PageUp: top -= logViewRows; break;
            case EditKeyKind::PageDown: top += logViewRows; break;
            case EditKeyKind::Up: --top; break;
            case EditKeyKind::Down: ++top; break;
            case EditKeyKind::Home: top = 0; break;
            case EditKeyKind::End: top = last; break;
            case EditKeyKind::Escape:
            case EditKeyKind::Enter: return;
            case EditKeyKind::Character:
                if (key.character == 'q' || key.character == 'l' || key.character == 'L') return;
                break;
            default: break;
            }
        }
        top = std::clamp(top, 0, last);
    }
}

}  // namespace cadencer
