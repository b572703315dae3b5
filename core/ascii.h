#pragma once
// The character classes of the data files and the typed input, in the "C"
// locale whatever the program's locale is: the six ASCII white-space
// characters and the ten digits. Bytes from 0x80 up are neither.

#include <string_view>

namespace core::ascii {

constexpr bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
constexpr bool is_digit(int c) { return c >= '0' && c <= '9'; }

// What separates the words of a data file: the white space and the Ctrl-Z
// that DOS tools leave at the end of a text, taken as a separator so that a
// record this program appended after it is still read.
constexpr int kCtrlZ = 0x1A;
constexpr bool is_word_space(int c) { return is_space(c) || c == kCtrlZ; }

// The UTF-8 byte order mark modern editors leave at the start of a text; the
// readers pass over it.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace core::ascii
