// Works around the console: key records are taken out of the input buffer
// as they arrive and put back for the next program; under Wine the desktop
// is asked for at the start so the first key is not late; a larger window is
// blanked outside 80x25. Ctrl+C and Ctrl+Break come from the control
// handler's thread as requests that wake a wait.
#include "windows/console_host.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "windows/directories.h"
#include "windows/interpreter.h"
#include "windows/standard_text.h"
#include "windows/wide_text.h"

namespace cadencer {
namespace {

// Set by the console's control handler, which runs on a thread of its own;
// read and cleared by the host on the program's thread.
std::atomic<bool> breakRequested{false};
std::atomic<bool> terminateRequested{false};
std::atomic<bool> commandRunning{false};
// Wakes a wait when the handler has set a request.
HANDLE wakeEvent = nullptr;
// Set once the host has given the console back, so that a closing console
// does not end the process before that.
HANDLE givenBackEvent = nullptr;

// How long a closing console waits for the host to give it back.
constexpr DWORD closeGraceMilliseconds = 3000;

// What a crash gives back of the console: the user's modes and cursor.
HANDLE crashInput = INVALID_HANDLE_VALUE;
HANDLE crashOutput = INVALID_HANDLE_VALUE;
DWORD crashInputMode = 0;
CONSOLE_CURSOR_INFO crashCursor{25, TRUE};

LONG WINAPI onCrash(EXCEPTION_POINTERS*) {
    if (crashInput != INVALID_HANDLE_VALUE) SetConsoleMode(crashInput, crashInputMode);
    if (crashOutput != INVALID_HANDLE_VALUE) SetConsoleCursorInfo(crashOutput, &crashCursor);
    return EXCEPTION_CONTINUE_SEARCH;
}

BOOL WINAPI onControl(DWORD type) {
    switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        // While a command runs, Ctrl+C and Ctrl+Break are the command's.
        if (!commandRunning) {
            breakRequested = true;
            SetEvent(wakeEvent);
        }
        return TRUE;
    default:
        terminateRequested = true;
        SetEvent(wakeEvent);
        WaitForSingleObject(givenBackEvent, closeGraceMilliseconds);
        return TRUE;
    }
}

// Under Wine the console turns the first key typed into input records only
// once the desktop process runs, which it starts then and which can take
// seconds to come up. Asking for the desktop at the start, on a thread of its
// own, has it ready for the keys that come some seconds later (cadencer's
// come after its welcome pause); a key typed at once can still wait for it.
// On Windows it is there already.
DWORD WINAPI startDesktop(void*) {
    GetDesktopWindow();
    return 0;
}

KeyEvent eventOf(Key key, bool ctrl) {
    KeyEvent event;
    event.key = key;
    event.held.ctrl = ctrl;
    return event;
}

// Presses that can go on into the type-ahead; the shift and lock keys only
// change the shift and lock state.
bool mayBeTypedAhead(const KeyEvent& event) {
    return !event.released && event.key != Key::Terminate && !isShiftOrLockKey(event.key);
}

std::size_t cellIndex(int row, int column) {
    return static_cast<std::size_t>((row - 1) * screenColumns + (column - 1));
}

}  // namespace

bool isConsole(DWORD standardHandle) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(standardHandle), &mode) != 0;
}

ConsoleHost::ConsoleHost()
    : input_(GetStdHandle(STD_INPUT_HANDLE)), output_(GetStdHandle(STD_OUTPUT_HANDLE)) {
    GetConsoleMode(input_, &userInputMode_);
    GetConsoleMode(output_, &userOutputMode_);
    haveUserBuffer_ = GetConsoleScreenBufferInfo(output_, &userBuffer_) != 0;
    saveUserText();
    if (!GetConsoleCursorInfo(output_, &userCursor_)) userCursor_ = CONSOLE_CURSOR_INFO{25, TRUE};
    // A drive without a disk fails quietly instead of asking on the desktop.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);

    wakeEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    givenBackEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    breakRequested = false;
    terminateRequested = false;
    SetConsoleCtrlHandler(onControl, TRUE);
    crashInput = input_;
    crashOutput = output_;
    crashInputMode = userInputMode_;
    crashCursor = userCursor_;
    previousCrashFilter_ = SetUnhandledExceptionFilter(onCrash);

    if (const HANDLE desktop = CreateThread(nullptr, 0, startDesktop, nullptr, 0, nullptr)) CloseHandle(desktop);

    makeScreen80By25();
    useOwnModes();
}

