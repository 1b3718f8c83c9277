// The notice of a due entry, with its disk prompt or its countdown.
#pragma once

namespace cadencer {

class Console;
struct ChecklistEntry;
struct LauncherValues;

// Draws the notice, arms the Esc trap, and returns when the disk prompt's
// key press or the nine-to-zero countdown is over.
void showDueEntry(Console& console, const ChecklistEntry& entry, LauncherValues& values);

}  // namespace cadencer
