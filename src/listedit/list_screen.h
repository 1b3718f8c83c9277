// The list screen: the entries, what loading found, the questions asked on
// its message rows, and the loop of its keys until the user leaves.
#pragma once

#include <string>
#include <vector>

#include "listedit/edit_keys.h"
#include "listedit/editor_state.h"

namespace cadencer {

class Console;

// Where what loading found stands under the entries.
constexpr int firstProblemRow = 18;
constexpr int problemRows = 5;

// The problems in `rows` rows from `firstRow`, each wrapped, the last row
// telling of those that do not fit.
void drawProblems(Console& console, const std::vector<Problem>& problems, int firstRow, int rows);
void drawList(Editor& editor);

// Asks on the message rows over the list; the key that answered.
EditKey ask(Editor& editor, const std::string& question);
// The character typed, in either case.
bool isAnswer(const EditKey& key, char answer);
// Asks on the message rows; true for y.
bool askYes(Editor& editor, const std::string& question);

// The list's keys, until the user leaves.
void editList(Editor& editor);

}  // namespace cadencer