ConsoleHost::~ConsoleHost() {
    stopPrinter();
    clearOutsideScreen();
    if (haveUserBuffer_) {
        CONSOLE_SCREEN_BUFFER_INFO now{};
        if (GetConsoleScreenBufferInfo(output_, &now) &&
            (now.dwSize.X != userBuffer_.dwSize.X || now.dwSize.Y != userBuffer_.dwSize.Y)) {
            const SHORT width = static_cast<SHORT>(userBuffer_.srWindow.Right - userBuffer_.srWindow.Left);
            const SHORT height = static_cast<SHORT>(userBuffer_.srWindow.Bottom - userBuffer_.srWindow.Top);
            SMALL_RECT tiny{0, 0, 0, 0};
            SetConsoleWindowInfo(output_, TRUE, &tiny);
            SetConsoleScreenBufferSize(output_, userBuffer_.dwSize);
            SMALL_RECT window{0, 0, width, height};
            SetConsoleWindowInfo(output_, TRUE, &window);
        }
        restoreUserText();
        SetConsoleWindowInfo(output_, TRUE, &userBuffer_.srWindow);
        SetConsoleTextAttribute(output_, userBuffer_.wAttributes);
        SetConsoleCursorPosition(output_, userBuffer_.dwCursorPosition);
    }
    SetConsoleCursorInfo(output_, &userCursor_);
    SetConsoleMode(input_, userInputMode_);
    SetConsoleMode(output_, userOutputMode_);
    SetUnhandledExceptionFilter(previousCrashFilter_);
    crashInput = crashOutput = INVALID_HANDLE_VALUE;
    SetEvent(givenBackEvent);
    SetConsoleCtrlHandler(onControl, FALSE);
    if (linesAfterEnd_.empty()) return;
    for (const std::string& line : linesAfterEnd_) writeStandardText(StandardStream::Error, line + "\n");
    if (isConsole(STD_ERROR_HANDLE) && consoleIsOwn()) waitForKeyUnderTheWords();
}

// A console that only this process uses was made for it (a shortcut,
// Explorer, Run) and closes when it ends, taking the words with it.
bool ConsoleHost::consoleIsOwn() {
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1;
}

// Keys typed before the words were there do not close the window, nor does
// Shift, Ctrl, Alt or a lock key alone.
void ConsoleHost::waitForKeyUnderTheWords() {
    FlushConsoleInputBuffer(input_);
    writeStandardText(StandardStream::Error, std::string(closePrompt) + "\n");
    for (;;) {
        INPUT_RECORD record{};
        DWORD got = 0;
        if (WaitForSingleObject(input_, INFINITE) != WAIT_OBJECT_0) return;
        if (!ReadConsoleInputW(input_, &record, 1, &got)) return;
        if (got != 1 || record.EventType != KEY_EVENT) continue;
        const std::optional<KeyEvent> event = translator_.translate(record.Event.KeyEvent);
        if (event && !event->released && !isShiftOrLockKey(event->key)) return;
    }
}

void ConsoleHost::useOwnModes() {
    // Ctrl+C reaches the control handler; no line editing, no echo, and no
    // mouse selection that would hold the program's output.
    SetConsoleMode(input_, ENABLE_PROCESSED_INPUT | ENABLE_EXTENDED_FLAGS);
}

void ConsoleHost::makeScreen80By25() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(output_, &info)) return;
    const bool sized = info.dwSize.X == screenColumns && info.dwSize.Y == screenRows;
    const bool placed = info.srWindow.Left == 0 && info.srWindow.Top == 0 &&
                        info.srWindow.Right == screenColumns - 1 && info.srWindow.Bottom == screenRows - 1;
    // A buffer that is all window, at least 80x25, is a terminal's (a
    // pseudo-console, or Wine's on a terminal), whose size a smaller buffer
    // would not change: the screen is drawn at its top left, the rest kept blank.
    const int windowColumns = info.srWindow.Right - info.srWindow.Left + 1;
    const int windowRows = info.srWindow.Bottom - info.srWindow.Top + 1;
    const bool allWindow = info.dwSize.X == windowColumns && info.dwSize.Y == windowRows &&
                           windowColumns >= screenColumns && windowRows >= screenRows;
    if ((!sized || !placed) && !allWindow) {
        // The window must fit the buffer at every step: shrink it first.
        SMALL_RECT tiny{0, 0, 0, 0};
        SetConsoleWindowInfo(output_, TRUE, &tiny);
        SetConsoleScreenBufferSize(output_, COORD{screenColumns, screenRows});
        SMALL_RECT window{0, 0, screenColumns - 1, screenRows - 1};
        SetConsoleWindowInfo(output_, TRUE, &window);
        GetConsoleScreenBufferInfo(output_, &info);
        shownValid_ = false;
    }
    // A console that keeps its own size (a terminal's pseudo-console) shows
    // the screen from the top left of its window.
    const COORD origin{info.srWindow.Left, info.srWindow.Top};
    if (origin.X != origin_.X || origin.Y != origin_.Y) shownValid_ = false;
    origin_ = origin;
}

