// What the end of a run says once the terminal is the user's again, and how
// the run log names a run that stopped: made from the one record of how the
// run ended (ProgramEnd).
#pragma once

#include <string>
#include <vector>

#include "runlog/run_log.h"
#include "text/run_error.h"

namespace cadencer {

// What the end says, one fact a line: the last screen's words, then, where
// a key or a signal ended the cycle, what became of the jobs that had run
// in it. The log keeps them as they are.
std::vector<std::string> endWordsOf(const ProgramEnd& end, const std::vector<RunLog::RanJob>& ran);

// The words as lines for standard error, each after "cadencer: ".
std::vector<std::string> endLinesOf(const std::vector<std::string>& words);

// How the log's header says the run stopped: "stopped by error 62",
// "stopped at a failure screen", "cycle ended by Esc".
std::string stopTextOf(const ProgramEnd& end);

}  // namespace cadencer
