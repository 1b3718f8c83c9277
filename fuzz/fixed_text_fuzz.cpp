// Texts of random UTF-8 or random bytes through read, rewrite and read: each
// text comes back whole (padded to 80 columns) when it fits, else cut at a
// character's end and never inside a UTF-8 sequence; a second rewrite
// changes nothing. The first byte chooses the locale's set and whether the
// rest is taken as bytes or as code points to write in UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "checklist/entry_io.h"
#include "text/field_reader.h"
#include "text/field_writer.h"
#include "text/text_width.h"
#include "text/utf8.h"

namespace {

using cadencer::CharacterSet;

// Random UTF-8: every three bytes one code point (surrogates and values past
// U+10FFFF folded into range), leaning towards the small ones.
std::string utf8Of(const std::uint8_t* data, std::size_t size) {
    std::string text;
    for (std::size_t at = 0; at + 3 <= size; at += 3) {
        char32_t character = (static_cast<char32_t>(data[at]) << 16 | data[at + 1] << 8 | data[at + 2]);
        character >>= (data[at] & 0x3) * 4;
        character %= 0x110000;
        if (character >= 0xd800 && character <= 0xdfff) character -= 0x800;
        cadencer::appendUtf8(text, character);
    }
    return text;
}

// What the field reader could never give back as one quoted field.
std::string quotable(std::string text) {
    for (char& c : text)
        if (c == '"' || c == '\0' || c == '\x1a') c = '.';
    return text;
}

// Where the characters of the text may end: after every valid UTF-8
// sequence and after every byte outside one.
std::vector<bool> endsOf(const std::string& text) {
    std::vector<bool> ends(text.size() + 1, false);
    ends[0] = true;
    char32_t character = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = cadencer::utf8SequenceAt(text, at, character);
        at += length == 0 ? 1 : length;
        ends[at] = true;
    }
    return ends;
}

void check(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const CharacterSet set = (data[0] & 1) ? CharacterSet::SingleByte : CharacterSet::Utf8;
    const bool asUtf8 = (data[0] & 2) != 0;
    const std::string all = quotable(asUtf8 ? utf8Of(data + 1, size - 1)
                                            : std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    // Four texts of up to 400 bytes each, one after another.
    std::vector<std::string> texts;
    for (std::size_t k = 0; k < 4; ++k)
        texts.push_back(k * 100 < all.size() ? all.substr(k * 100, 100 + (data[0] >> 2) * 5) : "");

    std::string file = "03-15-1994\r\n 7 \r\n";
    for (const std::string& text : texts) file += "\"" + text + "\"\r\n";
    cadencer::FieldReader reader(file);
    const cadencer::ChecklistEntry first = cadencer::readEntry(reader, set);

    for (std::size_t k = 0; k < 4; ++k) {
        const std::string& read = k < 3 ? first.screenLines[k] : first.command;
        const std::string& text = texts[k];
        check(cadencer::textWidth(read, set) == 80);
        if (cadencer::textWidth(text, set) <= 80) {
            check(read.substr(0, text.size()) == text);
            check(read.find_first_not_of(' ', text.size()) == std::string::npos);
            continue;
        }
        // Cut: a start of the text that ends where a character ends, then blanks.
        std::size_t kept = 0;
        while (kept < read.size() && kept < text.size() && read[kept] == text[kept]) ++kept;
        while (kept > 0 && !endsOf(text)[kept]) --kept;
        check(read.find_first_not_of(' ', kept) == std::string::npos);
        check(std::string_view(read).substr(0, kept) == cadencer::keptText(text, 80, set));
        // Nothing longer would fit: the start up to the next character's end takes more.
        const std::vector<bool> ends = endsOf(text);
        std::size_t next = kept + 1;
        while (!ends[next]) ++next;
        check(cadencer::textWidth(std::string_view(text).substr(0, next), set) > 80);
        if (cadencer::isValidUtf8(text)) check(cadencer::isValidUtf8(read));
    }

    cadencer::FieldWriter rewrite;
    cadencer::writeEntry(rewrite, first, set);
    cadencer::FieldReader again(rewrite.bytes());
    const cadencer::ChecklistEntry second = cadencer::readEntry(again, set);
    check(second == first);
    cadencer::FieldWriter secondRewrite;
    cadencer::writeEntry(secondRewrite, second, set);
    check(secondRewrite.bytes() == rewrite.bytes());
    return 0;
}
