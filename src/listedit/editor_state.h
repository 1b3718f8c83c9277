// The editor's state, which the list screen, saving and the opening of the
// file share: the list as edited, the file as loaded or last saved, and the
// steps that u goes back over.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "calendar/day_number.h"
#include "checklist/checklist_entry.h"
#include "files/text_file.h"
#include "listedit/file_check.h"
#include "listedit/merge.h"
#include "runlog/run_record.h"

namespace cadencer {

class Console;

struct Editor {
    Editor(Console& console_, FileCalls& calls_, std::string directory_)
        : console(console_), calls(calls_), directory(std::move(directory_)), here(calls_, ".") {}
    Console& console;
    FileCalls& calls;
    std::string directory;  // its name, as shown
    const Directory here;   // the one loaded from and saved to
    DayNumber today = 0;
    std::string todayText;

    Checklist entries;
    Checklist base;   // as loaded or last saved
    Origins origins;  // of each entry in `base`
    std::vector<Problem> problems;  // what loading found, until the next save
    std::optional<std::string> onDisk;
    // Asked before the first save of a file whose problems a save makes
    // permanent (a text a shifted field drops, a value listedit made up);
    // empty where there is nothing to ask.
    std::string saveQuestion;
    std::size_t selected = 0;
    bool changed = false;
    // The file on disk is one Cadencer cannot read; what is shown is what listedit made of it.
    bool unreadableOnDisk = false;
    std::string message;
    std::vector<LogRecord> runLog;  // cadencer.log's records, for each entry's last result

    // What `u` goes back to: the list before each change since the last save.
    struct Step {
        Checklist entries;
        Origins origins;
        std::size_t selected;
        bool changed;
    };
    std::vector<Step> undo;
    void remember() { undo.push_back({entries, origins, selected, changed}); }
};

// "entry 3" for the entry at index 2.
std::string entryName(std::size_t index);

// The checklist's path as the system writes its directory: with the
// directory's own kind of slash (a backslash on Windows), and one only.
std::string checklistPath(const std::string& directory);

// An entry as Ins adds it: last run today, every seven days.
ChecklistEntry newEntry(const Editor& editor);

// Saves the list, merging first with what changed on disk and asking what
// must be asked; says how it went in the message. True when the edits are on disk.
bool save(Editor& editor);

}  // namespace cadencer
