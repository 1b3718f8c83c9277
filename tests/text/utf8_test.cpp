#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace cadencer {
namespace {

// Every byte value at every place of a run of letters (in the first eight
// bytes, in the second and in the tail past them): a run ends at the
// first byte that ends it, and only there.
TEST(Runs, EndAtTheFirstByteThatEndsThem) {
    const struct {
        const char* name;
        std::size_t (*run)(const char*, std::size_t);
        bool (*ends)(unsigned char);
    } kinds[] = {
        {"printable", printableRun, [](unsigned char byte) { return byte < 0x20 || byte >= 0x7f; }},
        {"ascii", asciiRun, [](unsigned char byte) { return byte >= 0x80 || byte == 0x1b; }},
    };
    for (const auto& kind : kinds) {
        for (int value = 0; value < 256; ++value) {
            for (std::size_t place = 0; place < 18; ++place) {
                std::string bytes(19, 'a');
                bytes[place] = static_cast<char>(value);
                // A second stop later, which must not be found first.
                bytes[18] = '\x1b';
                const std::size_t expected = kind.ends(static_cast<unsigned char>(value)) ? place : 18;
                EXPECT_EQ(kind.run(bytes.data(), bytes.size()), expected) << kind.name << " byte " << value << " at " << place;
            }
        }
        EXPECT_EQ(kind.run("abc", 3), 3u) << kind.name;
        EXPECT_EQ(kind.run("", 0), 0u) << kind.name;
    }
}

}  // namespace
}  // namespace cadencer
