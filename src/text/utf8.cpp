// UTF-8 decoding and encoding of one sequence.
#include "text/utf8.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace cadencer {

std::size_t utf8SequenceAt(std::string_view bytes, std::size_t at, char32_t& character) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        character = lead;
        return 1;
    } else if ((lead & 0xe0) == 0xc0) {
        length = 2, value = lead & 0x1f, minimum = 0x80;
    } else if ((lead & 0xf0) == 0xe0) {
        length = 3, value = lead & 0x0f, minimum = 0x800;
    } else if ((lead & 0xf8) == 0xf0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (bytes.size() - at < length) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(bytes[at + k]);
        if ((next & 0xc0) != 0x80) return 0;
        value = (value << 6) | (next & 0x3f);
    }
    if (value < minimum || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return 0;
    character = value;
    return length;
}

bool isValidUtf8(std::string_view bytes) {
    char32_t character = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        // ASCII runs are most of any text.
        if (static_cast<unsigned char>(bytes[at]) < 0x80) {
            ++at;
            continue;
        }
        const std::size_t length = utf8SequenceAt(bytes, at, character);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xc0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xe0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    } else {
        out.push_back(static_cast<char>(0xf0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    }
}

namespace {

constexpr std::uint64_t ones = 0x0101010101010101u;
constexpr std::uint64_t high = 0x8080808080808080u;

// How many bytes from the start `passes`, eight at a time where `ends`
// marks (with its top bit) each byte of a word that ends the run: the
// lowest mark is the first such byte.
template <typename Ends, typename Passes>
std::size_t runOf(const char* bytes, std::size_t size, Ends ends, Passes passes) {
    std::size_t at = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; at + 8 <= size; at += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes + at, sizeof word);
            if (const std::uint64_t special = ends(word); special != 0)
                return at + static_cast<std::size_t>(std::countr_zero(special)) / 8;
        }
    }
    while (at < size && passes(static_cast<unsigned char>(bytes[at]))) ++at;
    return at;
}

}  // namespace

// A byte is marked when it is 0x80 or above, 0x7f (its low seven bits plus
// one reach 0x80), or below 0x20 (its low seven bits plus 0x60 stay below
// 0x80). No sum carries into the next byte.
std::size_t printableRun(const char* bytes, std::size_t size) {
    return runOf(
        bytes, size,
        [](std::uint64_t word) {
            const std::uint64_t seven = word & ~high;
            return (word | (seven + ones) | ~(seven + 0x60 * ones)) & high;
        },
        [](unsigned char byte) { return byte >= 0x20 && byte < 0x7f; });
}

// A byte is marked when it is 0x80 or above, or ESC (its XOR with ESC is
// zero, and zero less one borrows into the top bit). A borrow can only mark
// a byte above the first ESC.
std::size_t asciiRun(const char* bytes, std::size_t size) {
    return runOf(
        bytes, size,
        [](std::uint64_t word) {
            const std::uint64_t escapes = word ^ (0x1b * ones);
            return (word | ((escapes - ones) & ~escapes)) & high;
        },
        [](unsigned char byte) { return byte < 0x80 && byte != 0x1b; });
}

}  // namespace cadencer
