// The words of a run's end, from how it ended.
#include "driver/end_words.h"

namespace cadencer {

// Builds the sentences told after a run and the short phrase for the log header, both from why the
// run ended. In runSequence the words from endWordsOf go to the log bare, and endLinesOf prefixes
// the same words for standard error. Words already carried by the end stay first, and facts about
// the jobs follow them.
std::vector<std::string> endWordsOf(const ProgramEnd& end, const std::vector<RunLog::RanJob>& ran) {
    std::vector<std::string> words = end.words;
    switch (end.why) {
    case ProgramEnd::Why::Ended:
        words.emplace_back("the run was ended before its end");
        break;
    case ProgramEnd::Why::Escape:
    case ProgramEnd::Why::Break:
        break;
    case ProgramEnd::Why::FailureScreen:
    case ProgramEnd::Why::Error:
        // These ends return early, so they get no sentences about jobs, not even the one for an
        // empty list.
        return words;
    }
    // Only the normal end stamps the jobs in the checklist.
    for (const RunLog::RanJob& job : ran)
        words.push_back("entry " + std::to_string(job.entryNumber) + " \"" + job.firstLine +
                        "\" ran in this cycle and is not stamped: it runs again at the next start");
    if (ran.empty()) words.emplace_back("no job ran in this cycle; the checklist is as it was");
    return words;
}

std::vector<std::string> endLinesOf(const std::vector<std::string>& words) {
    std::vector<std::string> lines;
    for (const std::string& word : words) lines.push_back("cadencer: " + word);
    return lines;
}

std::string stopTextOf(const ProgramEnd& end) {
    switch (end.why) {
    case ProgramEnd::Why::Ended: return "stopped by a termination";
    case ProgramEnd::Why::FailureScreen:
        // Zero means no number was set. A missing checklist is a failure screen too, but
        // handleError gives it 53, so it reads "stopped by error 53".
        return end.errorNumber != 0 ? "stopped by error " + std::to_string(end.errorNumber)
                                    : "stopped at a failure screen";
    case ProgramEnd::Why::Error: return "stopped by error " + std::to_string(end.errorNumber);
    case ProgramEnd::Why::Escape: return "cycle ended by Esc";
    case ProgramEnd::Why::Break: return "cycle ended by Break";
    }
    return "stopped";
}

}  // namespace cadencer
