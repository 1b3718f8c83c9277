/*
 * Emulates a terminal with libvterm and runs a program on a pseudo-terminal joined to it. Bytes
 * read from the master side are fed to the emulated screen, and the screen's answers to queries
 * travel back through the reply callback into the program's input. The program's output is read
 * only while a test waits for a condition or for the exit, so the screen stands still between
 * waits. Rows and columns count from 1 for callers and from 0 inside libvterm. A negative status_
 * means that the child has not been reaped, and both the waiting code and the destructor go by it.
 */
#include "support/pty_program.h"
#include "support/faked_clock.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <stdexcept>

#include "console/glyphs.h"
#include "terminal/ansi_colors.h"

namespace cadencer::testing {

namespace {

// The record that vterm_state_set_unrecognised_fallbacks takes: libvterm 0.1
// passes its parser callbacks, later versions a record of their own. Both
// have the csi member used here, so it is named by what the call declares.
template <typename Call> struct FallbacksOf;
// The declared type of the call is matched against this pattern, so Record becomes whatever its
// second parameter points to. A declaration of another shape would select the undefined primary
// template and fail to compile.
template <typename Record> struct FallbacksOf<void(VTermState*, const Record*, void*)> {
    using Type = Record;
};
using UnrecognisedFallbacks = FallbacksOf<decltype(vterm_state_set_unrecognised_fallbacks)>::Type;

}  // namespace

// Each callback gets `this` as its user pointer, so the object must stay at one address for as
// long as vterm_ lives.
VirtualTerminal::VirtualTerminal(int rows, int columns)
    : vterm_(vterm_new(rows, columns)), rows_(rows), columns_(columns) {
    vterm_set_utf8(vterm_, 1);
    vterm_output_set_callback(vterm_, &VirtualTerminal::output, this);
    screen_ = vterm_obtain_screen(vterm_);
    // libvterm keeps the pointer to this record and not a copy, so the record must outlive every
    // terminal. One static record serves them all, because what differs between them comes through
    // the user pointer.
    static const VTermScreenCallbacks callbacks = [] {
        VTermScreenCallbacks c{};
        // The lambda turns libvterm's types into the int and void* of the member's signature,
        // which lets the header do without vterm.h.
        c.settermprop = [](VTermProp property, VTermValue* value, void* user) {
            return VirtualTerminal::setTermProperty(property, value, user);
        };
        return c;
    }();
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    static const UnrecognisedFallbacks fallbacks = [] {
        UnrecognisedFallbacks c{};
        c.csi = [](const char* leader, const long arguments[], int count, const char*, char command, void* user) {
            return VirtualTerminal::unrecognisedSequence(leader, arguments, count, command, user);
        };
        return c;
    }();
    vterm_state_set_unrecognised_fallbacks(vterm_obtain_state(vterm_), &fallbacks, this);
    // The reset comes after the callbacks are set, so that the properties it sets reach them too.
    vterm_screen_reset(screen_, 1);
}

// CSI ? u asks for the flags, CSI > flags u pushes (CSI < count u pops:
// see notePops).
int VirtualTerminal::unrecognisedSequence(const char* leader, const long arguments[], int count, char command,
                                          void* user) {
    auto* self = static_cast<VirtualTerminal*>(user);
    // Returning 0 tells libvterm that the sequence was not handled. A plain CSI u has no leader
    // and is none of the keyboard protocol's.
    if (!self->kittyKeyboard_ || command != 'u' || leader == nullptr) return 0;
    const long first = count > 0 ? CSI_ARG(arguments[0]) : CSI_ARG_MISSING;
    switch (leader[0]) {
    case '?':
        // The answer is the top of the stack: after pushes of 1 and 5 it is ESC [?5u, and with
        // nothing pushed it is ESC [?0u.
        if (self->reply_)
            self->reply_("\x1b[?" + std::to_string(self->keyboardFlags_.empty() ? 0 : self->keyboardFlags_.back()) + "u");
        return 1;
    case '>':
        // A push without a number still adds an entry, 0, so that the pop which belongs to it has
        // something to remove.
        self->keyboardFlags_.push_back(first == CSI_ARG_MISSING ? 0 : static_cast<int>(first));
        return 1;
    default:
        return 0;
    }
}

VirtualTerminal::~VirtualTerminal() { vterm_free(vterm_); }

int VirtualTerminal::setTermProperty(int property, void* value, void* user) {
    if (property == VTERM_PROP_CURSORVISIBLE)
        static_cast<VirtualTerminal*>(user)->cursorVisible_ = static_cast<VTermValue*>(value)->boolean;
    return 1;
}

// While pasteBytes runs, what libvterm sends is collected in its string; otherwise it goes to the
// reply callback, or nowhere if none is set.
void VirtualTerminal::output(const char* bytes, std::size_t length, void* user) {
    auto* self = static_cast<VirtualTerminal*>(user);
    if (self->pasted_) self->pasted_->append(bytes, length);
    else if (self->reply_) self->reply_(std::string_view(bytes, length));
}

// libvterm sends the two markers only while bracketed paste is on, so "ab" comes back either bare
// or between them. The text itself is added here unchanged, between the two calls.
std::string VirtualTerminal::pasteBytes(std::string_view text) const {
    std::string sent;
    pasted_ = &sent;
    vterm_keyboard_start_paste(vterm_);
    sent += text;
    vterm_keyboard_end_paste(vterm_);
    // pasted_ points to a local string, so it must be cleared before the return, or the next
    // answer would be written to a dead object.
    pasted_ = nullptr;
    return sent;
}

// libvterm passes CSI < u to no fallback: the pops are found here.
void VirtualTerminal::notePops(std::string_view bytes) {
    // A sequence may be split between feeds. If one ends in ESC [<2 and the next begins with u,
    // the first part waits in popCarry_ and the joined text then pops two entries.
    std::string text = popCarry_ + std::string(bytes);
    std::size_t at = 0;
    for (std::size_t found; (found = text.find("\x1b[<", at)) != std::string::npos; at = found + 1) {
        std::size_t end = found + 3;
        long count = 0;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') count = count * 10 + (text[end++] - '0');
        if (end >= text.size()) {
            popCarry_ = text.substr(found);
            return;
        }
        if (text[end] != 'u') continue;
        // A missing or zero count pops one entry, and a count larger than the stack just empties
        // it.
        for (long pops = count == 0 ? 1 : count; pops > 0 && !keyboardFlags_.empty(); --pops) keyboardFlags_.pop_back();
        // The exchange empties the stored keys as they are sent, so they go out once. As feed
        // calls this before libvterm sees the bytes, they arrive ahead of the answers to anything
        // in the same feed.
        if (!sentBeforePop_.empty() && reply_) reply_(std::exchange(sentBeforePop_, std::string()));
    }
    // A sequence may begin in the last bytes.
    const std::size_t keep = std::min<std::size_t>(text.size(), 2);
    // The opening ESC [< has three bytes, so at most two of them can be waiting at the end. A tail
    // without ESC cannot begin a sequence and is dropped.
    popCarry_ = text.substr(text.size() - keep);
    if (popCarry_.find('\x1b') == std::string::npos) popCarry_.clear();
}

// rows_ and columns_ must change together with libvterm's size, since the methods that read the
// screen loop up to them.
void VirtualTerminal::resize(int rows, int columns) {
    vterm_set_size(vterm_, rows, columns);
    rows_ = rows;
    columns_ = columns;
}

// The bar after each row makes its trailing blanks visible in a message.
std::string ScreenSnapshot::screenText() const {
    std::string text;
    for (const std::string& row : rows) text += row + "|\n";
    return text;
}

// The input is cut at every ESC [2J so that the screen can be copied just before it is wiped. For
// A, clear, B, the A is written, the snapshot taken, the clear written, and B is left for the
// final write.
void VirtualTerminal::feed(std::string_view input) {
    if (kittyKeyboard_) notePops(input);
    constexpr std::string_view clear = "\x1b[2J";
    std::string joined = clearCarry_ + std::string(input);
    clearCarry_.clear();
    std::string_view bytes = joined;
    auto write = [this](std::string_view part) {
        while (!part.empty()) {
            const std::size_t length = std::min<std::size_t>(part.size(), 4096);
            vterm_input_write(vterm_, part.data(), length);
            part.remove_prefix(length);
        }
    };
    for (std::size_t found; (found = bytes.find(clear)) != std::string_view::npos;) {
        write(bytes.substr(0, found));
        beforeLastClear_.rows.clear();
        // All bytes before the clear have been written by now, so the rows and the cursor are
        // those the program left.
        for (int row = 1; row <= rows_; ++row) beforeLastClear_.rows.push_back(rowText(row));
        beforeLastClear_.cursorRow = cursorRow();
        beforeLastClear_.cursorColumn = cursorColumn();
        write(clear);
        bytes.remove_prefix(found + clear.size());
    }
    // A clear that the next feed completes waits for it.
    for (std::size_t keep = std::min(bytes.size(), clear.size() - 1); keep > 0; --keep) {
        // The longest possible beginning is tried first: a feed that ends in ESC [2 holds back
        // three bytes, one that ends in a lone ESC holds back one. Held bytes reach libvterm only
        // with the next feed.
        if (clear.starts_with(bytes.substr(bytes.size() - keep))) {
            clearCarry_ = std::string(bytes.substr(bytes.size() - keep));
            bytes.remove_suffix(keep);
            break;
        }
    }
    write(bytes);
}

// An unwritten cell counts as a blank, so rows keep their width. Since a wide character appears
// once and marks add characters, an offset in the result is not always a column; cellText reads a
// given column.
std::string VirtualTerminal::rowText(int row) const {
    std::string text;
    for (int column = 1; column <= columns_; ++column) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
        const uint32_t glyph = cell.chars[0];
        if (glyph == 0xffffffffu) continue;  // the right half of a wide character
        appendUtf8(text, glyph == 0 ? U' ' : static_cast<char32_t>(glyph));
        for (int k = 1; k < VTERM_MAX_CHARS_PER_CELL && cell.chars[k] != 0; ++k)
            appendUtf8(text, static_cast<char32_t>(cell.chars[k]));
    }
    return text;
}