WallClock ConsoleHost::wallClock() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return WallClock{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds / 10};
}

Instant ConsoleHost::monotonicNow() {
    return std::chrono::duration_cast<Instant>(std::chrono::steady_clock::now().time_since_epoch());
}

void ConsoleHost::takeRequests() {
    if (terminateRequested.exchange(false)) events_.push_back(eventOf(Key::Terminate, false));
    if (breakRequested.exchange(false)) events_.push_back(eventOf(Key::ScrollLock, true));
}

// Takes the records that arrived since the last look out of the input
// buffer, so that its handle is signalled again only by new ones, and looks
// at those that have arrived by now (`waiting`: a wait runs, which the next
// press of a burst ends); true when there were any. They go back in when the
// keyboard passes on.
bool ConsoleHost::lookAtInput(bool waiting) {
    DWORD count = 0;
    if (GetNumberOfConsoleInputEvents(input_, &count) && count > 0) {
        std::vector<INPUT_RECORD> read(count);
        DWORD got = 0;
        if (ReadConsoleInputW(input_, read.data(), count, &got)) arrivals_.add(read.data(), got);
    }
    const std::vector<INPUT_RECORD> records = arrivals_.take(waiting);
    for (std::size_t i = 0; i < records.size(); ++i) {
        SeenRecord seen;
        if (records[i].EventType == KEY_EVENT) {
            if (auto event = translator_.translate(records[i].Event.KeyEvent)) {
                seen.typeAheadKey = mayBeTypedAhead(*event);
                seen.bytes = event->bytes;
                events_.push_back(std::move(*event));
            }
        }
        seen_.push_back(std::move(seen));
        taken_.push_back(records[i]);
    }
    return !records.empty();
}

std::optional<KeyEvent> ConsoleHost::nextKey(Instant deadline) {
    for (;;) {
        takeRequests();
        if (!events_.empty()) {
            KeyEvent event = std::move(events_.front());
            events_.pop_front();
            return event;
        }
        if (lookAtInput(monotonicNow() < deadline)) continue;
        const Instant now = monotonicNow();
        if (now >= deadline) return std::nullopt;
        DWORD timeout = INFINITE;
        if (deadline != never) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
            timeout = static_cast<DWORD>(std::min<long long>(left, 24LL * 60 * 60 * 1000));
        }
        const HANDLE handles[2] = {wakeEvent, input_};
        WaitForMultipleObjects(2, handles, FALSE, timeout);
    }
}

// Blanks what the console's window shows outside the 80x25 screen: a window
// that keeps a larger size would go on showing what a command wrote there.
namespace {

// Rows of the console's text at most, kept from the start to the end: the
// window and what stands above it, up to about 8 MB.
constexpr long keptTextCells = 2'000'000;
// Cells a single read or write of console text moves, well below its limit.
constexpr long cellsPerCall = 8'000;

// Reads (or writes) `rows` rows of `columns` cells from row `top` on, in calls of a few thousand cells.
template <typename Call>
void forRowChunks(SHORT top, SHORT rows, SHORT columns, CHAR_INFO* cells, Call call) {
    const SHORT chunk = static_cast<SHORT>(std::max<long>(1, cellsPerCall / std::max<SHORT>(columns, 1)));
    for (SHORT row = 0; row < rows; row = static_cast<SHORT>(row + chunk)) {
        const SHORT count = std::min<SHORT>(chunk, static_cast<SHORT>(rows - row));
        SMALL_RECT region{0, static_cast<SHORT>(top + row), static_cast<SHORT>(columns - 1),
                          static_cast<SHORT>(top + row + count - 1)};
        if (!call(cells + static_cast<std::size_t>(row) * static_cast<std::size_t>(columns), COORD{columns, count},
                  region))
            return;
    }
}

}  // namespace

