// Writes the fields of a text file, each on a line of its own ending in CR LF.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "text/text_width.h"

namespace cadencer {

class FieldWriter {
public:
    void writeText(std::string_view text);
    void writeNumber(float value);
    void writeQuotedText(std::string_view text);
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

enum class FieldForm { Quoted, Unquoted };

// The form in which one text field reads back as exactly `text`, trying
// `preferred` first; none when neither does. With a `width`, the text read
// back is made a fixed text of that width, as the reader of `set` makes it.
std::optional<FieldForm> formThatReadsBack(std::string_view text, FieldForm preferred, std::size_t width = 0,
                                           CharacterSet set = CharacterSet::Utf8);

}  // namespace cadencer
