// Whether Cadencer's loader reads the bytes, and the recovery of a file it does not.
#include "listedit/file_check.h"

#include <algorithm>

#include "checklist/checklist_file.h"
#include "checklist/entry_io.h"
#include "console/console.h"
#include "files/file_calls.h"
#include "listedit/due_dates.h"
#include "listedit/field_rules.h"
#include "listedit/quiet_host.h"
#include "text/field_reader.h"
#include "text/number_value.h"
#include "text/run_error.h"

namespace cadencer {
namespace {

// The end-of-file character of DOS text files; checkChecklist drops it and whatever follows.
constexpr char ctrlZ = 26;
// The date, the interval, three text lines and the command, in that order.
constexpr int linesPerEntry = 6;

// Whether Cadencer's own loader gets to the walk over the entries with the
// bytes; the entries it read when it does.
bool cadencerLoads(std::string_view bytes, CharacterSet set, Checklist& entries) {
    QuietHost host(set);
    Console console(host, systemFileCalls());
    // A RunError from the loader counts as a file that does not load, just like an outcome other
    // than Loaded. Both end with `entries` emptied, so nothing half read is passed on.
    try {
        LoadedChecklist loaded = loadChecklistText(console, bytes);
        if (loaded.outcome == LoadOutcome::Loaded) {
            entries = std::move(loaded.checklist);
            return true;
        }
    } catch (const RunError&) {
    }
    entries.clear();
    return false;
}

std::string_view withoutBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The number is the line's place in the file, counted from 1. It is stored with the text because
// lines are later removed from the list, after which an index no longer tells the place. Lines
// added to fill up an entry have number 0.
struct Line {
    std::string text;
    int number = 0;
};

// The file's lines, with CR LF, CR or LF alone as line ends; LF-alone ends
// are noted, as Cadencer does not take them as line ends.
std::vector<Line> splitLines(std::string_view bytes, std::vector<Problem>& problems) {
    std::vector<Line> lines;
    std::string current;
    int lineFeedOnly = 0;
    int firstLineFeedOnly = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // NUL bytes are left out of the text and do not end a line.
        if (c == '\0') continue;
        if (c == '\r' || c == '\n') {
            // Steps over the LF of a CR LF pair. `c` still holds the CR, so the pair is not
            // counted as an LF alone.
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            if (c == '\n') {
                // Only the first such line is remembered, so that a file with LF ends throughout
                // gets one problem and not one per line: with 12 of them it says "this line and 11
                // more".
                if (lineFeedOnly++ == 0) firstLineFeedOnly = static_cast<int>(lines.size()) + 1;
            }
            lines.push_back(Line{std::move(current), static_cast<int>(lines.size()) + 1});
            current.clear();
            continue;
        }
        current += c;
    }
    // Keeps a last line that has no line end. A line end at the very end of the file adds no empty
    // line.
    if (!current.empty()) lines.push_back(Line{std::move(current), static_cast<int>(lines.size()) + 1});
    if (lineFeedOnly > 0)
        problems.push_back({firstLineFeedOnly, lineFeedOnly == 1
                                                   ? "the line ends in LF alone, not CR LF"
                                                   : "this line and " + std::to_string(lineFeedOnly - 1) +
                                                         " more end in LF alone, not CR LF"});
    return lines;
}

// A quoted or unquoted text line, read as one field whatever it holds.
std::string textOfLine(const Line& line, std::vector<Problem>& problems) {
    const std::string_view text = withoutBlanks(line.text);
    if (!text.starts_with('"')) {
        if (text.find(',') != std::string_view::npos)
            problems.push_back({line.number, "a comma in a text without quotes; Cadencer reads it as two lines"});
        return std::string(text);
    }
    // The last quote is taken as the closing one, so quotes in between stay in the text and are
    // reported. If it is the opening quote itself, the line has no closing one. For "Backup" now,
    // the text is Backup and the rest is reported and dropped.
    const std::size_t close = text.rfind('"');
    if (close == 0) {
        problems.push_back({line.number, "no closing double quote; Cadencer reads on into the next lines"});
        return std::string(text.substr(1));
    }
    const std::string_view inside = text.substr(1, close - 1);
    if (inside.find('"') != std::string_view::npos)
        problems.push_back({line.number, "a double quote inside the quotes; Cadencer reads it as two lines"});
    if (close + 1 < text.size())
        problems.push_back({line.number, "text after the closing double quote; Cadencer reads it as another line"});
    return std::string(inside);
}

// Deliberately loose: it only tells whether an entry can start at this line. "99-99" passes here,
// and checkValues later reports it as no calendar date. An empty line passes because it stands for
// never run.
bool looksLikeDate(std::string_view text) {
    text = withoutBlanks(text);
    if (text.empty()) return true;
    return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || c == '-' || c == '/'; });
}

