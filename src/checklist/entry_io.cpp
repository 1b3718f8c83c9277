#include "checklist/entry_io.h"

#include <algorithm>

#include "checklist/field_reader.h"
#include "checklist/field_writer.h"

namespace cadencer {
namespace {

std::string quotable(std::string text) {
    std::replace(text.begin(), text.end(), '"', '\'');
    return text;
}

// The date is written without quotes: a comma or CR would end its field
// early, a quote would start a quoted one, and a line feed before the line's
// CR would take the CR, and the next line, into the field.
std::string writableDate(std::string date) {
    std::replace(date.begin(), date.end(), ',', ' ');
    std::replace(date.begin(), date.end(), '\r', ' ');
    std::replace(date.begin(), date.end(), '\n', ' ');
    return quotable(date);
}

}  // namespace

ChecklistEntry readEntry(FieldReader& reader) {
    ChecklistEntry entry;
    entry.lastRun = fixedText(reader.readText(), dateWidth);
    entry.intervalDays = reader.readNumber();
    for (std::string& line : entry.screenLines) line = fixedText(reader.readText(), lineWidth);
    entry.command = fixedText(reader.readText(), lineWidth);
    return entry;
}

void writeEntry(FieldWriter& writer, const ChecklistEntry& entry) {
    writer.writeText(writableDate(fixedText(entry.lastRun, dateWidth)));
    writer.writeNumber(entry.intervalDays);
    for (const std::string& line : entry.screenLines) writer.writeQuotedText(quotable(fixedText(line, lineWidth)));
    writer.writeQuotedText(quotable(fixedText(entry.command, lineWidth)));
}

}  // namespace cadencer