std::string VirtualTerminal::cellText(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    std::string text;
    // The empty result tells the right half of a wide character from a blank cell, which gives a
    // space.
    if (cell.chars[0] == 0xffffffffu) return text;
    appendUtf8(text, cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]));
    for (int k = 1; k < VTERM_MAX_CHARS_PER_CELL && cell.chars[k] != 0; ++k)
        appendUtf8(text, static_cast<char32_t>(cell.chars[k]));
    return text;
}

std::pair<int, int> VirtualTerminal::colorsAt(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    auto index = [](const VTermColor& colour, int fallback) {
        if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return fallback;
        // Only the first 16 palette entries have a PC colour number; a higher index or a direct
        // RGB colour gives -1.
        return VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16 ? swapPcAndAnsiColor(colour.indexed.idx) : -1;
    };
    // Reverse video shows the two swapped.
    if (cell.attrs.reverse) return {index(cell.bg, 0), index(cell.fg, 7)};
    return {index(cell.fg, 7), index(cell.bg, 0)};
}

bool VirtualTerminal::blinkAt(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    return cell.attrs.blink != 0;
}

bool VirtualTerminal::underlineAt(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    // Every underline style counts, not just the single line.
    return cell.attrs.underline != 0;
}

int VirtualTerminal::cursorRow() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
    return position.row + 1;
}

