/*
 * Checks which console input records recordsToKeep gives back, from the records themselves, what
 * was seen of them and the type-ahead still waiting. Records and seen entries correspond by
 * position, and records past the end of the seen list stay. A seen press stays if the type-ahead
 * still holds its bytes, and a record left by a command stays regardless.
 */
#include "windows/type_ahead_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cadencer {
namespace {

INPUT_RECORD key(wchar_t character, bool down = true) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
    record.Event.KeyEvent.uChar.UnicodeChar = character;
    return record;
}

// The first flag marks a key press and the second a record left by a command; taken() sets
// neither, so its record is dropped.
SeenRecord pressed(const std::string& bytes) { return SeenRecord{true, false, bytes}; }
SeenRecord taken() { return SeenRecord{}; }
SeenRecord leftByCommand() { return SeenRecord{false, true, {}}; }

std::wstring charactersOf(const std::vector<INPUT_RECORD>& records) {
    std::wstring characters;
    for (const INPUT_RECORD& record : records) characters += record.Event.KeyEvent.uChar.UnicodeChar;
    return characters;
}

TEST(TypeAheadRecords, OnlyWhatTheConsoleKeptStays) {
    struct Case {
        const char* name;
        std::vector<INPUT_RECORD> records;
        std::vector<SeenRecord> seen;
        TypeAhead typeAhead;
        std::wstring kept;
    };
    // In the third case the waiting keys are x and y: x matches, Esc is not the next one and goes,
    // then y matches. Equal keys count separately, so one waiting "a" keeps one of two records.
    const Case cases[] = {
        {"kept keys in order", {key(L'a'), key(L'b')}, {pressed("a"), pressed("b")}, {"a", "b"}, L"ab"},
        {"releases and shift keys go", {key(L'a'), key(L'a', false), key(L'S')}, {pressed("a"), taken(), taken()},
         {"a"}, L"a"},
        {"a key the console took goes", {key(L'x'), key(L'E'), key(L'y')}, {pressed("x"), pressed("\x1b"), pressed("y")},
         {"x", "y"}, L"xy"},
        {"an emptied type-ahead leaves nothing", {key(L'a'), key(L'b')}, {pressed("a"), pressed("b")}, {}, L""},
        {"keys past its room go", {key(L'1'), key(L'2'), key(L'3')}, {pressed("1"), pressed("2"), pressed("3")},
         {"1", "2"}, L"12"},
        {"the same key twice, one kept", {key(L'a'), key(L'a')}, {pressed("a"), pressed("a")}, {"a"}, L"a"},
        {"not looked at yet stays", {key(L'a'), key(L'n'), key(L'm')}, {pressed("a")}, {}, L"nm"},
        {"what a command left stays", {key(L'l'), key(L'a')}, {leftByCommand(), pressed("a")}, {}, L"l"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(charactersOf(recordsToKeep(c.records, c.seen, c.typeAhead)), c.kept);
    }
}

}  // namespace
}  // namespace cadencer
