// Any entry the writer writes reads back as the same entry, and two of them
// count twelve fields, whatever bytes their texts hold; a text with a double
// quote that no form carries comes back with single quotes instead.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "checklist/entry_io.h"
#include "text/field_reader.h"
#include "text/field_writer.h"
#include "text/number_text.h"
#include "text/number_value.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < sizeof(float)) return 0;
    cadencer::ChecklistEntry entry;
    std::memcpy(&entry.intervalDays, data, sizeof(float));
    if (!std::isfinite(entry.intervalDays)) return 0;
    std::string rest(reinterpret_cast<const char*>(data) + sizeof(float), size - sizeof(float));
    // NUL and Ctrl-Z never reach a field.
    for (char& c : rest)
        if (c == '\0' || c == '\x1a') c = '.';
    auto textAt = [&](std::size_t at, std::size_t width) {
        return cadencer::fixedText(at < rest.size() ? std::string_view(rest).substr(at) : "", width);
    };
    // The date is written unquoted: it holds no blank, comma, TAB, CR, LF or quote.
    entry.lastRun = textAt(0, 10);
    for (char& c : entry.lastRun)
        if (std::strchr(" ,\t\r\n\"", c) != nullptr) c = '-';
    for (std::size_t i = 0; i < 3; ++i) entry.screenLines[i] = textAt(10 + 80 * i, 80);
    entry.command = textAt(250, 80);

    cadencer::FieldWriter writer;
    cadencer::writeEntry(writer, entry);
    cadencer::writeEntry(writer, entry);

    cadencer::FieldReader counter(writer.bytes());
    int fields_counted = 0;
    do {
        counter.readText();
        ++fields_counted;
    } while (!counter.atEnd());
    if (fields_counted != 12) std::abort();

    // The interval comes back as written: rounded to seven digits.
    cadencer::ChecklistEntry expected = entry;
    expected.intervalDays = cadencer::numberValue(cadencer::formatNumber(entry.intervalDays));
    auto carried = [](std::string text) {
        if (!cadencer::formThatReadsBack(text, cadencer::FieldForm::Quoted, 80)) std::replace(text.begin(), text.end(), '"', '\'');
        return text;
    };
    for (std::string& line : expected.screenLines) line = carried(line);
    expected.command = carried(expected.command);
    cadencer::FieldReader reader(writer.bytes());
    if (!(cadencer::readEntry(reader) == expected) || !(cadencer::readEntry(reader) == expected)) std::abort();
    return 0;
}
