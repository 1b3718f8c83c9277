// Which records of the console's input buffer go back there for the next
// program to read. The host takes records out as they arrive, so that the
// buffer's handle wakes it only for new ones; when the keyboard passes on to
// a command, or to the system at the end, the keys it kept go back, and the
// keys the console took for itself do not.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "console/host.h"

namespace cadencer {

// A record of the input buffer that has been reported already.
struct SeenRecord {
    bool typeAheadKey = false;   // a press whose bytes the console may have kept
    bool leftByCommand = false;  // there when a command ended: kept for the next
    std::string bytes;
};

// The records to leave, in order: the presses the console kept in its
// type-ahead, matched in order by their bytes, what a command left unread,
// and what arrived after the last look (past the end of `seen`). Releases,
// shift and lock keys and the presses the console took are left out.
std::vector<INPUT_RECORD> recordsToKeep(const std::vector<INPUT_RECORD>& records, const std::vector<SeenRecord>& seen,
                                        const TypeAhead& typeAhead);

}  // namespace cadencer
