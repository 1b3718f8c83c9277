#include "terminal/terminal_charset.h"

#include <locale.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <string>

#include "support/encodings.h"
#include "support/locales.h"

namespace cadencer {
namespace {

// Sets the locale variables for one test and puts everything back after it.
class LocaleGuard {
public:
    LocaleGuard(const std::string& name, const std::string& path) {
        // The old values are copied before anything changes, because a pointer from getenv may not
        // outlast a later setenv. A variable that was not set is kept as nullopt, so the
        // destructor unsets it instead of leaving it empty.
        for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG", "LOCPATH"}) {
            const char* value = ::getenv(variable);
            saved_.emplace_back(variable, value ? std::optional<std::string>(value) : std::nullopt);
        }
        ::unsetenv("LC_CTYPE");
        ::unsetenv("LANG");
        ::setenv("LC_ALL", name.c_str(), 1);
        if (!path.empty()) ::setenv("LOCPATH", path.c_str(), 1);
    }
    ~LocaleGuard() {
        for (const auto& [variable, value] : saved_) {
            if (value)
                ::setenv(variable.c_str(), value->c_str(), 1);
            else
                ::unsetenv(variable.c_str());
        }
        ::setlocale(LC_CTYPE, "C");
    }
    LocaleGuard(const LocaleGuard&) = delete;
    LocaleGuard& operator=(const LocaleGuard&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(LocaleEncoding, FollowsTheLocalesCharacterSet) {
    {
        LocaleGuard locale("C.UTF-8", "");
        EXPECT_TRUE(localeEncoding().utf8);
    }
    {
        LocaleGuard locale("C", "");
        const TextEncoding encoding = localeEncoding();
        EXPECT_FALSE(encoding.utf8);
        EXPECT_EQ(encoding.upperHalf[0xe9 - 0x80], 0u) << "the C locale has no characters past ASCII";
    }
    const std::string path = testing::latin1LocalePath();
    if (path.empty()) GTEST_SKIP() << "localedef could not build an ISO 8859-1 locale";
    LocaleGuard locale(testing::latin1LocaleName, path);
    const TextEncoding encoding = localeEncoding();
    EXPECT_FALSE(encoding.utf8);
    // The table starts at byte 0x80, so byte 0xe9 is entry 0x69.
    EXPECT_EQ(encoding.upperHalf[0xe9 - 0x80], U'é');
    EXPECT_EQ(encoding.upperHalf[0x9b - 0x80], 0u) << "a C1 control is no character";
}

TEST(TerminalCharset, CharactersAnEightBitTerminalLacksArePlainSubstitutes) {
    const struct {
        char32_t character;
        std::string latin1;
        std::string ascii;
    } cases[] = {
        {U'A', "A", "A"},       {U'é', "\xe9", "e"},  {U'ß', "\xdf", "s"}, {U'ő', "o", "o"},  {U'═', "=", "="},
        {U'║', "|", "|"},       {U'╔', "+", "+"},     {U'▒', "#", "#"},    {U'日', "?", "?"}, {U'\u009b', "?", "?"},
        {U'\u2019', "'", "'"},  {U'\u00a0', "\xa0", " "},
    };
    const TerminalCharset latin1(testing::latin1Encoding());
    TextEncoding cLocale;
    cLocale.utf8 = false;
    const TerminalCharset ascii(cLocale);
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.character));
        std::string out;
        latin1.append(out, c.character);
        EXPECT_EQ(out, c.latin1);
        out.clear();
        ascii.append(out, c.character);
        EXPECT_EQ(out, c.ascii);
    }
}

// In the C locale and in an 8-bit one the C library's transliteration
// stands in first, one byte a cell: the first letter where it gives more.
TEST(TerminalCharset, StandInsComeFromTheCLibrarysTransliteration) {
    const struct {
        char32_t character;
        char shown;
    } cases[] = {
        {U'\uff21', 'A'},  // fullwidth A, which our own table does not know
        {U'\u20ac', 'E'},  // the euro sign: "EUR"
        {U'\ufb01', 'f'},  // the fi ligature
        {U'\u00df', 's'},  // sharp s: "ss"
        {U'\u00c6', 'A'},  // AE
        {U'\u2192', '>'},  // "->" starts with no letter: our own table's arrow
        {U'\u00e9', 'e'},  // the C locale knows no accents: our table takes the letter
        {U'\u65e5', '?'},  // nothing stands in for a CJK character
    };
    LocaleGuard locale("C", "");
    const TerminalCharset ascii(localeEncoding());
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.character));
        std::string out;
        ascii.append(out, c.character);
        EXPECT_EQ(out, std::string(1, c.shown));
        ascii.append(out, c.character);
        EXPECT_EQ(out, std::string(2, c.shown)) << "the same again, from the cache";
    }
}

TEST(TerminalCharset, OutputIsDecodedForTheEmulator) {
    const TerminalCharset latin1(testing::latin1Encoding());
    std::string out;
    // The literal is split after \x9b because a hex escape would take the following "1" as another
    // digit. Byte 0xe9 becomes the two UTF-8 bytes c3 a9. A C1 control becomes ESC and the byte
    // less 0x40: 0x9b gives ESC [ and 0x81 gives ESC A.
    latin1.decodeOutput("caf\xe9 \x9b" "1m \x81", out);
    EXPECT_EQ(out, "caf\xc3\xa9 \x1b[1m \x1b\x41");
    const TerminalCharset utf8;
    out.clear();
    utf8.decodeOutput("caf\xe9", out);
    EXPECT_EQ(out, "caf\xe9") << "a UTF-8 terminal's emulator reads the bytes themselves";
    TextEncoding cLocale;
    cLocale.utf8 = false;
    out.clear();
    TerminalCharset(cLocale).decodeOutput("caf\xc3\xa9", out);
    EXPECT_EQ(out, "caf\xc3\xa9") << "so does the emulator in the C locale";
}

}  // namespace
}  // namespace cadencer