bool looksLikeNumber(std::string_view text) {
    text = withoutBlanks(text);
    return text.empty() || isNumberText(text);
}

// Needs six lines from `first` on; recoverEntries fills up a short last entry before it calls
// this. Problems are added to the list and do not stop the reading, so an entry comes out whatever
// its lines hold.
ChecklistEntry entryOfLines(const std::vector<Line>& lines, std::size_t first, CharacterSet set,
                            std::vector<Problem>& problems) {
    ChecklistEntry entry;
    entry.lastRun = fixedText(withoutBlanks(lines[first].text), dateWidth);
    if (withoutBlanks(lines[first].text).find(',') != std::string_view::npos)
        problems.push_back({lines[first].number, "a comma in the date; Cadencer reads it as two lines"});
    try {
        entry.intervalDays = numberValue(lines[first + 1].text);
    } catch (const RunError&) {
        // The assignment did not happen, so the entry keeps the interval it was created with.
        problems.push_back({lines[first + 1].number, "the interval is out of range; Cadencer stops with error 6"});
    }
    for (std::size_t k = 0; k < 4; ++k) {
        // The texts follow the date and interval: k from 0 to 2 fills the screen lines and k = 3
        // the command, which is line first + 5.
        const Line& line = lines[first + 2 + k];
        std::string text = textOfLine(line, problems);
        if (keptText(text, lineWidth, set).size() < text.size())
            problems.push_back({line.number, "the text is longer than 80 characters; only the first 80 are kept"});
        (k < 3 ? entry.screenLines[k] : entry.command) = fixedText(text, lineWidth, set);
    }
    return entry;
}

// Makes what sense it can of a file Cadencer does not read.
// `firstLines`: the line each entry starts on.
Readability recoverEntries(std::string_view bytes, CharacterSet set, std::vector<Problem>& problems,
                           Checklist& entries, std::vector<int>& firstLines) {
    // Comment lines go out before anything is counted, because entries are found purely by
    // counting lines in sixes. One line too many would shift every entry after it.
    std::vector<Line> lines = splitLines(bytes, problems);
    // A line that starts with "#" is a comment to its writer; it is no part of any entry.
    std::erase_if(lines, [&](const Line& line) {
        if (!withoutBlanks(line.text).starts_with('#')) return false;
        problems.push_back({line.number, "line \"" + std::string(withoutBlanks(line.text)) +
                                             "\" looks like a comment, but a checklist has no comments; "
                                             "listedit leaves it out"});
        return true;
    });
    auto isBlank = [](const Line& line) { return withoutBlanks(line.text).empty(); };
    // Blank lines are dropped only while the count is not a multiple of six, since an entry may
    // rightly end in empty texts. Of 7 lines with the last one blank, 6 remain; of 6 with an empty
    // command, all stay.
    while (!lines.empty() && lines.size() % linesPerEntry != 0 && isBlank(lines.back())) {
        problems.push_back({lines.back().number, "a blank line at the end"});
        lines.pop_back();
    }
    if (lines.empty()) {
        problems.push_back({1, "the file holds no entry"});
        return Readability::ListeditReads;
    }

    // Every entry must start with a date (or nothing) and an interval; the
    // first one that does not marks the entry before it as broken.
    const std::size_t whole = lines.size() / linesPerEntry;
    // Runs over a short last entry too, which is why the interval is tested only if its line
    // exists.
    for (std::size_t k = 0; k * linesPerEntry < lines.size(); ++k) {
        const std::size_t first = k * linesPerEntry;
        const bool starts = looksLikeDate(lines[first].text) &&
                            (first + 1 >= lines.size() || looksLikeNumber(lines[first + 1].text));
        if (starts) continue;
        // A line missing from or added to an entry shows only where the next one should start.
        // With k = 2 the start at index 12 is wrong, so entry 2 is blamed, and the range runs from
        // index 6 over two entries to 17, or to the last line if that comes sooner.
        const std::size_t brokenFirst = k == 0 ? 0 : first - linesPerEntry;
        const std::size_t brokenLast = std::min(lines.size(), brokenFirst + 2 * linesPerEntry) - 1;
        const int firstLine = lines[brokenFirst].number;
        const int lastLine = lines[brokenLast].number;
        const std::string where = firstLine == lastLine ? "line " + std::to_string(firstLine)
                                                        : "lines " + std::to_string(firstLine) + " to " +
                                                              std::to_string(lastLine);
        problems.push_back({firstLine, "entry " + std::to_string(k == 0 ? 1 : k) + ", " + where +
                                       ", does not have the six lines of an entry"});
        // Stops at the first bad start, as the entries after it would be cut at the wrong lines.
        return Readability::Unreadable;
    }
    const std::size_t rest = lines.size() - whole * linesPerEntry;
    // A single line has no interval with it, so nothing is recovered. For example, 13 lines make
    // two whole entries and one line over.
    if (rest == 1) {
        problems.push_back({lines.back().number, "entry " + std::to_string(whole + 1) + " has only one line"});
        return Readability::Unreadable;
    }
    // Two to five lines hold at least the date and the interval, so only texts are filled in as
    // empty: 15 lines grow to 18. The added lines have number 0, but an empty text raises no
    // problem, so that number is not reported.
    if (rest > 0) {
        problems.push_back({lines[whole * linesPerEntry].number,
                            "entry " + std::to_string(whole + 1) + " has " + std::to_string(rest) +
                                " of its six lines; the missing ones are left empty"});
        while (lines.size() % linesPerEntry != 0) lines.push_back(Line{"", 0});
    }
    for (std::size_t first = 0; first < lines.size(); first += linesPerEntry) {
        entries.push_back(entryOfLines(lines, first, set, problems));
        firstLines.push_back(lines[first].number);
    }
    // The surplus entries are reported but stay in the list. The message spells out "11" and "ten"
    // in words of its own, so it must be changed together with maxEntries.
    if (entries.size() > maxEntries)
        problems.push_back({lines[maxEntries * linesPerEntry].number,
                            (entries.size() == maxEntries + 1 ? std::string("entry 11 is")
                                                              : "entries 11 to " + std::to_string(entries.size()) + " are") +
                                " more than Cadencer reads; it takes ten at most"});
    return Readability::ListeditReads;
}

