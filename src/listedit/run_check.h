// What a run of Cadencer does with the checklist: Cadencer's own loader run
// on the file, then what the run does with what was read (its dates, its
// rewrite), and what reads but is almost surely a mistake, each with its line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "calendar/day_number.h"
#include "checklist/checklist_entry.h"

namespace cadencer {

class Console;
class Directory;
class FileCalls;

// The exit status of --check.
enum class CheckVerdict {
    Reads = 0,              // Cadencer reads it and nothing looks wrong
    Stops = 1,              // Cadencer cannot read it, or a run stops or goes wrong on it
    ReadsWithWarnings = 3,  // Cadencer reads it, but something is almost surely a mistake
};

// What a finding means for the verdict.
enum class Weight {
    Warning,  // reads, but almost surely a mistake
    Stops,    // a run of Cadencer ends on it
    Error,    // a run carries out something else than the file says
    Note,     // worth knowing, as Cadencer means it (an entry that never runs)
};

struct Finding {
    int line = 0;  // 1-based line of the file; 0 for the file as a whole
    std::string text;
    Weight weight = Weight::Warning;
    bool operator==(const Finding&) const = default;
};

struct RunCheck {
    CheckVerdict verdict = CheckVerdict::Stops;
    bool missing = false;   // there is no checklist
    bool loaded = false;    // Cadencer's loader got every entry
    Checklist entries;      // as Cadencer loaded them
    std::vector<Finding> findings;  // in line order, then those of the whole file
};

struct ProgramSearch;

// Checks cadencer.cfg in the directory as a run on the day `today` meets it.
RunCheck checkAsCadencerRuns(Console& console, FileCalls& calls, const Directory& directory, DayNumber today);

// What a run meets in the directory before its first job and at its end,
// tried the same way under the same lock: the lock, temp.dat, the new file
// of the rewrite with the rewrite's bytes (removed again). Adds to the
// check's findings.
void checkDirectoryAsCadencerRuns(Console& console, FileCalls& calls, const Directory& directory, RunCheck& check);

// --check: the file as checkAsCadencerRuns checks it, the directory, and
// each command's directory and program as the run looks for them.
RunCheck checkRunHere(Console& console, FileCalls& calls, const Directory& directory, DayNumber today,
                      const ProgramSearch& programs);

// The findings in a file's bytes that Cadencer's loader read as `loaded`:
// fields that end before their line, quotes, cut texts, intervals, dates and
// lines never read, each with its line.
std::vector<Finding> findingsOfFields(std::string_view bytes, const Checklist& loaded, DayNumber today);

// Why Cadencer stops on an entry's date when it comes to it (error 4 or 6),
// or "" when it does not.
std::string stopOfDate(const ChecklistEntry& entry, DayNumber today);

// Field `field` of the file, counted from 0: "the command of entry 2".
std::string fieldName(std::size_t field);

}  // namespace cadencer
