// Texts of every kind at 79, 80 and 81 columns through a whole run: the
// reader, the notice and the rewrite.
#include <gtest/gtest.h>

#include <string>

#include "driver/run.h"
#include "files/file_calls.h"
#include "support/encodings.h"
#include "support/screen_text.h"
#include "support/sim_host.h"
#include "support/temp_directory.h"

namespace cadencer {
namespace {

using namespace testing;

struct TextKind {
    const char* name;
    std::string unit;       // repeated to fill the text
    std::string unitShown;  // how the notice shows one unit, as UTF-8
    std::size_t unitColumns;
    bool latin1Terminal = false;  // the host's set is ISO 8859-1, not UTF-8
    // For a unit of bytes that are each a character: how its first shows.
    std::string firstByteShown = "";
};

const TextKind kinds[] = {
    {"Ascii", "a", "a", 1, false},
    {"TwoByte", "\xc3\xa9", "\xc3\xa9", 1, false},                     // é
    {"ThreeByte", "\xe2\x82\xac", "\xe2\x82\xac", 1, false},           // €
    {"FourByte", "\xf0\x90\x8d\x88", "\xf0\x90\x8d\x88", 1, false},    // a Gothic letter
    {"Combining", "e\xcc\x81", "e\xcc\x81", 1, false},                 // e and a combining acute
    {"WideCjk", "\xe6\x97\xa5", "\xe6\x97\xa5", 2, false},             // 日
    // Not UTF-8: every byte is one column, shown as its code page 437 glyph.
    {"Latin1Bytes", "\xe9", "\xce\x98", 1, false},                     // Θ
    {"CutSequence", "\xe2\x82", "\xce\x93\xc3\xa9", 2, false, "\xce\x93"},  // Γé
    // In an 8-bit locale a byte is a character, and the bytes of é are two.
    {"Utf8InLatin1Locale", "\xc3\xa9", "\xc3\x83\xc2\xa9", 2, true},   // Ã©
};

// A text of the columns given: units at the end, ASCII x before them to
// make up an odd column.
std::string textOf(const TextKind& kind, std::size_t columns, bool shown) {
    const std::size_t units = columns / kind.unitColumns;
    std::string text(columns - units * kind.unitColumns, 'x');
    for (std::size_t k = 0; k < units; ++k) text += shown ? kind.unitShown : kind.unit;
    return text;
}

std::string quoted(const std::string& text, std::size_t columns) {
    return "\"" + text + std::string(80 - columns, ' ') + "\"\r\n";
}

std::string checklistWith(const std::string& line) {
    return "03-01-1994\r\n 7 \r\n" + line + quoted("", 0) + quoted("", 0) + quoted("echo", 4);
}

void PrintTo(const TextKind& kind, std::ostream* out) { *out << kind.name; }

class FixedTextRun : public ::testing::TestWithParam<TextKind> {};

TEST_P(FixedTextRun, KeepsWhatFitsWholeAndCutsAtACharactersEnd) {
    const TextKind& kind = GetParam();
    for (const std::size_t columns : {79u, 80u, 81u}) {
        SCOPED_TRACE(columns);
        TempDirectory directory;
        SimHost host;
        if (kind.latin1Terminal) host.encoding = latin1Encoding();
        const std::string text = textOf(kind, columns, false);
        writeFile("cadencer.cfg", checklistWith("\"" + text + "\"\r\n"));
        std::string noticeRow;
        host.beforeCommand = [&](const std::string& line) {
            if (line.starts_with("echo")) noticeRow = host.shown().rowText(15);
        };
        runCadencer(host, systemFileCalls());

        // What fits is kept whole; of a longer text the characters that
        // fit, which leaves a column blank where a unit of two would straddle.
        std::size_t kept = columns <= 80 ? columns : 81 - kind.unitColumns;
        std::string keptText = textOf(kind, kept, false);
        std::string shown = textOf(kind, kept, true);
        if (columns > 80 && !kind.firstByteShown.empty()) {
            kept = 80;
            keptText = text.substr(0, 80);
            shown += kind.firstByteShown;
        }
        EXPECT_EQ(noticeRow, row80(shown));
        const std::string file = readFile("cadencer.cfg");
        EXPECT_EQ(file, "03-15-1994" + checklistWith(quoted(keptText, kept)).substr(10));
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, FixedTextRun, ::testing::ValuesIn(kinds),
                         [](const ::testing::TestParamInfo<TextKind>& kind) { return std::string(kind.param.name); });

}  // namespace
}  // namespace cadencer
