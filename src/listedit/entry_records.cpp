#include "listedit/entry_records.h"

#include <cstdio>

#include "console/glyphs.h"

#include "listedit/due_dates.h"
#include "listedit/entry_columns.h"
#include "listedit/run_results.h"

namespace cadencer {
namespace {

std::string tsvText(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\\': out += "\\\\"; break;
        default: out += c;
        }
    }
    return out;
}

// A JSON string, which is always UTF-8: a text that is not UTF-8 gives
// the glyphs the screen shows for it.
std::string jsonText(const std::string& text) {
    std::string out = "\"";
    for (char c : utf8AsShown(text)) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace

EntryRecord recordOf(const ChecklistEntry& entry, std::size_t number, DayNumber today,
                     const std::vector<LogRecord>& runLog) {
    const EntryColumns columns = columnsOf(entry, number, today);
    const DueOutlook outlook = dueOutlook(entry, today);
    return {
        {"number", columns.number},
        {"last_run", withoutPadding(entry.lastRun)},
        {"last_result", lastResultOf(runLog, number, entry)},
        {"interval", columns.interval},
        {"next_due", outlook.nextDue},
        {"due_in", outlook.away},
        {"first_line", withoutPadding(entry.screenLines[0])},
        {"second_line", withoutPadding(entry.screenLines[1])},
        {"third_line", withoutPadding(entry.screenLines[2])},
        {"command", withoutPadding(entry.command)},
    };
}

std::string tsvOf(const Checklist& checklist, DayNumber today, const std::vector<LogRecord>& runLog) {
    std::string out;
    const EntryRecord names = recordOf(ChecklistEntry{}, 0, today, {});
    for (std::size_t k = 0; k < names.size(); ++k) out += (k ? "\t" : "") + names[k].first;
    out += "\n";
    for (std::size_t n = 0; n < checklist.size(); ++n) {
        const EntryRecord record = recordOf(checklist[n], n + 1, today, runLog);
        for (std::size_t k = 0; k < record.size(); ++k) out += (k ? "\t" : "") + tsvText(record[k].second);
        out += "\n";
    }
    return out;
}

std::string jsonOf(const Checklist& checklist, DayNumber today, const std::vector<LogRecord>& runLog) {
    std::string out = "[";
    for (std::size_t n = 0; n < checklist.size(); ++n) {
        const EntryRecord record = recordOf(checklist[n], n + 1, today, runLog);
        out += n ? ",\n {" : "\n {";
        for (std::size_t k = 0; k < record.size(); ++k)
            out += (k ? ", " : "") + jsonText(record[k].first) + ": " + jsonText(record[k].second);
        out += "}";
    }
    return out + (checklist.empty() ? "]\n" : "\n]\n");
}

std::string dueList(const Checklist& checklist, DayNumber today) {
    std::string out;
    for (std::size_t n = 0; n < checklist.size(); ++n) {
        if (dueOutlook(checklist[n], today).nextDue != "due now") continue;
        out += std::to_string(n + 1) + "  " + withoutPadding(checklist[n].screenLines[0]) + "\n    " +
               withoutPadding(checklist[n].command) + "\n";
    }
    return out.empty() ? "Nothing is due at the next start.\n" : out;
}

}  // namespace cadencer
