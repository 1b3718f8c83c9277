// One checklist entry as six fields of the file.
#pragma once

#include "checklist/checklist_entry.h"

namespace cadencer {

class FieldReader;
class FieldWriter;

// The texts are cut and padded to their widths as texts of `set` are.
ChecklistEntry readEntry(FieldReader& reader, CharacterSet set = CharacterSet::Utf8);

// A value the file cannot carry (a double quote inside a text; a comma,
// quote, CR or LF in the date; possible only from a hand-edited file) is written
// with a single quote or a blank in its place, so that the file still reads
// back as six fields per entry.
void writeEntry(FieldWriter& writer, const ChecklistEntry& entry, CharacterSet set = CharacterSet::Utf8);

}  // namespace cadencer
