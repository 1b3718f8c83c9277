// Choosing the input records that stay for the next program.
#include "windows/type_ahead_records.h"

namespace cadencer {

// Walks the records beside `seen`, pairing them by index, with one cursor into the type-ahead.
// Only a match moves the cursor: with presses a, b, c and type-ahead b, c, the a is dropped and b,
// c stay.
std::vector<INPUT_RECORD> recordsToKeep(const std::vector<INPUT_RECORD>& records, const std::vector<SeenRecord>& seen,
                                        const TypeAhead& typeAhead) {
    std::vector<INPUT_RECORD> kept;
    std::size_t next = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i >= seen.size() || seen[i].leftByCommand) {
            kept.push_back(records[i]);
        } else if (seen[i].typeAheadKey && next < typeAhead.size() && typeAhead[next] == seen[i].bytes) {
            kept.push_back(records[i]);
            ++next;
        }
    }
    return kept;
}

}  // namespace cadencer
