// The field writer's quoting and number forms.
#include "text/field_writer.h"

#include "text/field_reader.h"
#include "text/number_text.h"
#include "text/run_error.h"
#include "text/text_width.h"

namespace cadencer {

namespace {

// Appends fields to one growing buffer, each closed by CR LF, and finds the form in which a text
// survives reading. The check holds no quoting rules of its own: it writes the text with a fresh
// FieldWriter, reads it with FieldReader and compares.
constexpr std::string_view lineEnd = "\r\n";

bool readsBack(std::string_view text, FieldForm form, std::size_t width, CharacterSet set) {
    FieldWriter writer;
    if (form == FieldForm::Quoted) {
        writer.writeQuotedText(text);
    } else {
        writer.writeText(text);
    }
    FieldReader reader(writer.bytes());
    try {
        std::string value = reader.readText();
        if (width > 0) value = fixedText(value, width, set);
        return reader.atEnd() && value == text;
    } catch (const RunError&) {
        // An unquoted text that starts with Ctrl-Z leaves the reader no input; its error 62 counts
        // as not reading back.
        return false;
    }
}

}  // namespace

void FieldWriter::writeText(std::string_view text) {
    bytes_ += text;
    bytes_ += lineEnd;
}

void FieldWriter::writeNumber(float value) {
    bytes_ += formatNumber(value);
    bytes_ += ' ';
    bytes_ += lineEnd;
}

void FieldWriter::writeQuotedText(std::string_view text) {
    bytes_ += '"';
    bytes_ += text;
    bytes_ += '"';
    bytes_ += lineEnd;
}

std::optional<FieldForm> formThatReadsBack(std::string_view text, FieldForm preferred, std::size_t width,
                                           CharacterSet set) {
    const FieldForm other = preferred == FieldForm::Quoted ? FieldForm::Unquoted : FieldForm::Quoted;
    // For a,b the unquoted form reads back as a and fails, while the quoted one passes.
    for (const FieldForm form : {preferred, other})
        if (readsBack(text, form, width, set)) return form;
    return std::nullopt;
}

}  // namespace cadencer
