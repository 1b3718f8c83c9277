// Works around 8-bit terminals: iconv's transliteration gives a stand-in
// for a character the set lacks (kept per character, as glibc writes ? where
// it knows none), else a plain substitute from the table here.
#include "terminal/terminal_charset.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <wchar.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace cadencer {
namespace {

// Substitutes for U+00A0 to U+024F and for the box and block characters,
// U+2500 to U+259F.
constexpr std::string_view latinSubstitutes =
    " !cL?Y|S?ca<--r-o+23'uP.,1o>????AAAAAAACEEEEIIIIDNOOOOOxOUUUUYPsaaaaaaaceeeeiiiidnooooo/ouuuuypyAaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi??JjKkkLlLlLl??LlNnNnNn?NnOoOoOoOoRrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs????????????????????????????????Oo?????????????Uu????????????????????????????AaIiOoUuUuUuUuUu?AaAa????GgKkOoOo??j???Gg??NnAa????AaAaEeEeIiIiOoOoRrRrUuUuSsTt??Hh??????AaEeOoOoOoOoYy????????????????????????????";
constexpr std::string_view boxSubstitutes =
    "--||--||++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++==||=|+++++++++++++++++++++++++++++++/\\X-|-|-|-|++++################################";
// Both tables are indexed by subtracting the range's first code point, so a lost or added
// character would shift every later substitute. The lengths must stay 432 and 160, or the build
// stops here.
static_assert(latinSubstitutes.size() == 0x250 - 0xa0 && boxSubstitutes.size() == 0x25a0 - 0x2500);

// Covers the C0 controls, DEL and U+0080 to U+009F, which a terminal may act on instead of
// showing.
bool isControl(char32_t character) { return character < 0x20 || (character >= 0x7f && character < 0xa0); }

}  // namespace

// Both nl_langinfo and btowc answer for the current LC_CTYPE, so setlocale has to run first; it
// changes that category for the whole process.
TextEncoding localeEncoding() {
    ::setlocale(LC_CTYPE, "");
    TextEncoding encoding;
    const char* codeset = ::nl_langinfo(CODESET);
    encoding.utf8 = codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
    if (codeset != nullptr) encoding.name = codeset;
    // In UTF-8 a byte above 127 is no character by itself, so there is no upper half to fill in.
    if (encoding.utf8) return encoding;
    for (int byte = 0x80; byte <= 0xff; ++byte) {
        // A byte that is no complete character, or that maps to a control, leaves its entry alone;
        // the constructor below reads 0 as "no character".
        const wint_t character = ::btowc(byte);
        // glibc's wide characters are Unicode code points.
        if (character != WEOF && !isControl(static_cast<char32_t>(character)))
            encoding.upperHalf[static_cast<std::size_t>(byte - 0x80)] = static_cast<char32_t>(character);
    }
    return encoding;
}

char plainSubstitute(char32_t character) {
    if (TerminalCharset::isPlain(character)) return static_cast<char>(character);
    // U+00E9, for example, is index 0xe9 - 0xa0 = 73, an e.
    if (character >= 0xa0 && character < 0x250) return latinSubstitutes[character - 0xa0];
    if (character >= 0x2500 && character < 0x25a0) return boxSubstitutes[character - 0x2500];
    switch (character) {
    case U'\u2018': case U'\u2019': case U'\u201a': case U'\u2032': return '\'';
    case U'\u201c': case U'\u201d': case U'\u201e': case U'\u2033': return '"';
    case U'\u2010': case U'\u2011': case U'\u2012': case U'\u2013': case U'\u2014': case U'\u2015': case U'\u2212':
        return '-';
    case U'\u2022': case U'\u2219': case U'\u00b7': case U'\u2026': return '.';
    case U'\u2190': return '<';
    case U'\u2192': return '>';
    case U'\u2191': return '^';
    case U'\u2193': return 'v';
    case U'\u2264': return '<';
    case U'\u2265': return '>';
    case U'\u2248': return '~';
    case U'\u2261': return '=';
    case U'\u3000': return ' ';
    default: return '?';
    }
}