int VirtualTerminal::cursorColumn() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
    return position.col + 1;
}

std::string VirtualTerminal::screenText() const {
    std::string text;
    for (int row = 1; row <= rows_; ++row) text += rowText(row) + "|\n";
    return text;
}

namespace {

// The device is named with -F, so the test itself needs no terminal. Error messages of stty end up
// in the returned text, and the result is empty if the pipe cannot be opened.
std::string sttyOf(const std::string& device) {
    std::string output;
    FILE* pipe = ::popen(("stty -a -F " + device + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    ::pclose(pipe);
    return output;
}

}  // namespace

PtyProgram::PtyProgram(const Options& options)
    : terminal_(options.rows, options.columns), showOutput_(options.showOutput) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(options.rows);
    size.ws_col = static_cast<unsigned short>(options.columns);
    char name[256];
    if (::openpty(&master_, &slave_, name, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
    slaveName_ = name;
    // The modes are read before the fork, while the program cannot have changed them yet.
    modesBefore_ = sttyOf(slaveName_);
    terminal_.onReply([this](std::string_view reply) { type(reply); });
    if (options.kittyKeyboard) terminal_.speakKittyKeyboard();

    // The parent keeps its slave descriptor open until the destructor, so the master stays
    // readable after the child has ended and its last output can still be drained.
    child_ = ::fork();
    // The child needs a new session before it can take the slave as its controlling terminal. It
    // leaves this block only through execvp or _exit, which runs none of the exit handlers copied
    // from the test process.
    if (child_ == 0) {
        ::setsid();
        ::ioctl(slave_, TIOCSCTTY, 0);
        ::dup2(slave_, 0);
        ::dup2(slave_, 1);
        ::dup2(slave_, 2);
        ::close(master_);
        // As in a shell, 127 stands for a program that could not be started; 126 here means that
        // the directory could not be entered.
        if (::chdir(options.directory.c_str()) != 0) ::_exit(126);
        ::setenv("TERM", "xterm", 1);
        // putenv keeps the pointer it is given. The strings belong to options, which stays alive
        // until execvp copies the environment.
        for (const std::string& variable : options.environment) ::putenv(const_cast<char*>(variable.c_str()));
        std::vector<char*> arguments;
        for (const std::string& argument : options.arguments) arguments.push_back(const_cast<char*>(argument.c_str()));
        // execvp finds the end of the list by this null pointer.
        arguments.push_back(nullptr);
        forgetFakedClockOf(::getpid());
        ::execvp(arguments[0], arguments.data());
        ::_exit(127);
    }
}

PtyProgram::~PtyProgram() {
    // Once the child has been reaped its number may belong to another process, so the kill is made
    // only while status_ is negative. SIGKILL cannot be caught, so the wait that follows does not
    // depend on the program's cooperation.
    if (child_ > 0 && status_ < 0) {
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);
        forgetFakedClockOf(child_);
    }
    ::close(master_);
    ::close(slave_);
}

// A write may take only part of the bytes, so the rest is offered again; on an error what is left
// is dropped without notice.
void PtyProgram::type(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(master_, bytes.data(), bytes.size());
        if (written <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// child_ keeps its number after the program has been reaped, so this is for a program that is
// still running.
void PtyProgram::signal(int number) { ::kill(child_, number); }

void PtyProgram::resize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    // Output still waiting in the pseudo-terminal is fed later and so is drawn at the new size.
    // Setting the size on the master is what makes the kernel send SIGWINCH to the foreground
    // programs.
    terminal_.resize(rows, columns);
    ::ioctl(master_, TIOCSWINSZ, &size);
}

// Reads at most one chunk, after waiting up to `wait` for it. False means that nothing came in
// time or that the read failed.
bool PtyProgram::pump(std::chrono::milliseconds wait) {
    pollfd fd{master_, POLLIN, 0};
    if (::poll(&fd, 1, static_cast<int>(wait.count())) <= 0) return false;
    char buffer[65536];
    const ssize_t got = ::read(master_, buffer, showOutput_ ? 4096 : sizeof buffer);
    if (got <= 0) return false;
    received_ += static_cast<unsigned long long>(got);
    if (showOutput_) terminal_.feed(std::string_view(buffer, static_cast<std::size_t>(got)));
    return true;
}

bool PtyProgram::waitUntil(const std::function<bool(const VirtualTerminal&)>& condition,
                           std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // timeout of zero, and output from the last pump is still judged.
    while (!condition(terminal_)) {
        if (std::chrono::steady_clock::now() >= end) return false;
        pump(std::chrono::milliseconds(20));
    }
    return true;
}

// The search runs over screenText, where each row ends in a bar and a newline, so a text that
// wraps onto the next row is not found as one piece.
bool PtyProgram::waitForText(const std::string& text, std::chrono::milliseconds timeout) {
    return waitUntil([&](const VirtualTerminal& terminal) { return terminal.screenText().find(text) != std::string::npos; },
                     timeout);
}

int PtyProgram::waitForExit(std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    // After the program has been reaped the loop is skipped and the stored status is returned at
    // once. A timeout leaves status_ alone, so the call can be repeated.
    while (status_ < 0) {
        int status = 0;
        siginfo_t ended{};
        // Its own processor time is read before it is reaped, while the
        // kernel still keeps it apart from that of its children.
        if (::waitid(P_PID, static_cast<id_t>(child_), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == child_)
            ownCpuSeconds_ = ownCpuSecondsNow();
        if (::wait4(child_, &status, WNOHANG, &usage_) == child_) {
            // The last output may still be in the pseudo-terminal, so it is read until 20 ms pass
            // without any.
            while (pump(std::chrono::milliseconds(20))) {
            }
            // An exit status of 3 stays 3, while an end by SIGKILL, signal 9, gives 137. Neither
            // is negative, so the value also marks the child as reaped.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            forgetFakedClockOf(child_);
            break;
        }
        if (std::chrono::steady_clock::now() >= end) return -1;
        // Reading goes on during the wait, as a program that fills the pseudo-terminal's buffer
        // would block and never end.
        pump(std::chrono::milliseconds(20));
    }
    return status_;
}

// The keys are typed at least once, then again after each 200 ms in which the program has not
// ended. The timeout is checked only between rounds, so the last wait may run past it.
int PtyProgram::typeUntilExit(std::string_view keys, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        type(keys);
        const int status = waitForExit(std::chrono::milliseconds(200));
        if (status >= 0 || std::chrono::steady_clock::now() >= end) return status;
    }
}

// usage_ is filled when waitForExit reaps the child, so the result is 0 before that. One second
// and 500000 microseconds make 1.5.
double PtyProgram::cpuSeconds() const {
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage_.ru_utime) + seconds(usage_.ru_stime);
}

double PtyProgram::ownCpuSecondsNow() const {
    FILE* stat = std::fopen(("/proc/" + std::to_string(child_) + "/stat").c_str(), "r");
    if (stat == nullptr) return -1;
    char text[1024] = {};
    const std::size_t got = std::fread(text, 1, sizeof text - 1, stat);
    std::fclose(stat);
    // The fields after the command's name, which ends at the last ')'.
    const char* after = std::strrchr(text, ')');
    if (got == 0 || after == nullptr) return -1;
    unsigned long long userTicks = 0, systemTicks = 0;
    // The scan starts after the bracket and the space behind it, skips eleven fields and stores
    // the next two, user and system time in ticks. At 100 ticks a second, 150 and 50 ticks give
    // 2.0 seconds.
    if (std::sscanf(after + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &userTicks, &systemTicks) != 2)
        return -1;
    return static_cast<double>(userTicks + systemTicks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Gives -1 when the status file cannot be opened or has no VmHWM line, as for a process that has
// ended.
long PtyProgram::peakKilobytes() const {
    FILE* status = std::fopen(("/proc/" + std::to_string(child_) + "/status").c_str(), "r");
    if (status == nullptr) return -1;
    char line[256];
    long kilobytes = -1;
    while (std::fgets(line, sizeof line, status) != nullptr)
        if (std::sscanf(line, "VmHWM: %ld kB", &kilobytes) == 1) break;
    std::fclose(status);
    return kilobytes;
}

std::string PtyProgram::modesNow() const { return sttyOf(slaveName_); }

std::string cadencerBinary() {
    const char* binary = std::getenv("CADENCER_BINARY");
    if (binary == nullptr) throw std::runtime_error("CADENCER_BINARY is not set");
    return binary;
}

std::string listeditBinary() {
    const std::string cadencer = cadencerBinary();
    // For /b/cadencer this keeps /b/ and gives /b/listedit. Without a slash, rfind returns npos,
    // adding 1 wraps to 0, and the bare name is left.
    return cadencer.substr(0, cadencer.rfind('/') + 1) + "listedit";
}

}  // namespace cadencer::testing
