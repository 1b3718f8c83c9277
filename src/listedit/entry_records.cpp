// The TSV and JSON rows of the entries, and --due's list.
#include "listedit/entry_records.h"

#include <charconv>
#include <cstdio>

#include "listedit/due_dates.h"
#include "listedit/entry_columns.h"
#include "listedit/field_rules.h"
#include "listedit/run_results.h"
#include "text/utf8.h"

namespace cadencer {
namespace {

using Kind = RecordField::Kind;

// The backslash is escaped along with the three separators so that a reader can undo it: a real
// TAB becomes \t, while a backslash followed by the letter t becomes \\t. Without this a text
// could break its row into extra columns or lines.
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

// A JSON string of a text that is UTF-8.
std::string jsonString(const std::string& text) {
    // Quotes, backslashes, control bytes and 0x7f are escaped; bytes from 0x80 up pass through as
    // they stand. That is why the text must already be UTF-8, which jsonOf checks before it hands
    // over a field's value.
    std::string out = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string hexOf(const std::string& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (char c : bytes) {
        // Where char is signed, a byte such as 0xE9 would be negative and index before the table.
        // As unsigned it gives 14 and 9, so "e9".
        const auto byte = static_cast<unsigned char>(c);
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

// The shortest text that reads back as the same single-precision number.
std::string numberText(float value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

// yyyy-mm-dd of a day of Cadencer's calendar; none outside it.
RecordField isoDate(const std::string& name, double day) {
    // The range is tested before the cast, since converting a double that does not fit a long is
    // undefined. Day 0, which recordOf passes when there is no next date, fails the test and gives
    // a field of Kind::None.
    const std::string date = day >= 1 && day < 1e7 ? dateOfDayNumber(static_cast<long>(day)) : "";
    if (date.empty()) return {name, Kind::None, ""};
    // The calendar's text is mm-dd-yyyy, so "03-09-2024" is cut at 6, 0 and 3 into "2024-03-09".
    return {name, Kind::Text, date.substr(6, 4) + "-" + date.substr(0, 2) + "-" + date.substr(3, 2)};
}

RecordField text(const std::string& name, const std::string& value) { return {name, Kind::Text, value}; }
RecordField number(const std::string& name, const std::string& value) { return {name, Kind::Number, value}; }
RecordField none(const std::string& name) { return {name, Kind::None, ""}; }

// The last result of the entry's present command as fields: how the
// interpreter ended, by its exit status, a signal or the end of the run.
std::vector<RecordField> lastResultFields(const std::vector<LogRecord>& runLog, std::size_t entryNumber,
                                          const ChecklistEntry& entry) {
    const std::vector<LogRecord> found = recordsOfEntry(runLog, entryNumber, entry);
    // The front record is taken as the latest one. With no record the result is empty, so none of
    // the three starts below matches and all three fields are none.
    const std::string result = found.empty() ? "" : found.front().result;
    // Gives the field for one way of ending: "exit 3" makes exit_code the number 3 and leaves
    // signal and ended_by none. At most one start can match. The field is returned under its name
    // even without a match, so that each row keeps the same columns.
    auto after = [&](std::string_view start) -> RecordField {
        const std::string name = start == "exit " ? "exit_code" : start == "signal " ? "signal" : "ended_by";
        if (!result.starts_with(start)) return none(name);
        const std::string rest = result.substr(start.size());
        return start == "ended by " ? text(name, rest) : number(name, rest);
    };
    return {text("last_result", found.empty() ? "" : shortResult(found.front())), after("exit "), after("signal "),
            after("ended by ")};
}

}  // namespace

// Builds the row in a fixed order and adds every field whatever the entry holds, a missing value
// being Kind::None instead of a left-out field. tsvOf depends on this, as it pairs names and
// values by position alone. A new field belongs here and then appears in both outputs.
EntryRecord recordOf(const ChecklistEntry& entry, std::size_t entryNumber, DayNumber today,
                     const std::vector<LogRecord>& runLog) {
    const DueOutlook outlook = dueOutlook(entry, today);
    // nextDue is a text that carries several cases: "due now", a date, or one starting with
    // "error". On an error whether the entry is due has no answer, so the due field is none and
    // not false.
    const bool stops = outlook.nextDue.starts_with("error");
    // "due now" counts as today's day number and a calendar date as its own. Anything else becomes
    // 0, which isoDate turns into none.
    const double nextDay = outlook.nextDue == "due now" ? static_cast<double>(today)
                           : isCalendarDate(outlook.nextDue) ? static_cast<double>(dayNumberOf(outlook.nextDue))
                                                             : 0;
    EntryRecord record{number("number", std::to_string(entryNumber)), text("last_run", withoutPadding(entry.lastRun)),
                       isoDate("last_run_iso", dayNumberOfOrZero(entry.lastRun))};
    const std::vector<RecordField> result = lastResultFields(runLog, entryNumber, entry);
    record.insert(record.end(), result.begin(), result.end());
    record.insert(record.end(),
                  {number("interval", numberText(entry.intervalDays)), text("next_due", outlook.nextDue),
                   isoDate("next_due_iso", nextDay),
                   stops ? none("due") : RecordField{"due", Kind::Flag, outlook.nextDue == "due now" ? "true" : "false"},
                   text("due_in", outlook.away), text("first_line", withoutPadding(entry.screenLines[0])),
                   text("second_line", withoutPadding(entry.screenLines[1])),
                   text("third_line", withoutPadding(entry.screenLines[2])),
                   text("command", withoutPadding(entry.command))});
    return record;
}

std::string tsvOf(const Checklist& checklist, DayNumber today, const std::vector<LogRecord>& runLog) {
    std::string out;
    // The header takes its names from the record of an empty entry, whose values are ignored. It
    // is therefore written even for an empty checklist and cannot drift from the rows.
    const EntryRecord names = recordOf(ChecklistEntry{}, 0, today, {});
    for (std::size_t k = 0; k < names.size(); ++k) out += (k ? "\t" : "") + names[k].name;
    out += "\n";
    for (std::size_t n = 0; n < checklist.size(); ++n) {
        const EntryRecord record = recordOf(checklist[n], n + 1, today, runLog);
        for (std::size_t k = 0; k < record.size(); ++k) out += (k ? "\t" : "") + tsvText(record[k].value);
        out += "\n";
    }
    return out;
}

std::string jsonOf(const Checklist& checklist, DayNumber today, const std::vector<LogRecord>& runLog) {
    std::string out = "[";
    for (std::size_t n = 0; n < checklist.size(); ++n) {
        out += n ? ",\n {" : "\n {";
        bool first = true;
        // The value must already be JSON text: numbers and flags go in bare, texts through
        // jsonString first. `first` starts anew for each entry, so no comma precedes its first
        // field.
        auto add = [&](const std::string& name, const std::string& value) {
            out += (first ? "" : ", ") + jsonString(name) + ": " + value;
            first = false;
        };
        for (const RecordField& field : recordOf(checklist[n], n + 1, today, runLog)) {
            switch (field.kind) {
            case Kind::Number:
            case Kind::Flag: add(field.name, field.value); break;
            case Kind::None: add(field.name, "null"); break;
            case Kind::Text:
                if (isValidUtf8(field.value)) {
                    add(field.name, jsonString(field.value));
                } else {
                    add(field.name, "null");
                    // The extra field exists only in objects whose text is not UTF-8. A command of
                    // the bytes 63 61 66 E9 gives "command": null and "command_bytes": "636166e9".
                    add(field.name + "_bytes", jsonString(hexOf(field.value)));
                }
                break;
            }
        }
        out += "}";
    }
    return out + (checklist.empty() ? "]\n" : "\n]\n");
}

std::string dueList(const Checklist& checklist, DayNumber today) {
    std::string out;
    for (std::size_t n = 0; n < checklist.size(); ++n) {
        // Due is decided by the same text that recordOf uses for its due flag. The number printed
        // is the entry's place in the whole checklist, so if only entries 1 and 3 are due they
        // show as 1 and 3.
        if (dueOutlook(checklist[n], today).nextDue != "due now") continue;
        out += std::to_string(n + 1) + "  " + withoutPadding(checklist[n].screenLines[0]) + "\n    " +
               withoutPadding(checklist[n].command) + "\n";
    }
    return out.empty() ? "Nothing is due at the next start.\n" : out;
}

}  // namespace cadencer
