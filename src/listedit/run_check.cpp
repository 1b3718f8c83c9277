// --check's verdict: the loader, the dates, the commands and the directory, as a run meets them.
#include "listedit/run_check.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "checklist/checklist_file.h"
#include "checklist/entry_io.h"
#include "console/console.h"
#include "files/text_file.h"
#include "launcher/home_directory.h"
#include "listedit/command_search.h"
#include "listedit/due_dates.h"
#include "listedit/entry_columns.h"
#include "listedit/field_rules.h"
#include "text/error_numbers.h"
#include "text/field_reader.h"
#include "text/field_writer.h"
#include "text/number_text.h"
#include "text/run_error.h"
#include "text/text_width.h"

namespace cadencer {
namespace {

// Fields are numbered from 0 through the whole file, so a number gives both entry and place: field
// 13 is 13 / 6 = 2, the third entry, and 13 % 6 = 1, its interval.
constexpr std::size_t fieldsPerEntry = 6;
// The most columns a quoted piece of the file may take in a finding, the three dots of a cut
// included but not the quotes around it.
constexpr std::size_t shownText = 40;

// Lines as a person's editor counts them: a LF, or a CR without a LF after it, ends one.
class LineNumbers {
public:
    // Collects the offset of the byte that ends each line, in one pass, so that each later
    // question is a binary search.
    explicit LineNumbers(std::string_view text) {
        // The CR of a CR LF pair is passed over because its LF is recorded one step later;
        // recording both would count the line twice.
        for (std::size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) ends_.push_back(i);
    }
    // The line that holds the byte at `at`.
    int lineAt(std::size_t at) const {
        return static_cast<int>(std::lower_bound(ends_.begin(), ends_.end(), at) - ends_.begin()) + 1;
    }

private:
    // Ascending, as the constructor's pass finds them; lower_bound depends on that order.
    std::vector<std::size_t> ends_;
};

// What the reader took for one field: where it started (after the blanks
// it skipped) and where the next read starts.
struct FieldSpan {
    // Both offsets index the reader's own input, so line numbers for them must come from a
    // LineNumbers built on that same text.
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string text;  // the text value; empty for a number
};

// Decides which of the reader's two reads takes the field; the wrong one would leave the reader at
// another place for all that follows.
enum class FieldKind { Text, Number };

// Place 1 of each entry is the interval, so fields 1, 7, 13 and so on are numbers and the rest are
// text.
FieldKind kindOf(std::size_t field) { return field % fieldsPerEntry == 1 ? FieldKind::Number : FieldKind::Text; }

// Reads one field and moves the reader past it. A RunError of the read passes through and no span
// comes back, so a caller that must name the failed field has to note the position beforehand, as
// outOfRange does.
FieldSpan readSpan(FieldReader& reader, FieldKind kind) {
    FieldSpan span;
    const std::string& input = reader.input();
    // Taken before the read, since the read moves the position.
    span.begin = reader.position();
    while (span.begin < input.size() && input[span.begin] == ' ') ++span.begin;
    if (kind == FieldKind::Text) span.text = reader.readText();
    else reader.readNumber();
    span.end = reader.position();
    return span;
}

// Makes a piece of the file fit for one line of a message: line ends and tabs become blanks, the
// padding goes, and a text over 40 columns keeps at most 37 and gets three dots.
std::string shown(std::string_view text) {
    std::string result;
    for (char c : text) result += c == '\r' || c == '\n' || c == '\t' ? ' ' : c;
    // The padding goes before the width is measured, so a short text with many blanks after it is
    // not shown as cut.
    result = withoutPadding(result);
    // Never cut inside a character.
    if (textWidth(result, CharacterSet::Utf8) > shownText)
        result = std::string(keptText(result, shownText - 3, CharacterSet::Utf8)) + "...";
    return "\"" + result + "\"";
}

// The end of a long text, as `shown` gives its start: "...kept end".
std::string shownEnd(const std::string& text) {
    // A text that fits is shown whole, with no dots in front.
    if (textWidth(text, CharacterSet::Utf8) <= shownText) return shown(text);
    std::size_t from = 0;
    // Moves forward a byte at a time until the tail takes at most 37 columns and does not start on
    // a UTF-8 continuation byte (10xxxxxx), which would show half a character.
    while (from < text.size() &&
           (textWidth(std::string_view(text).substr(from), CharacterSet::Utf8) > shownText - 3 ||
            (static_cast<unsigned char>(text[from]) & 0xc0) == 0x80))
        ++from;
    return "\"..." + text.substr(from) + "\"";
}

// The result is a view into the argument, so it lasts no longer than that text does. A text of
// nothing but blanks, tabs and line ends gives an empty view.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") + 1 - first);
}

// Either byte counts here, so the CR of a CR LF pair already stops a search along the line.
bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

// The field read next on the same line as the end of this one, if any:
// where it starts.
std::size_t sameLineRest(const std::string& input, const FieldSpan& span, const LineNumbers& lines) {
    // Only blanks are skipped, so a line end after them is met by the next test and means that
    // nothing follows on this line.
    std::size_t next = span.end;
    while (next < input.size() && input[next] == ' ') ++next;
    // A field that took no bytes is turned away here as well; otherwise `span.end - 1` below would
    // point before the field, or wrap round at offset 0.
    if (next >= input.size() || isLineEnd(input[next]) || span.end == span.begin) return std::string::npos;
    // The byte before `span.end` is the last one the reader took. If that was the line end, it
    // still counts to the old line while `next` lies on a new one, and the comparison gives none.
    return lines.lineAt(next) == lines.lineAt(span.end - 1) ? next : std::string::npos;
}

// A quoted field that holds a line end or lacks its closing quote.
void checkQuotes(const std::string& input, const FieldSpan& span, const LineNumbers& lines,
                 std::vector<Finding>& findings) {
    // Only a field that opens with a double quote can run over a line end in this way; an empty
    // rest of the input is turned away first, before it is indexed.
    if (span.begin >= input.size() || input[span.begin] != '"') return;
    const std::size_t close = input.find('"', span.begin + 1);
    const int first = lines.lineAt(span.begin);
    // With no further quote there is no last line to name, so this case is settled before `close`
    // is used as an offset.
    if (close == std::string::npos) {
        findings.push_back({first, "no closing double quote: Cadencer reads everything from here to the end of the "
                                   "file as one text"});
        return;
    }
    const int last = lines.lineAt(close);
    // A quote closed on the line it opened on is the normal case and gives no finding.
    if (last == first) return;
    const std::size_t lineEnd = input.find_first_of("\r\n", span.begin);
    const bool closedOnItsLine = input.find('"', span.begin + 1) < lineEnd;
    findings.push_back({first, std::string(closedOnItsLine ? "a line break inside the double quotes"
                                                           : "no closing double quote on this line") +
                                   ": Cadencer reads on to the next double quote and takes lines " +
                                   std::to_string(first) + " to " + std::to_string(last) + " as one text"});
}

void checkLineFeeds(std::string_view input, const LineNumbers& lines, std::vector<Finding>& findings) {
    std::size_t count = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < input.size(); ++i)
        if (input[i] == '\n' && (i == 0 || input[i - 1] != '\r') && count++ == 0) first = i;
    if (count == 0) return;
    findings.push_back({lines.lineAt(first),
                        std::string(count == 1 ? "the line ends" : "this line and " + std::to_string(count - 1) +
                                                                        " more end") +
                            " in LF alone, not CR LF: Cadencer reads on past it into the next line"});
}