// Problems Cadencer meets or that make an entry do what the user may not mean.
void checkValues(const Checklist& entries, DayNumber today, std::vector<Problem>& problems,
                 const std::vector<int>& firstLines, bool& stops) {
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const ChecklistEntry& entry = entries[k];
        const int line = k < firstLines.size() ? firstLines[k] : 0;
        const std::string number = std::to_string(k + 1);
        // Each entry has its own try, so an error in one does not keep the later ones from being
        // checked. `stops` is only ever set to true here; the caller must start it at false.
        try {
            const DayNumber last = dayNumberOf(entry.lastRun);
            CalendarValues values;
            // A date that is not in the calendar still yielded a day number, and the message shows
            // the date Cadencer makes of it. The missing date is looked at only when the text
            // itself is acceptable.
            if (!refusalOfLastRun(entry.lastRun).empty())
                problems.push_back({line, "entry " + number + ": \"" + std::string(withoutBlanks(entry.lastRun)) +
                                              "\" is not a calendar date; Cadencer takes it for " +
                                              takenDateText(last)});
            else if (last == 0 && !isDue(entry, today, values))
                problems.push_back({line, "entry " + number + " has no last-run date, so Cadencer never runs it"});
        } catch (const RunError& error) {
            stops = true;
            problems.push_back({line, "entry " + number + ": Cadencer stops with error " +
                                          std::to_string(error.number()) + " at this date"});
        }
    }
}

}  // namespace

FileReport checkChecklist(std::string_view bytes, DayNumber today, CharacterSet set) {
    FileReport report;
    // The cut comes before both ways of reading, so they see the same bytes. Without a Ctrl+Z,
    // find gives npos and the whole text is kept.
    bytes = bytes.substr(0, bytes.find(ctrlZ));
    std::vector<int> firstLines;
    if (cadencerLoads(bytes, set, report.entries)) {
        report.readability = Readability::CadencerReads;
        // First lines are worked out at six lines an entry: the third one gets 2 * 6 + 1 = 13. On
        // the other path recoverEntries supplies the numbers it kept from the file.
        for (std::size_t k = 0; k < report.entries.size(); ++k) firstLines.push_back(static_cast<int>(k) * 6 + 1);
    } else {
        report.readability = recoverEntries(bytes, set, report.problems, report.entries, firstLines);
        if (report.readability == Readability::Unreadable) {
            // An unreadable file is reported by its problems alone; checkValues then has no
            // entries to go through.
            report.entries.clear();
            firstLines.clear();
        }
    }
    bool stops = false;
    checkValues(report.entries, today, report.problems, firstLines, stops);
    // Loading is not enough: if a date would stop Cadencer later, the file is lowered to
    // ListeditReads. The other two results stay as they are.
    if (stops && report.readability == Readability::CadencerReads) report.readability = Readability::ListeditReads;
    // Problems were added pass by pass, not in file order. The sort is stable, so those of the
    // same line keep the order in which they were found.
    std::stable_sort(report.problems.begin(), report.problems.end(),
                     [](const Problem& a, const Problem& b) { return a.line < b.line; });
    return report;
}

}  // namespace cadencer
