// UTF-8 sequences: where a valid one starts and ends, and writing one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cadencer {

// The length of the valid UTF-8 sequence at `at` (1 for an ASCII byte), or
// 0 where none starts: a stray byte, a cut sequence, an overlong form, a
// surrogate, a value past U+10FFFF. `character` gets the value when valid.
std::size_t utf8SequenceAt(std::string_view bytes, std::size_t at, char32_t& character);

// Whether every byte of the text belongs to a valid sequence.
bool isValidUtf8(std::string_view bytes);

void appendUtf8(std::string& out, char32_t character);

// How many bytes from the start are printable ASCII (0x20 to 0x7e), eight
// at a time where it can.
std::size_t printableRun(const char* bytes, std::size_t size);

// How many bytes from the start are ASCII other than ESC, eight at a time
// where it can.
std::size_t asciiRun(const char* bytes, std::size_t size);

}  // namespace cadencer