// Takes the place within the entry, 0 to 5, not the number through the file. Places 2 to 4 are
// screenLines 0 to 2. Place 1, the number, must not come here: `field - 2` would wrap.
const std::string& storedText(const ChecklistEntry& entry, std::size_t field) {
    switch (field) {
    case 0:
        return entry.lastRun;
    case 5:
        return entry.command;
    default:
        return entry.screenLines[field - 2];
    }
}

// A text longer than its fixed width: what the rewrite keeps, as the reader
// stored it. A command is cut for the run too: what runs is another command.
void checkWidth(const FieldSpan& span, const std::string& stored, bool command, int line,
                std::vector<Finding>& findings) {
    // The stored text may end in a blank of padding where a wide character did not fit.
    const std::string kept = withoutPadding(stored);
    // The dropped part is found by taking the kept text off the front of what was read. If the
    // stored text is no prefix of it, there is no such part to name and nothing is reported.
    if (!span.text.starts_with(kept)) return;
    const std::string dropped = span.text.substr(kept.size());
    // Losing blanks alone changes nothing a reader would see, so it is not reported.
    if (withoutPadding(dropped).empty()) return;
    // A cut command weighs as an Error, which settle counts toward the same verdict as a stop,
    // while a cut date or text line takes the finding's default weight.
    if (command) {
        findings.push_back({line, "the command is longer than 80 columns: Cadencer runs it cut there, ending in " + shownEnd(kept) +
                                      ", without " + shown(dropped) + ", and the rewrite drops that too",
                            Weight::Error});
        return;
    }
    findings.push_back({line, std::string(stored.size() == dateWidth ? "the date" : "the text") +
                                  " is longer than the field: the rewrite keeps " + shown(kept) + " and drops " +
                                  shown(dropped)});
}

