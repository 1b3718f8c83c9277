// A screen's keys as one table: for each thing a screen does, the keys
// that do it and the words the help screen and the hint line give it. The
// screen's dispatch, its part of the help screen and its hint line all come
// from the one table.
#pragma once

#include <string>
#include <vector>

#include "listedit/edit_keys.h"

namespace cadencer {

// One key: a kind, or a typed ASCII character (a letter in either case);
// a Character of `anyCharacter` is every character typed.
constexpr char anyCharacter = 0;
struct KeyPress {
    EditKeyKind kind;
    char character = anyCharacter;
};

// What the user is told of one thing a screen does.
struct KeyWords {
    std::vector<KeyPress> presses;  // the keys that do it
    std::string helpKeys;           // "Up, Down", as the help screen names them
    std::string helpWords;          // "choose an entry"
    std::string hintKeys{};         // "Enter", on the hint line; empty where it is not there
    std::string hintWords{};        // "edit"
};

bool matches(const KeyWords& words, const EditKey& key);

// A screen's table: what each thing is called, and what doing it does (an
// `Action` of the screen's own).
template <typename Action>
struct KeyBinding {
    KeyWords words;
    Action act;
};

// The first binding of the table that the key does; none for a key the
// screen does nothing with.
template <typename Action>
const KeyBinding<Action>* bindingOf(const std::vector<KeyBinding<Action>>& table, const EditKey& key) {
    for (const KeyBinding<Action>& binding : table)
        if (matches(binding.words, key)) return &binding;
    return nullptr;
}

template <typename Action>
std::vector<KeyWords> wordsOf(const std::vector<KeyBinding<Action>>& table) {
    std::vector<KeyWords> words;
    for (const KeyBinding<Action>& binding : table) words.push_back(binding.words);
    return words;
}

// The hint line: each named key and its words, two blanks apart.
std::string hintLine(const std::vector<KeyWords>& table);

// The help screen's rows for one screen's keys: two to a row where both fit
// their halves, else one.
std::vector<std::string> helpRows(const std::vector<KeyWords>& table);

}  // namespace cadencer
