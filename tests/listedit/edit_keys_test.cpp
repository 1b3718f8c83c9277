/*
 * Checks how the bytes of one key press, as terminals send them, are decoded into one EditKey.
 * Several sequences stand for the same key because terminals differ, and a character from outside
 * ASCII arrives as more than one byte. Bytes that make up no single known key become Other, so
 * unknown input still has a defined result.
 */
#include "listedit/edit_keys.h"

#include <gtest/gtest.h>

namespace cadencer {
namespace {

// In the sequences with a semicolon the second number is 1 plus 1 for Shift, 2 for Alt and 4 for
// Ctrl. So 5 is Ctrl and 7 is Ctrl with Alt, which both move an entry, while 2 and 3 lack Ctrl and
// remain plain arrows.
TEST(EditKeys, TerminalSequencesBecomeEditingKeys) {
    const struct {
        const char* bytes;
        // A Character carries its bytes as text. The code beside them is set for ASCII and is 0
        // for anything beyond, so code that handles such a letter has to take the text.
        EditKey key;
    } cases[] = {
        {"\x1b[A", {EditKeyKind::Up}},
        {"\x1bOA", {EditKeyKind::Up}},
        {"\x1b[B", {EditKeyKind::Down}},
        {"\x1b[C", {EditKeyKind::Right}},
        {"\x1bOD", {EditKeyKind::Left}},
        {"\x1b[H", {EditKeyKind::Home}},
        {"\x1b[1~", {EditKeyKind::Home}},
        {"\x1b[7~", {EditKeyKind::Home}},
        {"\x1bOF", {EditKeyKind::End}},
        {"\x1b[4~", {EditKeyKind::End}},
        {"\x1b[8~", {EditKeyKind::End}},
        {"\x1b[2~", {EditKeyKind::Insert}},
        {"\x1b[3~", {EditKeyKind::Delete}},
        {"\x1bOQ", {EditKeyKind::F2}},
        {"\x1b[12~", {EditKeyKind::F2}},
        {"\t", {EditKeyKind::Tab}},
        {"\x1b[Z", {EditKeyKind::BackTab}},
        {"\r", {EditKeyKind::Enter}},
        {"\n", {EditKeyKind::Enter}},
        {"\x7f", {EditKeyKind::Backspace}},
        {"\b", {EditKeyKind::Backspace}},
        {"\x1b", {EditKeyKind::Escape}},
        {"\x1b[1;5A", {EditKeyKind::CtrlUp}},
        {"\x1b[1;5B", {EditKeyKind::CtrlDown}},
        {"\x1b[1;7A", {EditKeyKind::CtrlUp}},  // Ctrl+Alt
        {"\x1bOa", {EditKeyKind::CtrlUp}},     // rxvt
        {"\x1bOb", {EditKeyKind::CtrlDown}},
        {"\x1b[1;2A", {EditKeyKind::Up}},  // Shift only
        {"\x1b[1;3B", {EditKeyKind::Down}},  // Alt only
        {"a", {EditKeyKind::Character, 'a', "a"}},
        {" ", {EditKeyKind::Character, ' ', " "}},
        {"~", {EditKeyKind::Character, '~', "~"}},
        {"\"", {EditKeyKind::Character, '"', "\""}},
        {"\xc3\xa9", {EditKeyKind::Character, 0, "\xc3\xa9"}},              // é
        {"\xe6\x97\xa5", {EditKeyKind::Character, 0, "\xe6\x97\xa5"}},     // 日
        {"\xf0\x9f\x98\x80", {EditKeyKind::Character, 0, "\xf0\x9f\x98\x80"}},
        {"\xe9", {EditKeyKind::Character, 0, "\xe9"}},                      // é from an ISO 8859-1 terminal
        {"\xc2\x85", {EditKeyKind::Other}},                                 // a C1 control
        {"\x85", {EditKeyKind::Other}},
        {"\xc3\xa9\xc3\xa9", {EditKeyKind::Other}},                         // two characters are no one key
        {"\x01", {EditKeyKind::Other}},
        {"\x1b" "a", {EditKeyKind::Other}},  // Alt+a
        {"\x1b[5~", {EditKeyKind::PageUp}},
        {"\x1b[6~", {EditKeyKind::PageDown}},
        {"\x15", {EditKeyKind::ClearField}},  // Ctrl+U
        {"\x1b[99999999999~", {EditKeyKind::Other}},
        {"\x1b[1;2;3A", {EditKeyKind::Other}},
        {"\x1b[?1A", {EditKeyKind::Other}},
        {"", {EditKeyKind::Other}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.bytes)));
        // The rows near the end hold the limits: a number too large for 32 bits, a third
        // parameter, a private "?" sequence and no bytes at all must each give Other and not a key
        // that happens to look alike.
        EXPECT_EQ(decodeEditKey(c.bytes), c.key);
    }
}

}  // namespace
}  // namespace cadencer
