// listedit's command line, and the two modes that need no terminal.
#pragma once

#include <string>
#include <vector>

#include "calendar/day_number.h"
#include "listedit/run_check.h"
#include "text/text_width.h"
#include "runlog/run_record.h"

namespace cadencer {

enum class ListeditMode { Edit, List, Check, Due, Log, Help, Version, BadArgument };

// How --list prints the entries: the table of full rows, the same cut to
// 80 columns for a screen, or rows for scripts.
enum class ListFormat { Table, Narrow, Tsv, Json };

struct ListeditArguments {
    ListeditMode mode = ListeditMode::Edit;
    ListFormat format = ListFormat::Table;
    bool wide = false;         // --wide: the full rows, on a screen too
    std::size_t logEntry = 0;  // for Log: the entry whose records are printed; 0 for every one
    std::string directory;  // empty for the current one
    std::string error;      // for BadArgument
};

// `arguments` without the program name.
ListeditArguments parseListeditArguments(const std::vector<std::string>& arguments);

extern const char* const listeditUsage;
std::string listeditHelp(const std::string& keysHelp);

struct PlainOutput {
    int status = 0;
    std::string out;
    std::string err;
};

// --list on the file's bytes, its texts measured as the terminal's of
// `set`; none when there is no file. `runLog`: cadencer.log's records,
// for each entry's last result.
PlainOutput listEntries(const std::string* bytes, DayNumber today, CharacterSet set = CharacterSet::Utf8,
                        ListFormat format = ListFormat::Table, const std::vector<LogRecord>& runLog = {});
// --due: what the next start runs, once --check has found nothing it stops on.
PlainOutput dueEntries(const RunCheck& check, const std::string* bytes, DayNumber today,
                       CharacterSet set = CharacterSet::Utf8);
// What --check reports: the run check's findings and, for a file Cadencer
// does not read, what listedit found when it made sense of it.
std::vector<Finding> reportedFindings(const RunCheck& check, const std::string* bytes, DayNumber today,
                                      CharacterSet set = CharacterSet::Utf8);
// --check's report of the run check; `bytes` as for --list.
PlainOutput checkEntries(const RunCheck& check, const std::string* bytes, DayNumber today,
                         CharacterSet set = CharacterSet::Utf8);
// --log: the records of cadencer.log, newest first, all of them or those of
// one entry (matched by its command too, where the checklist can be read).
PlainOutput logRecords(const std::vector<LogRecord>* records, const std::string* checklistBytes, std::size_t entry,
                       DayNumber today);

}  // namespace cadencer