// What Cadencer does with an interval of no whole day or more, where the
// entry has a date to count from (an entry without one never runs).
void checkInterval(const std::string& input, const FieldSpan& span, const ChecklistEntry& entry, int line,
                   std::vector<Finding>& findings) {
    // Two cases end here with no finding: an interval of at least one day, and a date that counts
    // as day 0, from which no interval can be counted.
    const float days = entry.intervalDays;
    if (days >= 1 || dayNumberOfOrZero(entry.lastRun) == 0) return;
    // The span may include the line end the reader took after the number, hence the trimming
    // before the text is judged or shown.
    const std::string_view written = trimmed(std::string_view(input).substr(span.begin, span.end - span.begin));
    // Tells how a value of 0 came about from what was written: nothing at all is empty, "abc" has
    // no digit, "1E-50" has a digit other than 0 and so was rounded, and "0.0" is a plain 0.
    const bool nonZeroDigit = written.find_first_of("123456789") != std::string_view::npos;
    const bool anyDigit = written.find_first_of("0123456789") != std::string_view::npos;
    const std::string every = "runs the entry at every start";
    if (days == 0) {
        findings.push_back({line, written.empty() ? "the interval is empty: Cadencer reads 0 days and " + every
                                  : !anyDigit     ? "the interval " + shown(written) + " is no number: Cadencer reads 0 days and " + every
                                  : nonZeroDigit  ? "the interval " + shown(written) + " rounds to 0: Cadencer " + every
                                                  : "the interval is 0: Cadencer " + every});
        return;
    }
    // The formatted number can have a blank in front where a minus sign would stand; it is taken
    // off so that the message does not show two blanks.
    std::string value = withoutPadding(formatNumber(days));
    if (value.starts_with(' ')) value.erase(0, 1);
    // The value starts with its minus sign here, so `substr(1)` gives the number of days without
    // it: -3 reads "up to 3 days ahead".
    if (days < 0) {
        findings.push_back({line, "the interval " + value + " is below 0: Cadencer " + every +
                                      ", and also while its last-run date is up to " + value.substr(1) + " days ahead"});
        return;
    }
    // What is left lies between 0 and 1, such as 0.5.
    findings.push_back({line, "the interval " + value + " is below 1: Cadencer counts whole days, so it runs the entry "
                              "at the first start of every day, as with 1"});
}

// Gives at most one finding for a date, the gravest case first: a date the run stops on, none at
// all, one that is not in the calendar, then one in the future.
void checkDate(const ChecklistEntry& entry, std::size_t index, DayNumber today, int line,
               std::vector<Finding>& findings) {
    const std::string name = "entry " + std::to_string(index + 1);
    // This must come first. stopOfDate catches the RunError that isDue raises for such a date,
    // while the isDue calls further down are not guarded here and would end the caller's whole
    // pass.
    if (const std::string stop = stopOfDate(entry, today); !stop.empty()) {
        findings.push_back({line, stop, Weight::Stops});
        return;
    }
    // Day number 0 stands for no day; the tests below use it together with the text, because a
    // date that is written but not understood gives 0 too.
    const DayNumber last = dayNumberOf(entry.lastRun);
    const std::string date = withoutPadding(entry.lastRun);
    // isDue needs somewhere to put its calendar values; they are not used here, only its answer
    // is.
    CalendarValues values;
    if (last == 0 && date.empty()) {
        if (!isDue(entry, today, values))
            findings.push_back({line, name + " has no last-run date, so Cadencer never runs it", Weight::Note});
        return;
    }
    // A written date that the field rules refuse may still count as some day, so the message says
    // which day it is taken for and when the entry is next due.
    if (!refusalOfLastRun(entry.lastRun).empty()) {
        // A date Cadencer still reads as a day runs as meant; one it reads as
        // no day at all silently keeps the entry from ever running.
        const bool never = last == 0 && !isDue(entry, today, values);
        findings.push_back({line, name + ": \"" + date + "\" is not a calendar date; Cadencer takes it for " +
                                      takenDateText(last) + " (next due: " + nextDueText(entry, today) + ")",
                            never ? Weight::Warning : Weight::Note});
        return;
    }
    // Reached only by a proper calendar date. One equal to today is ordinary: the entry has run
    // today.
    if (last > today)
        findings.push_back({line, name + " last ran on " + date + ", a date in the future: Cadencer does not run it "
                                                                     "before " + nextDueText(entry, today)});
}

}  // namespace