void ConsoleHost::saveUserText() {
    if (!haveUserBuffer_) return;
    const SHORT columns = userBuffer_.dwSize.X;
    const SHORT bottom = std::max(userBuffer_.srWindow.Bottom, userBuffer_.dwCursorPosition.Y);
    if (columns <= 0 || bottom < 0) return;
    const long rowsKept = std::min<long>(bottom + 1, keptTextCells / columns);
    userTextTop_ = static_cast<SHORT>(bottom + 1 - rowsKept);
    userText_.assign(static_cast<std::size_t>(rowsKept) * static_cast<std::size_t>(columns), CHAR_INFO{});
    bool read = true;
    forRowChunks(userTextTop_, static_cast<SHORT>(rowsKept), columns, userText_.data(),
                 [&](CHAR_INFO* cells, COORD size, SMALL_RECT region) {
                     read = ReadConsoleOutputW(output_, cells, size, COORD{0, 0}, &region) != 0;
                     return read;
                 });
    if (!read) userText_.clear();
}

void ConsoleHost::restoreUserText() {
    const SHORT columns = userBuffer_.dwSize.X;
    if (userText_.empty() || columns <= 0) return;
    const auto rows = static_cast<SHORT>(userText_.size() / static_cast<std::size_t>(columns));
    forRowChunks(userTextTop_, rows, columns, userText_.data(), [&](CHAR_INFO* cells, COORD size, SMALL_RECT region) {
        return WriteConsoleOutputW(output_, cells, size, COORD{0, 0}, &region) != 0;
    });
}

void ConsoleHost::clearOutsideScreen() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(output_, &info)) return;
    const SMALL_RECT& window = info.srWindow;
    const auto blank = [this](SHORT row, SHORT from, SHORT to) {
        if (to < from) return;
        const DWORD length = static_cast<DWORD>(to - from + 1);
        DWORD done = 0;
        FillConsoleOutputCharacterW(output_, L' ', length, COORD{from, row}, &done);
        FillConsoleOutputAttribute(output_, consoleCellOf(Cell{}).attribute, length, COORD{from, row}, &done);
    };
    for (SHORT row = window.Top; row <= window.Bottom; ++row) {
        if (row >= origin_.Y && row < origin_.Y + screenRows) {
            blank(row, window.Left, static_cast<SHORT>(origin_.X - 1));
            blank(row, static_cast<SHORT>(origin_.X + screenColumns), window.Right);
        } else {
            blank(row, window.Left, window.Right);
        }
    }
}

void ConsoleHost::present(const Screen& screen) {
    if (clearOutside_) {
        clearOutsideScreen();
        clearOutside_ = false;
    }
    if (shownValid_ && lastScreen_ == &screen && screen.version() == lastVersion_) return;
    CHAR_INFO row[screenColumns];
    for (int r = 1; r <= screenRows; ++r) {
        int first = 0;
        int last = 0;
        for (int c = 1; c <= screenColumns; ++c) {
            const ConsoleCell cell = consoleCellOf(screen.cell(r, c));
            ConsoleCell& shown = shown_[cellIndex(r, c)];
            if (shownValid_ && cell == shown) continue;
            shown = cell;
            if (first == 0) first = c;
            last = c;
        }
        if (first == 0) continue;
        for (int c = first; c <= last; ++c) {
            const ConsoleCell& cell = shown_[cellIndex(r, c)];
            row[c - first].Char.UnicodeChar = cell.character;
            row[c - first].Attributes = cell.attribute;
        }
        const SHORT top = static_cast<SHORT>(origin_.Y + r - 1);
        SMALL_RECT rect{static_cast<SHORT>(origin_.X + first - 1), top, static_cast<SHORT>(origin_.X + last - 1), top};
        WriteConsoleOutputW(output_, row, COORD{static_cast<SHORT>(last - first + 1), 1}, COORD{0, 0}, &rect);
    }
    shownValid_ = true;
    showCursor(screen);
    lastScreen_ = &screen;
    lastVersion_ = screen.version();
}

void ConsoleHost::showCursor(const Screen& screen) {
    // Past the end of the row the cursor shows in column 80.
    const int row = screen.cursorRow();
    const int column = std::min(screen.cursorColumn(), screenColumns);
    if (row != shownCursorRow_ || column != shownCursorColumn_) {
        SetConsoleCursorPosition(output_, COORD{static_cast<SHORT>(origin_.X + column - 1),
                                                static_cast<SHORT>(origin_.Y + row - 1)});
        shownCursorRow_ = row;
        shownCursorColumn_ = column;
    }
    const int visible = screen.cursorVisible() ? 1 : 0;
    if (visible != shownCursorVisible_) {
        CONSOLE_CURSOR_INFO cursor{userCursor_.dwSize, visible ? TRUE : FALSE};
        SetConsoleCursorInfo(output_, &cursor);
        shownCursorVisible_ = visible;
    }
}

