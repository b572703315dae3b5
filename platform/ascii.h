#pragma once
// The character classes of the data files and the typed input, in the "C"
// locale whatever the program's locale is: the six ASCII white-space
// characters and the ten digits. Bytes from 0x80 up are neither.

namespace pc::ascii {

constexpr bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
constexpr bool is_digit(int c) { return c >= '0' && c <= '9'; }

}  // namespace pc::ascii