// Takes the field's number through the whole file, from 0: 13 gives "the interval of entry 3".
// Callers may pass the number after a command, as 5 + 1 = 6, which names the last-run date of the
// next entry.
std::string fieldName(std::size_t field) {
    static const char* const names[fieldsPerEntry] = {"the last-run date", "the interval", "the first text line",
                                                      "the second text line", "the third text line", "the command"};
    return std::string(names[field % fieldsPerEntry]) + " of entry " + std::to_string(field / fieldsPerEntry + 1);
}

// Runs isDue just to see whether it raises; its answer is dropped. An empty text means that the
// run gets past this date, not that the date is a good one.
std::string stopOfDate(const ChecklistEntry& entry, DayNumber today) {
    try {
        CalendarValues values;
        isDue(entry, today, values);
        return "";
    } catch (const RunError& error) {
        const std::string why = error.number() == monthBeyondTables ? " (a month beyond its tables)" : " (a number out of range)";
        return "the last-run date \"" + withoutPadding(entry.lastRun) + "\": Cadencer stops with error " +
               std::to_string(error.number()) + why +
               " when it comes to this entry; the dates of the jobs it ran before are never saved";
    }
}

// The text of a line as a person reads it: without its line end, its
// padding blanks and a pair of quotes around it.
std::string lineText(std::string_view input, std::size_t at) {
    // With no line end after `at`, the subtraction still gives a length beyond the end of the
    // text, which substr cuts to what is there. `at` itself must not lie beyond the end.
    std::string_view line = input.substr(at, input.find_first_of("\r\n", at) - at);
    line = trimmed(line);
    // The length is tested so that a lone double quote, which is both first and last character, is
    // not taken for a pair.
    if (line.size() >= 2 && line.front() == '"' && line.back() == '"') line = line.substr(1, line.size() - 2);
    return shown(line);
}

namespace {

// A field that starts a line with "#", as a comment of many files would.
bool startsAComment(const std::string& input, const FieldSpan& span) {
    // The "#" must be the first byte of the field itself, so a quoted text that begins with "#" is
    // not taken for a comment.
    if (span.begin >= input.size() || input[span.begin] != '#') return false;
    // Searches backwards from the "#" for the end of the line before; none means that the field is
    // on the first line, which starts at 0.
    const std::size_t lineStart = input.find_last_of("\r\n", span.begin);
    const std::size_t first = lineStart == std::string::npos ? 0 : lineStart + 1;
    // Only blanks or tabs may stand before the "#" on its line. A field such as the second one in
    // "a,#b" is therefore no comment.
    return input.find_first_not_of(" \t", first) == span.begin;
}

// Shared by both passes: findingsOfFields knows the field's name and passes it as `readAs`, while
// explainCount cannot tell the place and passes general words.
std::string commentText(const std::string& input, const FieldSpan& span, const std::string& readAs) {
    return "line " + lineText(input, span.begin) + " looks like a comment, but a checklist has no comments: " +
           "Cadencer reads it as " + readAs;
}

}  // namespace

