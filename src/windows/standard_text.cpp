// WriteConsoleW to a console, UTF-8 with CR LF to a file or pipe.
#include "windows/standard_text.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "console/glyphs.h"
#include "windows/wide_text.h"

namespace cadencer {
namespace {

// A line feed not already after a carriage return becomes CR LF.
template <typename Text>
Text withCrLf(const Text& text) {
    Text result;
    result.reserve(text.size() + text.size() / 16);
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '\n' && (k == 0 || text[k - 1] != '\r')) result += '\r';
        result += text[k];
    }
    return result;
}

}  // namespace

std::wstring consoleTextOf(std::string_view text) {
    return withCrLf(wideOf(utf8AsShown(text)));
}

std::string redirectedTextOf(std::string_view text) { return withCrLf(std::string(text)); }

void writeStandardText(StandardStream stream, std::string_view text) {
    if (text.empty()) return;
    const HANDLE handle = GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) {
        const std::wstring wide = consoleTextOf(text);
        // A console takes a long text in parts.
        constexpr std::size_t part = 8192;
        for (std::size_t at = 0; at < wide.size();) {
            std::size_t length = std::min(part, wide.size() - at);
            // A character of two UTF-16 units stays in one part.
            if (at + length < wide.size() && IS_HIGH_SURROGATE(wide[at + length - 1])) --length;
            DWORD written = 0;
            if (!WriteConsoleW(handle, wide.data() + at, static_cast<DWORD>(length), &written, nullptr)) return;
            at += length;
        }
        return;
    }
    const std::string bytes = redirectedTextOf(text);
    std::size_t at = 0;
    while (at < bytes.size()) {
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data() + at, static_cast<DWORD>(bytes.size() - at), &written, nullptr) ||
            written == 0)
            return;
        at += written;
    }
}

}  // namespace cadencer
