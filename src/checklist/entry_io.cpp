// Reading and writing one entry's six fields, each text in the form that reads back.
#include "checklist/entry_io.h"

#include <algorithm>

#include "text/field_reader.h"
#include "text/field_writer.h"

namespace cadencer {
namespace {

std::string quotable(std::string text) {
    std::replace(text.begin(), text.end(), '"', '\'');
    return text;
}

// A text line is written quoted, as the format has it, where that reads back
// byte for byte. A text holding a double quote is written unquoted where that
// reads back instead, so that a command keeps its meaning; only a text that
// neither form carries has its double quotes turned into single ones, which
// still reads back as one field.
void writeTextLine(FieldWriter& writer, const std::string& line, CharacterSet set) {
    const std::string text = fixedText(line, lineWidth, set);
    const auto form = formThatReadsBack(text, FieldForm::Quoted, lineWidth, set);
    if (form == FieldForm::Unquoted) {
        writer.writeText(text);
    } else if (form == FieldForm::Quoted) {
        writer.writeQuotedText(text);
    } else {
        writer.writeQuotedText(quotable(text));
    }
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

ChecklistEntry readEntry(FieldReader& reader, CharacterSet set) {
    ChecklistEntry entry;
    entry.lastRun = fixedText(reader.readText(), dateWidth, set);
    entry.intervalDays = reader.readNumber();
    for (std::string& line : entry.screenLines) line = fixedText(reader.readText(), lineWidth, set);
    entry.command = fixedText(reader.readText(), lineWidth, set);
    return entry;
}

void writeEntry(FieldWriter& writer, const ChecklistEntry& entry, CharacterSet set) {
    // A date that starts as a byte-order mark does would lose it at the start
    // of the file, where the reader passes over one: quoted, it reads back.
    const std::string date = writableDate(fixedText(entry.lastRun, dateWidth, set));
    if (date.starts_with("\xEF\xBB\xBF"))
        writer.writeQuotedText(date);
    else
        writer.writeText(date);
    writer.writeNumber(entry.intervalDays);
    for (const std::string& line : entry.screenLines) writeTextLine(writer, line, set);
    writeTextLine(writer, entry.command, set);
}

}  // namespace cadencer