// Reads the bytes a second time, field by field, beside the entries the loader made of them, so
// that each finding can name a line. `loaded` should come from the same bytes; with fewer of them
// the pass ends early and keeps what it has.
std::vector<Finding> findingsOfFields(std::string_view bytes, const Checklist& loaded, DayNumber today) {
    std::vector<Finding> findings;
    FieldReader reader(bytes);
    // Positions are those of the reader's input, so the line numbers and all searches use this
    // text and not `bytes`.
    const std::string& input = reader.input();
    const LineNumbers lines(input);
    checkLineFeeds(input, lines, findings);
    // Once a field has left its line, the findings of the fields after it
    // are only its consequences; a date the run stops on still counts.
    std::optional<std::size_t> shift;
    // `shift` is the place in `findings` of the one that told of the first field to leave its
    // line. It is an index because later additions may move the elements.
    try {
        for (std::size_t field = 0; field < loaded.size() * fieldsPerEntry; ++field) {
            const FieldSpan span = readSpan(reader, kindOf(field));
            const ChecklistEntry& entry = loaded[field / fieldsPerEntry];
            const int line = lines.lineAt(span.begin);
            // The fields after a shift are still read above, to keep the reader in step up to the
            // unread rest, but of the findings only a date that stops the run is added.
            if (shift) {
                if (field % fieldsPerEntry == 0)
                    if (const std::string stop = stopOfDate(entry, today); !stop.empty()) findings.push_back({line, stop, Weight::Stops});
                continue;
            }
            if (startsAComment(input, span)) findings.push_back({line, commentText(input, span, fieldName(field))});
            // Counted after the comment finding, so a line that merely looks like a comment does
            // not set `shift`; only the two tests below can.
            const std::size_t before = findings.size();
            checkQuotes(input, span, lines, findings);
            // Looked at only if the quotes gave no finding, so one field is not reported twice for
            // the same slip.
            if (const std::size_t rest = sameLineRest(input, span, lines);
                rest != std::string::npos && findings.size() == before) {
                const std::string read = kindOf(field) == FieldKind::Number ? withoutPadding(formatNumber(entry.intervalDays).substr(1))
                                                                            : shown(withoutPadding(span.text));
                findings.push_back({line, fieldName(field) + " reads " + read + "; the rest of the line, " +
                                              lineText(input, rest) + ", is read as " + fieldName(field + 1) +
                                              ", and every field after it moves one on"});
            }
            if (findings.size() > before) {
                // From here on the checks of width, interval and date are skipped, this field's
                // included, as they would judge values that belong elsewhere.
                shift = findings.size() - 1;
                continue;
            }
            if (kindOf(field) == FieldKind::Number) checkInterval(input, span, entry, line, findings);
            else checkWidth(span, storedText(entry, field % fieldsPerEntry), field % fieldsPerEntry == 5, line, findings);
            if (field % fieldsPerEntry == 0) checkDate(entry, field / fieldsPerEntry, today, line, findings);
        }
    } catch (const RunError&) {
        // The loader read these fields; a caller with fewer bytes gets no more findings.
        return findings;
    }
    // The reader now stands after the last field of the last entry; what follows belongs to no
    // entry.
    const std::string_view rest = std::string_view(input).substr(reader.position());
    if (!trimmed(rest).empty()) {
        // `rest` was just found to hold more than blanks and line ends, so the search cannot fail.
        const std::size_t first = reader.position() + rest.find_first_not_of(" \t\r\n");
        const int firstLine = lines.lineAt(first);
        const int lastLine = lines.lineAt(input.size() - 1);
        const std::string which = firstLine == lastLine ? "line " + std::to_string(firstLine)
                                                        : "lines " + std::to_string(firstLine) + " to " + std::to_string(lastLine);
        findings.push_back({firstLine, which + ", from " + lineText(input, first) +
                                           " on, is never read: the next rewrite drops it"});
        // Must be done before the sort below, which would leave `shift` pointing at some other
        // finding.
        if (shift) findings[*shift].text += " (" + which + " is dropped at the next rewrite)";
    }
    // Stable, so findings on one line keep the order in which they were made.
    std::stable_sort(findings.begin(), findings.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    return findings;
}

namespace {

// The counts come as floats and are cut to whole numbers for the message: 1 gives "1 line" and 7
// gives "7 lines".
std::string countText(float count, const char* one, const char* many) {
    const long whole = static_cast<long>(count);
    return std::to_string(whole) + " " + (whole == 1 ? one : many);
}

// The count pass, for a file whose field count is off: which lines hold
// more than one field or run into the next.
void explainCount(std::string_view bytes, std::vector<Finding>& findings) {
    // Reads each field as text, intervals too, since with a wrong count a field's place no longer
    // tells its kind. The findings are added to those the caller already has, and a RunError just
    // ends the pass.
    FieldReader reader(bytes);
    const std::string& input = reader.input();
    const LineNumbers lines(input);
    checkLineFeeds(input, lines, findings);
    try {
        do {
            // The read comes before the test for the end, so an input with nothing in it raises at
            // once and leaves through the handler.
            const FieldSpan span = readSpan(reader, FieldKind::Text);
            if (startsAComment(input, span))
                findings.push_back({lines.lineAt(span.begin), commentText(input, span, "a line of an entry")});
            checkQuotes(input, span, lines, findings);
            if (const std::size_t rest = sameLineRest(input, span, lines); rest != std::string::npos) {
                const bool quoted = input[span.begin] == '"';
                // The end of the line that holds the rest, or none on a last line without a line
                // end; the length below allows for both.
                const std::size_t lineEnd = input.find_first_of("\r\n", rest);
                // A further quote on the line suggests quotes within a quoted text, as in "a"b"c";
                // without one, as in "a" b, it is text after the closing quote.
                const bool quoteLater = input.substr(rest, lineEnd == std::string::npos ? lineEnd : lineEnd - rest)
                                            .find('"') != std::string::npos;
                // Without an opening quote the comma is blamed; with one, `quoteLater` chooses
                // between the two other messages.
                findings.push_back({lines.lineAt(span.begin),
                                    !quoted      ? "a comma in a text without quotes; Cadencer reads it as two lines"
                                    : quoteLater ? "a double quote inside the quotes; Cadencer reads it as two lines"
                                                 : "text after the closing double quote; Cadencer reads it as another "
                                                   "line"});
            }
        } while (!reader.atEnd());
    } catch (const RunError&) {
    }
}

// A load that stopped with error 62: an empty file, or blanks after the last line.
Finding endOfInput(std::string_view bytes) {
    FieldReader reader(bytes);
    const std::string& input = reader.input();
    if (input.find_first_not_of(' ') == std::string::npos)
        return {0, "the file is empty: Cadencer stops with error 62 (input past end of file)", Weight::Stops};
    std::size_t lastEnd = 0;
    try {
        // Has no end of its own: the read that finds nothing more raises, and `lastEnd` then still
        // holds the end of the last field that was read.
        for (;;) {
            reader.readText();
            lastEnd = reader.position();
        }
    } catch (const RunError&) {
    }
    return {LineNumbers(input).lineAt(lastEnd), "only blanks after the last line: Cadencer reads past the end of "
                                               "the file and stops with error 62 (input past end of file)",
            Weight::Stops};
}

// A load that stopped with error 6: the interval that is out of range.
Finding outOfRange(std::string_view bytes) {
    // Repeats the loader's reads in its order of text and number until one raises, and names that
    // field. The loop has no bound, so it relies on such a read.
    FieldReader reader(bytes);
    const LineNumbers lines(reader.input());
    for (std::size_t field = 0;; ++field) {
        // Kept because a read that raises returns no span. The handler skips the blanks from here
        // itself, to name the line the number stands on and not the one before.
        const std::size_t before = reader.position();
        try {
            readSpan(reader, kindOf(field));
        } catch (const RunError&) {
            std::size_t at = before;
            while (at < reader.input().size() && reader.input()[at] == ' ') ++at;
            return {lines.lineAt(at), fieldName(field) + " is beyond Cadencer's numbers: it stops with error 6 "
                                                         "(overflow) while loading",
                    Weight::Stops};
        }
    }
}

// The findings in order of their lines, then those of the whole file; the
// verdict they come to.
void settle(RunCheck& check) {
    std::stable_sort(check.findings.begin(), check.findings.end(), [](const Finding& a, const Finding& b) {
        return (a.line == 0 ? INT32_MAX : a.line) < (b.line == 0 ? INT32_MAX : b.line);
    });
    const auto weighs = [&](Weight weight) {
        return std::any_of(check.findings.begin(), check.findings.end(), [&](const Finding& f) { return f.weight == weight; });
    };
    // The gravest weight decides, however many lighter ones there are. Findings of weight Note
    // alone leave the verdict at Reads.
    check.verdict = weighs(Weight::Stops) || weighs(Weight::Error) ? CheckVerdict::Stops
                    : weighs(Weight::Warning)                      ? CheckVerdict::ReadsWithWarnings
                                                                   : CheckVerdict::Reads;
}

// The line each entry's command starts on.
std::vector<int> commandLinesOf(std::string_view bytes, std::size_t entries) {
    // Result k belongs to entry k. If the bytes end early the list is shorter than `entries`, so
    // its length must not be taken for granted.
    std::vector<int> lines;
    FieldReader reader(bytes);
    const LineNumbers numbers(reader.input());
    try {
        for (std::size_t field = 0; field < entries * fieldsPerEntry; ++field) {
            const FieldSpan span = readSpan(reader, kindOf(field));
            // Place 5 is the command: fields 5, 11, 17 and so on.
            if (field % fieldsPerEntry == 5) lines.push_back(numbers.lineAt(span.begin));
        }
    } catch (const RunError&) {
    }
    return lines;
}

// Gives the number and, where there is one, the system's reason: " (error 75)" or " (error 75:
// reason)", with its leading blank so that it can follow a word directly.
std::string becauseOf(const RunError& error) {
    return " (error " + std::to_string(error.number()) + (error.reason().empty() ? "" : ": " + error.reason()) + ")";
}

// Writes the bytes into the new file that replaceFile makes beside `name`,
// flushed as it flushes it, then removes it: what the run's writer meets
// there, short of the rename. Raises the failure.
void tryNewFile(FileCalls& calls, const Directory& directory, const std::string& name, const std::string& bytes) {
    // Clears away a new file that was left there, before createNew asks for the same name.
    removeLeftNewFile(calls, directory, name);
    const std::string newName = newFileNameOf(name);
    // `noFile` means that nothing is open; failedWith goes by it to decide whether there is a
    // handle to close.
    FileHandle file = noFile;
    // Ends in a throw on every path, so no code after a call to it runs. The reason is fetched
    // first, because closing and removing are calls too and could replace it.
    auto failedWith = [&](int number) {
        const std::string reason = calls.lastFailureText();
        if (file != noFile) calls.close(file);
        calls.remove(directory.handle(), newName);
        throw RunError(number, "could not write " + name, reason);
    };
    if (const int number = calls.createNew(directory.handle(), newName, file); number != 0) {
        // A failed create gives no handle to close, whatever it left in `file`.
        file = noFile;
        failedWith(number);
    }
    // One write may take fewer bytes than it was offered. Of the 82 bytes tried for temp.dat, a
    // write that takes 50 is followed by one for the other 32.
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t written = 0;
        if (const int number = calls.write(file, bytes.data() + at, bytes.size() - at, written); number != 0)
            failedWith(number);
        at += written;
    }
    if (const int number = calls.flush(file); number != 0) failedWith(number);
    const int closed = calls.close(file);
    // Cleared before the result is looked at, so that failedWith does not close the same handle a
    // second time.
    file = noFile;
    if (closed != 0) failedWith(closed);
    // A file that can be made but not removed counts as a failure too.
    if (const int number = calls.remove(directory.handle(), newName); number != 0) failedWith(number);
}

// For kinds other than Missing and Regular, which the caller has dealt with before.
std::string kindName(FileKind kind) { return kind == FileKind::Directory ? "a directory" : "not a regular file"; }

}  // namespace