// Prepares both directions: byteOf_ finds the byte to write for a character, upperUtf8_ the text
// that a byte read from output stands for.
TerminalCharset::TerminalCharset(const TextEncoding& encoding)
    : encoding_(encoding), readsUtf8_(encoding.readsUtf8()) {
    for (std::size_t index = 0; index < upperUtf8_.size(); ++index) {
        const char32_t own = encoding_.upperHalf[index];
        const auto byte = static_cast<unsigned char>(0x80 + index);
        if (own != 0) {
            // Bytes 128 to 159 are controls to many 8-bit terminals, even
            // where the character set gives them characters.
            if (byte >= 0xa0) byteOf_.emplace_back(own, byte);
            // Bytes 128 to 159 are still decoded to their characters here, though they are never
            // written.
            appendUtf8(upperUtf8_[index], own);
        } else if (byte < 0xa0) {
            // An unassigned C1 byte becomes its two-character escape form: 0x9b turns into ESC and
            // 0x9b - 0x40 = 0x5b, which is "[".
            upperUtf8_[index] = {'\x1b', static_cast<char>(byte - 0x40)};
        } else {
            appendUtf8(upperUtf8_[index], cp437Glyph(byte));
        }
    }
    // append() searches this by bisection, so it must be sorted before use.
    std::sort(byteOf_.begin(), byteOf_.end());
    if (!encoding_.utf8 && !encoding_.name.empty()) {
        // Where iconv knows no such conversion, transliteration_ stays empty and standIn() relies
        // on plainSubstitute() alone. Copies of the charset share the descriptor, and the last one
        // closes it.
        const iconv_t descriptor = ::iconv_open((encoding_.name + "//TRANSLIT").c_str(), "UTF-8");
        if (descriptor != reinterpret_cast<iconv_t>(-1))
            transliteration_ = std::shared_ptr<void>(descriptor, [](void* open) { ::iconv_close(open); });
    }
}

// glibc writes ? where it knows no transliteration.
char TerminalCharset::standIn(char32_t character) const {
    if (const auto known = standIns_.find(character); known != standIns_.end()) return known->second;
    // The table's answer holds unless iconv offers something better below.
    char chosen = plainSubstitute(character);
    if (transliteration_ && !isControl(character)) {
        std::string utf8;
        appendUtf8(utf8, character);
        char* in = utf8.data();
        std::size_t inLeft = utf8.size();
        char converted[16];
        char* out = converted;
        std::size_t outLeft = sizeof converted;
        // The descriptor is reused, so the call with null buffers first puts it back in its
        // initial state, whatever an earlier conversion left behind.
        const auto descriptor = static_cast<iconv_t>(transliteration_.get());
        ::iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
        const bool done = ::iconv(descriptor, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1) && inLeft == 0;
        const std::size_t length = static_cast<std::size_t>(out - converted);
        const auto first = static_cast<unsigned char>(converted[0]);
        // A ? is refused so that it cannot replace a better substitute from the table, and control
        // bytes because the terminal would not show them as one cell.
        const bool showable = first >= 0x20 && first != 0x7f && (first < 0x80 || first >= 0xa0) && first != '?';
        // A longer result counts only if it starts with an ASCII letter or digit: "(C)" for U+00A9
        // is passed over, and the table's c stays.
        if (done && length == 1 && showable)
            chosen = converted[0];
        else if (done && length > 1 && first < 0x80 && std::isalnum(first))
            chosen = converted[0];  // "ss" for a sharp s: one cell has room for one letter
    }
    standIns_.emplace(character, chosen);
    return chosen;
}

void TerminalCharset::append(std::string& out, char32_t character) const {
    if (isPlain(character)) {
        out.push_back(static_cast<char>(character));
    } else if (isControl(character)) {
        out.push_back('?');
    } else if (encoding_.utf8) {
        appendUtf8(out, character);
    } else {
        // Pairs compare by character, then byte, so searching with byte 0 lands on the character's
        // lowest byte if it has several.
        const auto found = std::lower_bound(byteOf_.begin(), byteOf_.end(), std::pair<char32_t, unsigned char>{character, 0});
        if (found != byteOf_.end() && found->first == character)
            out.push_back(static_cast<char>(found->second));
        else
            out.push_back(standIn(character));
    }
}

// Each byte is decoded by itself with no state kept, so output may be split between calls at any
// point.
void TerminalCharset::decodeOutput(std::string_view bytes, std::string& out) const {
    if (readsUtf8_) {
        out.append(bytes);
        return;
    }
    for (std::size_t start = 0; start < bytes.size();) {
        std::size_t end = start;
        while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) < 0x80) ++end;
        out.append(bytes.substr(start, end - start));
        if (end < bytes.size()) out += upperUtf8_[static_cast<unsigned char>(bytes[end]) - 0x80u];
        // Steps over the byte just translated; when the run reached the end, start passes the size
        // and the loop ends.
        start = end + 1;
    }
}

}  // namespace cadencer
