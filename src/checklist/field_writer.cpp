/*
 * Gathers fields in call order into one buffer, ending each with CR LF and copying texts byte for
 * byte.
 */
#include "checklist/field_writer.h"

#include "console/number_text.h"

namespace cadencer {

constexpr std::string_view lineEnd = "\r\n";

void FieldWriter::writeText(std::string_view text) {
    bytes_ += text;
    bytes_ += lineEnd;
}

void FieldWriter::writeNumber(float value) {
    bytes_ += formatNumber(value);
    bytes_ += ' ';
    bytes_ += lineEnd;
}

// Quotes inside the text are not escaped, so the caller must rule them out first.
void FieldWriter::writeQuotedText(std::string_view text) {
    bytes_ += '"';
    bytes_ += text;
    bytes_ += '"';
    bytes_ += lineEnd;
}

}  // namespace cadencer