// Looks at the file first and loads it only if it is a regular one. `loaded` turns true only when
// the loader accepted the entries, and the later checks go by it.
RunCheck checkAsCadencerRuns(Console& console, FileCalls& calls, const Directory& directory, DayNumber today) {
    RunCheck check;
    auto stop = [&](int line, const std::string& text) { check.findings.push_back({line, text, Weight::Stops}); };
    FileFacts facts;
    // These three cases exclude one another, and each adds a finding, which is what the test after
    // them returns on.
    if (const int failure = calls.inspect(directory.handle(), checklistFileName, facts); failure != 0) {
        stop(0, "cannot be looked at: error " + std::to_string(failure));
    } else if (facts.kind == FileKind::Missing) {
        check.missing = true;
        stop(0, "there is none here: Cadencer shows \"Unable to locate the configuration file\"");
    } else if (facts.kind != FileKind::Regular) {
        stop(0, "is " + kindName(facts.kind) + ": Cadencer reads only a regular file, and a run stops at once");
    }
    if (!check.findings.empty()) return check;

    float lineCount = 0;
    float entryCount = 0;
    // The bytes for naming lines; the verdict is the loader's alone.
    auto bytesNow = [&]() -> std::string {
        // A failed read gives an empty text instead of a second error, since the loader's outcome
        // has already been decided without it.
        try {
            return readWholeFile(calls, directory, checklistFileName).bytes;
        } catch (const RunError&) {
            return "";
        }
    };
    std::string bytes;
    try {
        LoadedChecklist loaded = loadChecklist(console, calls, directory);
        check.entries = std::move(loaded.checklist);
        lineCount = loaded.lineCount;
        entryCount = loaded.entryCount;
        const LoadOutcome outcome = loaded.outcome;
        // Read separately from the loader's own read, just after it, so the file may have changed
        // in between; findingsOfFields copes with bytes that end too early.
        bytes = bytesNow();
        if (outcome == LoadOutcome::NotSixLinesPerEntry) {
            stop(0, "Cadencer cannot read it: it counts " + countText(lineCount, "line", "lines") +
                        ", not six for every entry, and shows \"Unable to determine the number of applications\"");
            // The count alone does not say where the fault lies, so the lines that hold more than
            // one field are added.
            explainCount(bytes, check.findings);
        } else if (outcome == LoadOutcome::TooManyEntries) {
            stop(0, "Cadencer cannot read it: it counts " + countText(entryCount, "entry", "entries") +
                        ", more than ten, and shows \"Cadencer Loading Failure\"");
        } else {
            check.loaded = true;
        }
    } catch (const RunError& error) {
        check.entries.clear();
        if (error.number() == accessRefused) stop(0, "Cadencer cannot open it: access refused (error 75)");
        else if (error.number() == fileLocked) stop(0, "Cadencer cannot open it: another program holds it (error 70)");
        else if (error.number() == inputPastEnd) check.findings.push_back(endOfInput(bytesNow()));
        else if (error.number() == overflow) check.findings.push_back(outOfRange(bytesNow()));
        else stop(0, "Cadencer stops with error " + std::to_string(error.number()) + " while loading it");
    }
    if (check.loaded) {
        for (Finding& finding : findingsOfFields(bytes, check.entries, today)) check.findings.push_back(finding);
        // The rewrite at the end of every run needs the file and its directory writable.
        if (facts.readOnly || calls.mayWrite(directory.handle(), checklistFileName) != 0)
            stop(0, "this user may not write it: every run of Cadencer ends with error 75 and saves no date, so its "
                    "jobs run again at every start");
    }
    settle(check);
    return check;
}

