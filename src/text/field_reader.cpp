// The field reader's rules for quotes, commas, blanks and line ends.
#include "text/field_reader.h"

#include "text/error_numbers.h"
#include "text/number_value.h"
#include "text/run_error.h"

namespace cadencer {
namespace {

constexpr char ctrlZ = 26;
constexpr char carriageReturn = '\r';
constexpr char lineFeed = '\n';
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

std::string unquotedValue(const std::string& taken) {
    std::size_t first = taken.find_first_not_of(" \t\n");
    if (first == std::string::npos) return "";
    std::size_t last = taken.find_last_not_of(' ');
    return taken.substr(first, last + 1 - first);
}

}  // namespace

FieldReader::FieldReader(std::string_view bytes) {
    // Notepad's "UTF-8 with BOM" starts the file with a byte-order mark.
    if (bytes.starts_with(byteOrderMark)) bytes.remove_prefix(byteOrderMark.size());
    bytes = bytes.substr(0, bytes.find(ctrlZ));
    for (char c : bytes)
        if (c != '\0') input_ += c;
}

std::string FieldReader::readText() { return readField(Kind::Text); }

float FieldReader::readNumber() { return numberValue(readField(Kind::Number)); }

void FieldReader::skipBlanks() {
    while (more() && peek() == ' ') ++position_;
}

// After a closing quote, or a blank that ended a number.
void FieldReader::finishAfterValue() {
    skipBlanks();
    if (!more()) return;
    if (peek() == ',') {
        ++position_;
    } else if (peek() == carriageReturn) {
        ++position_;
        finishAfterCarriageReturn();
    }
}

void FieldReader::finishAfterCarriageReturn() {
    if (more() && peek() == lineFeed) ++position_;
}

std::string FieldReader::readField(Kind kind) {
    skipBlanks();
    if (!more()) throw RunError(inputPastEnd);

    std::string taken;
    if (kind == Kind::Text && peek() == '"') {
        ++position_;
        while (more() && peek() != '"') taken += input_[position_++];
        if (more()) ++position_;
        finishAfterValue();
        return taken;
    }

    while (more()) {
        const char c = input_[position_];
        if (c == ',') {
            ++position_;
            break;
        }
        if (c == carriageReturn) {
            ++position_;
            finishAfterCarriageReturn();
            break;
        }
        if (kind == Kind::Number && c == ' ') {
            finishAfterValue();
            break;
        }
        if (c == lineFeed) {
            // A line feed does not end a field. A text drops it, the number
            // keeps it; both drop further ones' trailing CR.
            while (more() && peek() == lineFeed) {
                if (kind == Kind::Number) taken += lineFeed;
                ++position_;
            }
            if (more() && peek() == carriageReturn) ++position_;
            continue;
        }
        taken += c;
        ++position_;
    }
    return kind == Kind::Text ? unquotedValue(taken) : taken;
}

}  // namespace cadencer