// Takes what is left in the input buffer behind the records taken before.
void ConsoleHost::takeRestOfInput(std::vector<INPUT_RECORD>& records) {
    DWORD count = 0;
    while (GetNumberOfConsoleInputEvents(input_, &count) && count > 0) {
        const std::size_t at = records.size();
        records.resize(at + count);
        DWORD got = 0;
        if (!ReadConsoleInputW(input_, records.data() + at, count, &got)) got = 0;
        records.resize(at + got);
        if (got == 0) break;
    }
}

// Leaves in the input buffer only the keys the console kept in its
// type-ahead, what a command left there and what has not been looked at yet.
void ConsoleHost::leaveOnlyTypeAhead(const TypeAhead& typeAhead) {
    std::vector<INPUT_RECORD> records = std::move(taken_);
    taken_.clear();
    for (const INPUT_RECORD& record : arrivals_.takeAll()) records.push_back(record);
    takeRestOfInput(records);
    const std::vector<INPUT_RECORD> kept = recordsToKeep(records, seen_, typeAhead);
    seen_.clear();
    DWORD written = 0;
    if (!kept.empty()) WriteConsoleInputW(input_, kept.data(), static_cast<DWORD>(kept.size()), &written);
}

void ConsoleHost::giveKeyboardBack(const TypeAhead& typeAhead) { leaveOnlyTypeAhead(typeAhead); }

// Copies what the command wrote into the console back into the model, and
// the cursor from where the command left it.
void ConsoleHost::takeBackScreen(Screen& screen) {
    std::vector<CHAR_INFO> cells(static_cast<std::size_t>(screenRows * screenColumns));
    SMALL_RECT rect{origin_.X, origin_.Y, static_cast<SHORT>(origin_.X + screenColumns - 1),
                    static_cast<SHORT>(origin_.Y + screenRows - 1)};
    if (ReadConsoleOutputW(output_, cells.data(), COORD{screenColumns, screenRows}, COORD{0, 0}, &rect)) {
        // The cells read fill the array from its start, row by row of 80.
        for (int r = 1; r <= rect.Bottom - rect.Top + 1; ++r) {
            for (int c = 1; c <= rect.Right - rect.Left + 1; ++c) {
                const CHAR_INFO& read = cells[cellIndex(r, c)];
                const ConsoleCell now{read.Char.UnicodeChar, static_cast<std::uint16_t>(read.Attributes & 0xFF)};
                ConsoleCell& shown = shown_[cellIndex(r, c)];
                if (shownValid_ && now == shown) continue;
                const Cell model = modelCellOf(now);
                screen.setCell(r, c, model);
                // What the console shows now stands for the model cell, so a
                // colour the model cannot hold is not redrawn.
                shown = consoleCellOf(model);
            }
        }
    }
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(output_, &info)) {
        const int row = std::clamp(info.dwCursorPosition.Y - origin_.Y + 1, 1, screenRows);
        const int column = std::clamp(info.dwCursorPosition.X - origin_.X + 1, 1, screenColumns);
        screen.moveCursor(row, column);
    }
    shownCursorRow_ = shownCursorColumn_ = 0;
    shownCursorVisible_ = -1;
}

std::string ConsoleHost::currentDirectory() { return narrowOf(currentWindowsDirectory()); }

bool ConsoleHost::changeDirectory(const std::string& path) { return changeWindowsDirectory(wideOf(path)); }

bool ConsoleHost::selectDrive(char letter) { return selectWindowsDrive(static_cast<wchar_t>(letter)); }

InterpreterRun ConsoleHost::startInterpreter(const std::string& commandLine, Screen& screen, const TypeAhead& keys) {
    leaveOnlyTypeAhead(keys);
    // The command gets the console as the user set it up.
    SetConsoleMode(input_, userInputMode_);
    commandRunning = true;
    const InterpreterRun run = startWindowsInterpreter(commandLine);
    commandRunning = false;
    breakRequested = false;
    makeScreen80By25();
    useOwnModes();
    takeBackScreen(screen);
    clearOutside_ = true;
    // What the command left unread is kept for the next one, as keys typed
    // ahead; it ends no wait.
    takeRestOfInput(taken_);
    seen_.assign(taken_.size(), SeenRecord{false, true, {}});
    return run;
}

bool ConsoleHost::startPrinter() {
    stopPrinter();
    printer_ = CreateFileW(L"PRN", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    return printer_ != INVALID_HANDLE_VALUE;
}

void ConsoleHost::printerWrite(std::string_view bytes) {
    if (printer_ == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(printer_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

void ConsoleHost::stopPrinter() {
    if (printer_ != INVALID_HANDLE_VALUE) CloseHandle(printer_);
    printer_ = INVALID_HANDLE_VALUE;
}

}  // namespace cadencer
