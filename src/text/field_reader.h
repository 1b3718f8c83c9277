// Takes the fields of a text file, front to back, one per call.
#pragma once

#include <string>
#include <string_view>

namespace cadencer {

class FieldReader {
public:
    // The input ends at the first Ctrl-Z or at the end of the bytes; NUL
    // bytes are dropped wherever they stand. A UTF-8 byte-order mark at the
    // very start is no part of the first field.
    explicit FieldReader(std::string_view bytes);

    std::string readText();  // error 62 at the end of input
    float readNumber();      // error 62 at the end of input, 6 out of range
    bool atEnd() const { return position_ >= input_.size(); }
    // Where the next read starts in the input, as the reader holds it (cut
    // at a Ctrl-Z, without NULs): for tools that name the line of a field.
    std::size_t position() const { return position_; }
    const std::string& input() const { return input_; }

private:
    enum class Kind { Text, Number };
    std::string readField(Kind kind);
    bool more() const { return position_ < input_.size(); }
    char peek() const { return input_[position_]; }
    void skipBlanks();
    void finishAfterValue();
    void finishAfterCarriageReturn();

    std::string input_;
    std::size_t position_ = 0;
};

}  // namespace cadencer