// Tries what a run does in the directory, in a run's order, and ends at the first step that fails,
// as a run would not get to the next. Findings are only added here; the caller must settle them.
void checkDirectoryAsCadencerRuns(Console& console, FileCalls& calls, const Directory& directory, RunCheck& check) {
    auto add = [&](const std::string& text, Weight weight) { check.findings.push_back({0, text, weight}); };
    // Declared outside the try so that the lock lives until the method returns and the trial files
    // below are made while it is held.
    std::optional<DirectoryLock> lock;
    try {
        lock.emplace(calls, directory);
    } catch (const RunError& error) {
        if (error.number() == fileLocked)
            add("another run of Cadencer, or listedit saving, holds the directory's lock now: a run started now ends at "
                "once with error 70",
                Weight::Stops);
        else
            add("a run cannot lock the directory" + becauseOf(error) + ", so it ends at once", Weight::Stops);
        return;
    }
    // Reached when taking the lock raised nothing and yet none is held, which is apart from a lock
    // that another program has.
    if (!lock->held()) {
        // Without the lock nothing keeps another run out while the new files are tried.
        add("the file system here has no locks: a run goes on without one and says so, but a second run started "
            "meanwhile is not kept out",
            Weight::Warning);
        return;
    }
    try {
        // The line "cd > temp.dat" writes: the start directory's name.
        tryNewFile(calls, directory, scratchFileName, std::string(80, 'x') + "\r\n");
    } catch (const RunError& error) {
        add("a run cannot write temp.dat here" + becauseOf(error) +
                ": it stops before its first job and shows \"Unable to locate the configuration file\"",
            Weight::Stops);
        return;
    }
    // The steps below write the entries, and without a successful load there are none to write.
    if (!check.loaded) return;
    try {
        // As a run takes them before its first job: the rewrite's new file and its room on the disk.
        const ReplacementRoom room = takeRoomForSave(console, calls, directory, check.entries);
    } catch (const RunError& error) {
        add("a run cannot make the new file of its rewrite" + becauseOf(error) + ": it stops before its first job",
            Weight::Stops);
        return;
    }
    std::string target;
    // A checklist that is a link, or one whose link cannot be read, is not tried: the trial file
    // is made in this directory, which need not be the one the link leads to.
    if (calls.linkTarget(directory.handle(), checklistFileName, target) != 0 || !target.empty()) return;
    // Builds the full bytes of the rewrite from the loaded entries, in the console's character
    // set, so that the trial needs as much room as the real one.
    FieldWriter writer;
    for (const ChecklistEntry& entry : check.entries) writeEntry(writer, entry, console.characterSet());
    try {
        tryNewFile(calls, directory, checklistFileName, writer.bytes());
    } catch (const RunError& error) {
        add("a run cannot write its rewrite here" + becauseOf(error) +
                ": every run of Cadencer ends with that error after its jobs and saves no date, so its jobs run again "
                "at every start",
            Weight::Stops);
    }
}

// The whole check: the file, then the directory, then the commands. The file comes first because
// the other two use its `loaded` and `entries`; with no checklist there is nothing more to try.
RunCheck checkRunHere(Console& console, FileCalls& calls, const Directory& directory, DayNumber today,
                      const ProgramSearch& programs) {
    RunCheck check = checkAsCadencerRuns(console, calls, directory, today);
    if (check.missing) return check;
    checkDirectoryAsCadencerRuns(console, calls, directory, check);
    if (check.loaded) {
        std::string bytes;
        try {
            // Wanted only for the line numbers of the commands. If the read fails, the bytes stay
            // empty, commandLinesOf returns no lines, and the commands are checked all the same.
            bytes = readWholeFile(calls, directory, checklistFileName).bytes;
        } catch (const RunError&) {
        }
        for (Finding& finding :
             commandFindings(calls, directory, check.entries, commandLinesOf(bytes, check.entries.size()), programs))
            check.findings.push_back(std::move(finding));
    }
    // Needed a second time: the directory and command findings came after the first sort and may
    // make the verdict graver.
    settle(check);
    return check;
}

}  // namespace cadencer
