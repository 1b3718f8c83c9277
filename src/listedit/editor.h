// listedit's full-screen editor: the list of entries, the entry form,
// saving, and a new checklist where there is none.
#pragma once

#include <string>

namespace cadencer {

class Host;
class FileCalls;

// Edits cadencer.cfg in the current directory, named `directory` on the
// screen. Returns the exit status: 0, or 1 when the file cannot be read or
// made sense of (nothing is changed then).
int runEditor(Host& host, FileCalls& calls, const std::string& directory);

}  // namespace cadencer
