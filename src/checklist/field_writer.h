// Writes the fields of a text file, each on a line of its own ending in CR LF.
#pragma once

#include <string>
#include <string_view>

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

}  // namespace cadencer
