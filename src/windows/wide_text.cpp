// UTF-8 to UTF-16 and back.
#include "windows/wide_text.h"

#include <windows.h>

namespace cadencer {

// Converts text between 8-bit strings and UTF-16, measuring with a first call and filling an
// exactly sized string with a second. Lengths are passed explicitly, so no terminating null is
// needed or counted.
std::wstring wideOf(std::string_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    UINT codePage = CP_UTF8;
    // The strict flag makes one malformed byte fail the whole text, which is then decoded entirely
    // in the ANSI code page, never in a mixture.
    int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (length == 0) {
        codePage = CP_ACP;
        length = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    // Code page and flags must match the measuring call, or `length` may not fit.
    MultiByteToWideChar(codePage, codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0, text.data(), size, wide.data(),
                        length);
    return wide;
}

std::string narrowOf(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

}  // namespace cadencer
